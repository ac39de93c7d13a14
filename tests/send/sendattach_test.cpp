// The attachment list on the headless screen (English texts): its line
// rules, adding, editing, moving and deleting parts, the metadata and type
// forms, the pick lists per net type, the date form and the check that
// attached files can still be read when the message is sent.
#include "send/sendattach.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "../config/config_fixture.h"
#include "../app/editorfake.h"
#include "../platform/scratch.h"
#include "base/fileio.h"
#include "app/extprog.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset.h"
#include "msgformat/nettype.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {
namespace {

namespace fs = std::filesystem;
using dunrik::test::slurp;

// Tests the attachment list from its text builders up to the whole dialogs. The plain tests call
// the line, coding and date functions directly on parts made by part(), while the AttachUi tests
// queue keys with play() and then call a dialog, which uses them up before it returns. The keys
// therefore have to be queued before each dialog call, and the checks afterwards read the part
// list, the files on disk and the recorded error boxes. Expected pick lists are fetched by number
// from resource 624 through t624, so a resource file must be open by then. Several tests also set
// global settings such as pgp_mime and zc_mime, which the tested functions read.
std::string t624(int n) { return getres2(624, n); }

// The defaults describe a text kept in a temporary file; an attached file is istemp false with
// isfile true. The file name stays empty, so a test that touches the disk sets it itself. The
// caller owns the part and moves it into the list.
std::unique_ptr<TSendAttach_Part> part(const std::string& ctype, TMimeEncoding enc, bool istemp = true,
                                       bool isfile = false)
{
  auto p = std::make_unique<TSendAttach_Part>();
  p->contenttype.sasstring(ctype);
  p->contentencoding = enc;
  p->istemp = istemp;
  p->isfile = isfile;
  p->fileeol = TMimeEOL::MimeEolCRLF;
  return p;
}

void analyze(TMimeAnalyzer& an, const std::string& data)
{
  // The length is passed explicitly, so data with NUL bytes reaches the analyzer whole.
  an.write(data.data(), static_cast<int32_t>(data.size()));
}

// Adds to ConfigUi what the attachment dialogs need: a temporary directory, recorded error boxes
// and an editor that types a fixed text. Its members are captured by reference through this, so
// the handlers are only good while the fixture lives.
class AttachUi : public dunrik::test::ConfigUi {
 protected:
  void SetUp() override
  {
    // Has to run first: the lines below build their paths from dir and replace settings and screen
    // handlers that the base fixture sets up.
    ConfigUi::SetUp();
    fs::create_directories(dir + "/tmp");
    fs::permissions(dir + "/tmp", fs::perms::owner_all);
    temppath = dir + "/tmp/";
    sendpath = dir + "/";
    fakescreen().fehler_ = [this](const std::string& t) { boxes.push_back(t); };
    // Put in force after the fixture's reset.
    editor.emplace();
    // Opened for appending, so the typed text goes behind what the file already holds, and a file
    // that does not exist yet is created.
    editor->edit = [this](const std::string& fn, bool) { std::ofstream(fn, std::ios::binary | std::ios::app) << typed; };
  }
  std::string file(const std::string& name, const std::string& data)
  {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }
  // Makes one key press per character, so a file name or form entry can be typed as a string;
  // special keys such as Enter are added by the caller.
  static std::vector<taste> keys(const std::string& s)
  {
    std::vector<taste> v;
    for (char c : s) v.push_back(taste(1, c));
    return v;
  }
  // Optional so that the fake is built in SetUp rather than together with the fixture.
  std::optional<::dunrik::test::FakeEditor> editor;
  std::vector<std::string> boxes;
  std::string typed = "Second text\r\n";
};

// The column is the type, a space and the coding right-aligned in four places, hence three spaces
// before QP and two before B64. Code 8 turns 8bit into QP, and inline PGP replaces B64 but leaves
// the 7bit text row as it is.
TEST(SendAttachLine, LineRules)
{
  struct Case {
    const char* ctype;
    TMimeEncoding enc;
    uint8_t docode;
    bool inlinepgp;
    TMimeEOL eol;
    const char* typecol;
  };
  using E = TMimeEncoding;
  // The limit for the type is 20 characters. "application/x-abcd1234" has 22 and becomes
  // "app./x-abcd1234" with 15. "Application/vnd.openxmlformats" would still have 23 after that, so
  // 17 characters are kept and three dots bring it to 20. A main type without a short form is just
  // cut the same way.
  const Case cases[] = {
      {"text/plain; charset=ISO-8859-1", E::MimeEncoding7Bit, 0, false, TMimeEOL::MimeEolCRLF, "text/plain 7bit"},
      {"text/plain", E::MimeEncoding8Bit, 0, false, TMimeEOL::MimeEolCRLF, "text/plain 8bit"},
      {"text/plain", E::MimeEncoding8Bit, 8, false, TMimeEOL::MimeEolCRLF, "text/plain   QP"},
      {"text/plain", E::MimeEncodingQuotedPrintable, 0, false, TMimeEOL::MimeEolCRLF, "text/plain   QP"},
      {"image/png", E::MimeEncodingBase64, 0, false, TMimeEOL::MimeEolNone, "image/png  B64"},
      {"image/png", E::MimeEncodingBase64, 0, true, TMimeEOL::MimeEolNone, "image/png  PGP"},
      {"text/plain", E::MimeEncoding7Bit, 0, true, TMimeEOL::MimeEolCRLF, "text/plain 7bit"},
      // exactly 20 characters stay whole; longer main types are shortened
      {"application/x-abc123", E::MimeEncodingBase64, 0, false, TMimeEOL::MimeEolNone, "application/x-abc123  B64"},
      {"application/x-abcd1234", E::MimeEncodingBase64, 0, false, TMimeEOL::MimeEolNone, "app./x-abcd1234  B64"},
      {"Application/vnd.openxmlformats", E::MimeEncodingBase64, 0, false, TMimeEOL::MimeEolNone,
       "app./vnd.openxmlf...  B64"},
      {"x-very-long/unknown-subtype", E::MimeEncodingBase64, 0, false, TMimeEOL::MimeEolNone,
       "x-very-long/unkno...  B64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctype);
    auto p = part(c.ctype, c.enc);
    // part() has set CR/LF, which would be wrong for the image rows.
    p->fileeol = c.eol;
    EXPECT_EQ(sendattach_typecolumn(*p, c.docode, c.inlinepgp), c.typecol);
  }
}

TEST(SendAttachLine, FlagsAndNames)
{
  // There is no fixture here to open the texts, so the test opens and closes them itself.
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
  using E = TMimeEncoding;
  auto msg = part("text/plain", E::MimeEncoding7Bit);
  auto file = part("image/png", E::MimeEncodingBase64, false, true);
  file->filename = "/home/user/pics/cat.png";
  file->contentdisposition.FDISPO = TMimeDispositionType::MimeDispositionAttach;
  auto named = part("text/plain", E::MimeEncoding7Bit);
  named->setfilenameo("notes.txt");
  auto described = part("text/plain", E::MimeEncoding7Bit, false);
  described->contentdescription = "My notes";
  struct Case {
    const TSendAttach_Part* p;
    size_t i;
    const char* start;
  };
  // The name begins at column 4, behind the flags: N for the part at index 0 or A for an
  // attachment, then F for a file, then a dash for a temporary part. The same message at index 1
  // loses its N. A part with neither file name nor own name shows its description.
  const Case cases[] = {
      {msg.get(), 0, "N - (text)"},
      {msg.get(), 1, "  - (text)"},
      {file.get(), 1, "AF  /home/user/pics/cat.png"},
      {named.get(), 2, "  - notes.txt"},
      {described.get(), 2, "    My notes"},
  };
  for (const Case& c : cases) {
    const std::string line = sendattach_line(*c.p, c.i, 0, false);
    EXPECT_EQ(line.size(), 68u);
    EXPECT_EQ(line.substr(0, std::string(c.start).size()), c.start) << line;
  }
  // The last 25 of the 68 columns hold the type and coding, enough for the widest case of 20 + 1 +
  // 4. "image/png  B64" takes 14, which leaves 11 spaces in front.
  EXPECT_EQ(sendattach_line(*file, 1, 0, false).substr(43), std::string(11, ' ') + "image/png  B64");
  closeresource();
}

TEST(SendAttachLine, CodingInForce)
{
  // cancode, parts, pgpsig, pgp_mime -> docode, inline PGP
  struct Case {
    uint8_t cancode;
    size_t n;
    bool pgpsig, pgpmime;
    uint8_t docode;
    bool inl;
  };
  // With one part the code passes unchanged. With more, 9 drops to 8, and 8 and 1 drop to 0.
  // Inline PGP holds for 9 with a single part; a signature brings it in for 0 when pgp_mime is
  // off, but not for 8 with one part.
  const Case cases[] = {
      {9, 1, false, true, 9, true},   {9, 2, false, true, 8, false}, {8, 2, false, true, 0, false},
      {1, 2, false, true, 0, false},  {1, 1, false, true, 1, false}, {0, 1, true, false, 0, true},
      {0, 1, true, true, 0, false},   {8, 1, true, false, 8, false}, {9, 3, true, true, 8, true},
  };
  for (const Case& c : cases) {
    pgp_mime = c.pgpmime;
    // pgp_mime must be set before both calls. The reduced code goes into inlinepgpapplies along
    // with the original one, because rows such as 9 with two parts need both to decide.
    const uint8_t d = sendattach_docode(c.cancode, c.n);
    // Cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(d, c.docode) << int(c.cancode) << " " << c.n;
    EXPECT_EQ(inlinepgpapplies(d, c.cancode, c.pgpsig), c.inl) << int(c.cancode) << " " << c.n;
  }
  // A fixed end value, so later tests do not depend on which row comes last.
  pgp_mime = true;
}

TEST(SendAttachDates, DateForm)
{
  const DateTime d{2026, 3, 7, 9, 5, 1};
  // The literal is split after \xFF because a hex escape would otherwise swallow the digits that
  // follow it.
  EXPECT_EQ(dstr(d), "07.03.2026\xFF" "09:05:01");
  EXPECT_EQ(strd(dstr(d)), d);
  EXPECT_EQ(dstr(std::nullopt), "");
  // An all-zero date counts as no date and gives an empty string, not zeros.
  EXPECT_EQ(dstr(DateTime{}), "");
  const std::pair<const char*, std::optional<DateTime>> cases[] = {
      {"  .  .    \xFF  :  :  ", std::nullopt},       // the empty template
      {"", std::nullopt},
      {"31.02.2026\xFF" "10:00:00", std::nullopt},  // no such day
      {"01.12.1999 23:59:58", DateTime{1999, 12, 1, 23, 59, 58}},  // separators are not checked
      {"01.12.1999\xFF" "xx:30:00", DateTime{1999, 12, 1, 0, 30, 0}},  // a non-number counts 0
      {" 5. 6.2001\xFF 7: 8: 9", DateTime{2001, 6, 5, 7, 8, 9}},
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(strd(s), want) << s;
}

TEST_F(AttachUi, CharsetExitsAndPickLists)
{
  std::string s = "iso-8859-1";
  // The exit rewrites the string in place into the net's own spelling, and takes the name in lower
  // case too. The conversion back to the MIME name must then give the original charset.
  EXPECT_TRUE(on_charset_exit_zc(s));
  EXPECT_EQ(s, "ISO1");
  EXPECT_EQ(fidocharsettomime(zccharsettomime(s)), "ISO-8859-1");
  s = "ISO-8859-1";
  EXPECT_TRUE(on_charset_exit_fido(s));
  EXPECT_EQ(s, mimecharsettofido("ISO-8859-1"));
  EXPECT_EQ(fidocharsettomime(zccharsettomime(s)), "ISO-8859-1");
  s = "klingon";
  EXPECT_FALSE(on_charset_exit_zc(s));
  EXPECT_FALSE(on_charset_exit_fido(s));

  TMimeAnalyzer ascii, latin, binary;
  analyze(ascii, "plain\r\n");
  analyze(latin, "gr\x81\xE1\r\n");
  // The explicit length keeps the leading NUL, which would otherwise end the literal at once.
  analyze(binary, std::string("\0\x01\xFF", 3));
  struct Case {
    uint8_t nt;
    bool pgp;
    size_t n;
    bool zcmime;
    const char* pgpver;
    int text;
  };
  // A ZConnect message gets the same list as UUCP only when it has several parts and zc_mime is
  // on; either condition alone leaves it at 22. With PGP, UUCP depends on the PGP version, while
  // Fido keeps 39 with or without it.
  const Case cases[] = {
      {nt_uucp, false, 1, false, "2.6.x", 36}, {nt_zconnect, false, 2, false, "2.6.x", 22},
      {nt_zconnect, false, 2, true, "2.6.x", 36}, {nt_zconnect, false, 1, true, "2.6.x", 22},
      {nt_fido, false, 1, false, "2.6.x", 39},  {nt_fido, true, 1, false, "2.6.x", 39},
      {nt_zconnect, true, 1, false, "2.6.x", 63}, {nt_uucp, true, 1, false, "GnuPG", 61},
      {nt_uucp, true, 1, false, "2.6.x", 62},
  };
  for (const Case& c : cases) {
    zc_mime = c.zcmime;
    pgpversion = c.pgpver;
    EXPECT_EQ(charsetpicklist(latin, c.nt, c.pgp, c.n), t624(c.text)) << int(c.nt) << " " << c.text;
    // Pure ASCII data needs no choice: text 38 is the answer for every row, whatever the net type
    // or PGP.
    EXPECT_EQ(charsetpicklist(ascii, c.nt, c.pgp, c.n), t624(38));
  }
  zc_mime = false;

  EXPECT_EQ(encodingpicklist(false, latin), t624(31));
  EXPECT_EQ(encodingpicklist(false, ascii), t624(30));
  // Several choices are joined by \xF9. Binary data loses the entry 30 that ASCII data is offered.
  EXPECT_EQ(encodingpicklist(true, binary), t624(32) + "\xF9" + t624(33));
  EXPECT_EQ(encodingpicklist(true, ascii), t624(30) + "\xF9" + t624(32) + "\xF9" + t624(33));

  auto text = part("text/plain", TMimeEncoding::MimeEncoding7Bit);
  EXPECT_EQ(eolpicklist(*text), t624(26));
  // For a temporary text the list is just the charset the part already has, so it is empty until
  // one is set. A file gets text 35 instead.
  EXPECT_EQ(filecharsetpicklist(*text), "");
  text->filecharset = "IBM437";
  EXPECT_EQ(filecharsetpicklist(*text), "IBM437");
  auto lf = part("text/plain", TMimeEncoding::MimeEncoding7Bit, false, true);
  lf->analyzed.write("a\nb\n", 4);
  lf->fileeol = TMimeEOL::MimeEolLF;
  EXPECT_EQ(eolpicklist(*lf), t624(27));
  EXPECT_EQ(filecharsetpicklist(*lf), t624(35));
  lf->isextract = true;
  lf->fileeol = TMimeEOL::MimeEolCRLF;
  EXPECT_EQ(eolpicklist(*lf), t624(26) + "\xF9" + t624(29));  // an extract: CR/LF or none
}

// Adds a file and a text, moves them, deletes them: the list, the button
// rows and what stays on disk.
TEST_F(AttachUi, AddMoveAndDelete)
{
  // Length 8 is given because the data holds a NUL. The bytes are not text, which is why the part
  // is expected to come out as Base64 below.
  const std::string bin = file("data.bin", std::string("\x89PNG\0\x01\x02\xFF", 8));
  TSendPartList parts;
  auto msg = part("text/plain", TMimeEncoding::MimeEncoding7Bit);
  msg->filename = file("msg.txt", "Hello\r\n");
  msg->filecharset = "IBM437";
  parts.push_back(std::move(msg));
  SendAttachArgs a;
  a.netztyp = nt_uucp;
  std::vector<std::string> rows;
  int turn = 0;
  // rowof gives 0 when the text is not on the screen, so that case must not be passed on to row.
  auto rowwith = [](const std::string& s) { return rowof(s) ? row(rowof(s)) : std::string(); };
  // Add, File, the name; Add, Text; the text up; at the end down does nothing.
  std::vector<taste> k = keys("AF");
  for (taste t : keys(bin)) k.push_back(t);
  k.push_back(keycr);
  for (taste t : keys("AT")) k.push_back(t);
  // The cursor is on the part just added, so the order goes from message, file, text to message,
  // text, file.
  k.push_back(taste(1, 'U'));  // the text above the file
  k.push_back(keyend);
  k.push_back(taste(1, 'W'));  // down at the end: nothing
  k.push_back(keyesc);
  play(k, [&] {
    ++turn;
    rows.push_back(rowwith("data.bin") + "|" + rowwith("(text)"));
  });
  sendattach(parts, a);
  // An ASSERT, since the checks below index up to parts[2].
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0]->ismessage());
  EXPECT_FALSE(parts[1]->isfile);
  // The text comes from the fake editor, which wrote it into the new part's file.
  EXPECT_EQ(slurp(parts[1]->filename), "Second text\r\n");
  EXPECT_TRUE(parts[2]->isfile);
  EXPECT_EQ(parts[2]->filename, bin);
  // The full path stays in filename, while the name sent with the part is only its last component.
  EXPECT_EQ(parts[2]->filenameo(), "data.bin");
  EXPECT_EQ(parts[2]->contentencoding, TMimeEncoding::MimeEncodingBase64);
  EXPECT_TRUE(parts[2]->filemodify().has_value());
  EXPECT_TRUE(boxes.empty());

  // Delete the file (no question, stays on disk), then the text (asked:
  // No keeps it, Yes deletes it and its file).
  const std::string textfile = parts[1]->filename;
  std::string buttons3;
  // End goes to the file, and the first D removes it. The next D asks about the text and N keeps
  // it; the last D with Y deletes it, so only the message is left.
  play({keyend, taste(1, 'D'), taste(1, 'D'), taste(1, 'N'), taste(1, 'D'), taste(1, 'Y'), keyesc},
       [&] {
         if (rowof("Add") && !rowof("Delete")) buttons3 = row(rowof("Add"));
       });
  sendattach(parts, a);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_TRUE(fs::exists(bin));
  EXPECT_FALSE(fs::exists(textfile));
  EXPECT_NE(buttons3.find("End"), std::string::npos);  // the short row once one part is left
}

// 25 parts, 16 rows: PgDn from the top shows parts 16 to 24 with the
// cursor on part 16; the arrows on the frame say what lies beyond.
TEST_F(AttachUi, PagingAndMoving)
{
  screensize(30);
  TSendPartList parts;
  for (int i = 0; i < 25; ++i) {
    auto p = part("text/plain", TMimeEncoding::MimeEncoding7Bit, false);
    // The space at the end keeps a search for "Part 1 " from also matching "Part 16 ".
    p->contentdescription = "Part " + std::to_string(i) + " ";
    parts.push_back(std::move(p));
  }
  SendAttachArgs a;
  std::vector<std::string> shots;
  // Takes the topmost row that shows a part; its first 20 characters include the frame, where the
  // arrow stands. The first shot is the screen before PgDn, the second the one after it.
  auto shot = [&] {
    const int top = rowof("Part ");
    shots.push_back(top ? row(top).substr(0, 20) : std::string());
  };
  // PgDn; Home, Up (nothing), Down (nothing moves), Down with the button
  // Up, then Up moves part 1 to the top.
  play({keypgdn, keyesc}, shot);
  sendattach(parts, a);
  ASSERT_GE(shots.size(), 2u);
  EXPECT_NE(shots[0].find("Part 0 "), std::string::npos);
  EXPECT_NE(shots[1].find("Part 16 "), std::string::npos);
  EXPECT_NE(shots[1].find('\x1E'), std::string::npos);  // more above
  // Down and U swap parts 0 and 1. Home with U and End with W then try to move past either end,
  // and the list has to stay as it is.
  play({keydown, taste(1, 'U'), keyhome, taste(1, 'U'), keyend, taste(1, 'W'), keyesc});
  sendattach(parts, a);
  EXPECT_EQ(parts[0]->contentdescription, "Part 1 ");
  EXPECT_EQ(parts[1]->contentdescription, "Part 0 ");
  EXPECT_EQ(parts[24]->contentdescription, "Part 24 ");
}

TEST_F(AttachUi, MissingFileAddsNothingAndIsCaughtAtSendTime)
{
  TSendPartList parts;
  SendAttachArgs a;
  std::vector<taste> k = keys("AF" + dir + "/nothere.bin");
  k.push_back(keycr);
  k.push_back(keyesc);
  play(k);
  sendattach(parts, a);
  EXPECT_TRUE(parts.empty());
  // One box for the failed add. The check at send time below adds the second, and the successful
  // check in between adds none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("nothere.bin"), std::string::npos);

  // A file attached by name that vanished before sending.
  auto p = part("application/octet-stream", TMimeEncoding::MimeEncodingBase64, false, true);
  p->filename = file("gone.bin", "x");
  parts.push_back(std::move(p));
  EXPECT_TRUE(attachmentsreadable(parts));
  fs::remove(dir + "/gone.bin");
  EXPECT_FALSE(attachmentsreadable(parts));
  EXPECT_EQ(boxes.size(), 2u);
  // The file is created again so that it exists but cannot be opened, a different case from a
  // missing one.
  file("gone.bin", "x");
  fs::permissions(dir + "/gone.bin", fs::perms::none);
  // Root can read a file whatever its mode bits say, so this check would fail there.
  if (::geteuid() != 0) {
    EXPECT_FALSE(attachmentsreadable(parts));
  }
}

TEST_F(AttachUi, MetadataForm)
{
  auto p = part("application/octet-stream", TMimeEncoding::MimeEncodingBase64, false, true);
  p->filename = file("report.pdf", "x");
  p->setfilenameo("report.pdf");
  p->setfilemodify(DateTime{2025, 1, 2, 3, 4, 5});
  // Esc changes nothing.
  play({keyesc});
  sendattach_editmeta(*p);
  EXPECT_EQ(p->contentdescription, "");
  EXPECT_EQ(p->contentdisposition.FDISPO, TMimeDispositionType::MimeDispositionInline);
  // A description, the disposition by its pick list, dates kept or empty.
  std::vector<taste> k{keydown};
  for (taste t : keys("Quarterly")) k.push_back(t);
  k.push_back(keydown);
  for (taste t : keys("att")) k.push_back(t);  // completed from the forced list
  for (int i = 0; i < 4; ++i) k.push_back(keycr);
  play(k);
  sendattach_editmeta(*p);
  EXPECT_EQ(p->contentdescription, "Quarterly");
  EXPECT_EQ(p->contentdisposition.FDISPO, TMimeDispositionType::MimeDispositionAttach);
  // The date has been turned into form text and back, so this also checks that no part of it is
  // lost on the way.
  EXPECT_EQ(p->filemodify(), (DateTime{2025, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(p->filecreate());
  // An empty date field must leave no creation date in the header, not an empty or zero one.
  EXPECT_EQ(p->contentdisposition.gparamvalue("creation-date"), "");
  EXPECT_NE(p->contentdisposition.gparamvalue("modification-date"), "");
  EXPECT_EQ(p->filenameo(), "report.pdf");
}

TEST_F(AttachUi, TypeForm)
{
  auto p = part("text/plain; charset=ISO-8859-1", TMimeEncoding::MimeEncodingQuotedPrintable);
  p->filename = file("t.txt", "gr\x81\xE1\r\n");
  p->filecharset = "IBM437";
  // The same six bytes as in the file: the form judges the data by the analyzer, so the two have
  // to agree.
  p->analyzed.write("gr\x81\xE1\r\n", 6);
  SendAttachArgs a;
  a.netztyp = nt_zconnect;
  std::string shown;
  // Falls back to row 1 while the form is not on the screen, as rowof then gives 0.
  play({keyesc}, [&] { shown = row(rowof("Charset") ? rowof("Charset") : 1); });
  sendattach_edittype(*p, a, 1);
  // The form shows the ZConnect name ISO1, while the part itself keeps ISO-8859-1. Leaving with
  // Esc must not write the short name back.
  EXPECT_NE(shown.find("ISO1"), std::string::npos) << shown;
  EXPECT_EQ(p->contentcharset(), "ISO-8859-1");
  // Through the form with Enter: the charset comes back in MIME form.
  play({keycr, keycr, keycr, keycr, keycr});
  sendattach_edittype(*p, a, 1);
  EXPECT_EQ(p->contentcharset(), "ISO-8859-1");
  EXPECT_EQ(p->contentencoding, TMimeEncoding::MimeEncodingQuotedPrintable);
  EXPECT_EQ(p->fileeol, TMimeEOL::MimeEolCRLF);
  // A message type: only 8bit for 8-bit data, the charset greyed out.
  std::vector<taste> k = keys("message/rfc822");
  k.push_back(keycr);
  std::string enc;
  for (int i = 0; i < 4; ++i) k.push_back(keycr);
  play(k, [&] {
    // Keeps the last row seen with the form open; without the test, a later screen would overwrite
    // it.
    if (rowof("Encoding")) enc = row(rowof("Encoding"));
  });
  sendattach_edittype(*p, a, 1);
  EXPECT_EQ(p->contenttype.gverb(), "message/rfc822");
  EXPECT_EQ(p->contentencoding, TMimeEncoding::MimeEncoding8Bit);
  EXPECT_NE(enc.find("8bit"), std::string::npos) << enc;
}

}  // namespace
}  // namespace dunrik::send::test
