// The part record and its analysis: the charset a text goes out in, the
// type guessed from the file name, encodings and line ends.
#include "send/sendpart.h"

#include <cmath>

#include "base/settings.h"
#include "msgformat/nettype.h"
#include "send_fixture.h"

namespace dunrik::send::test {
namespace {

// Checks how a part to be sent gets its content type, charset and transfer encoding. The charset
// rule is tried on its own first, as a table of inputs and results. The tests after it write a
// scratch file, fill in a TSendAttach_Part, run sendattach_analyze on it and read the outcome off
// the part. That outcome also depends on the globals zc_mime and mimeqp and on the MIME type hook,
// so a test sets these before the analysis. The last two tests need no analysis: they cover file
// name, dates and the removal of a temporary file.
struct CharsetCase {
  const char* filecharset;
  bool dosnet, isoallowed, is8bit, latin1dos;
  const char* expected;
};

TEST(SendContentCharset, FollowsTheTable)
{
  // An empty name and cp437 count as IBM437. In the first three groups 7-bit text goes out as
  // US-ASCII, but other charsets have no such shortcut: 7-bit windows-1252 becomes IBM437 on a DOS
  // net without ISO, and 7-bit ISO-8859-15 keeps its name off the DOS nets. For 8-bit IBM437 text
  // latin1dos decides: with ISO allowed on a DOS net, true gives ISO-8859-1 and false leaves
  // IBM437.
  const CharsetCase cases[] = {
      // file charset IBM437 or unknown
      {"IBM437", true, false, false, false, "US-ASCII"},
      {"", true, false, true, true, "IBM437"},
      {"IBM437", true, true, true, true, "ISO-8859-1"},
      {"IBM437", true, true, true, false, "IBM437"},
      {"cp437", false, false, false, true, "US-ASCII"},
      {"IBM437", false, false, true, true, "ISO-8859-1"},
      {"IBM437", false, false, true, false, "UTF-8"},
      // ISO-8859-1, also by its ZConnect name
      {"ISO-8859-1", true, false, false, false, "US-ASCII"},
      {"ISO1", true, false, true, false, "IBM437"},
      {"ISO-8859-1", true, true, true, false, "ISO-8859-1"},
      {"latin1", false, false, true, false, "ISO-8859-1"},
      // UTF-8
      {"UTF-8", true, true, false, false, "US-ASCII"},
      {"UTF-8", true, true, true, false, "IBM437"},
      {"utf-8", false, false, true, false, "UTF-8"},
      // any other
      {"windows-1252", true, false, false, false, "IBM437"},
      {"windows-1252", true, false, true, false, "IBM437"},
      {"windows-1252", true, true, true, false, "windows-1252"},
      {"ISO-8859-15", false, false, false, false, "ISO-8859-15"},
      {"KOI8-R", false, false, true, false, "KOI8-R"},
  };
  for (const CharsetCase& c : cases)
    EXPECT_EQ(textcontentcharset(c.filecharset, c.dosnet, c.isoallowed, c.is8bit, c.latin1dos), c.expected)
        << c.filecharset << " dosnet " << c.dosnet << " iso " << c.isoallowed << " 8bit " << c.is8bit
        << " latin1dos " << c.latin1dos;
}

class SendPartTest : public SendTest {
 protected:
  // A text part of file charset IBM437 analysed for a net type.
  std::unique_ptr<TSendAttach_Part> textpart(const std::string& data, uint8_t nt, uint8_t docode = 0)
  {
    auto p = std::make_unique<TSendAttach_Part>();
    p->filename = file("text.txt", data);
    p->filecharset = "IBM437";
    // The type is given beforehand and isfile stays false, so the part is treated as message text
    // and not as an attached file whose type has to be found.
    p->contenttype.sasstring("text/plain");
    sendattach_analyze(*p, true, "", nt, docode);
    return p;
  }
};

TEST_F(SendPartTest, TextCharsetAndEncodingByNet)
{
  // The literal is split after \xE1 because the following e is a hex digit and would otherwise be
  // read as part of the escape.
  const std::string umlauts = "Gr\x81\xE1" "e aus M\x81nchen\r\n";       // ü ß: Latin-1 part of 437
  const std::string boxes = "\xC9\xCD\xCD\xBB \x81\r\n";                 // box drawing and ü
  struct Case {
    std::string text;
    uint8_t nt;
    // Lets a ZConnect text leave IBM437: the umlauts then go out as ISO-8859-1, while the box
    // drawing, which Latin-1 lacks, stays IBM437. The Fido row shows that the setting changes
    // nothing there.
    bool zcmime;
    const char* charset;
  } cases[] = {
      {umlauts, nt_uucp, false, "ISO-8859-1"},
      {boxes, nt_uucp, false, "UTF-8"},
      {umlauts, nt_zconnect, false, "IBM437"},
      {umlauts, nt_zconnect, true, "ISO-8859-1"},
      {boxes, nt_zconnect, true, "IBM437"},
      {umlauts, nt_fido, true, "IBM437"},
      {"plain\r\n", nt_uucp, false, "US-ASCII"},
  };
  for (const Case& c : cases) {
    // A global, so it has to be in place before textpart runs the analysis.
    zc_mime = c.zcmime;
    auto p = textpart(c.text, c.nt);
    EXPECT_EQ(p->contentcharset(), c.charset) << int(c.nt) << " " << c.zcmime;
    // These three describe the file as it lies on disk, whatever charset was chosen for sending:
    // CRLF lines, no transfer encoding, and the size in raw bytes.
    EXPECT_EQ(p->fileeol, TMimeEOL::MimeEolCRLF);
    EXPECT_EQ(p->fileencoding, TMimeEncoding::MimeEncodingBinary);
    EXPECT_EQ(p->filesize, static_cast<int64_t>(c.text.size()));
  }
}

TEST_F(SendPartTest, TextEncodingChoice)
{
  EXPECT_EQ(textpart("plain\r\n", nt_uucp)->contentencoding, TMimeEncoding::MimeEncoding7Bit);
  EXPECT_EQ(textpart("M\x81nchen\r\n", nt_uucp)->contentencoding, TMimeEncoding::MimeEncoding8Bit);
  // Setting "always quoted-printable", and PGP/MIME keeping 8-bit text 7-bit.
  mimeqp = true;
  EXPECT_EQ(textpart("M\x81nchen\r\n", nt_uucp)->contentencoding, TMimeEncoding::MimeEncodingQuotedPrintable);
  // Switched off again so that the next result comes from docode 8 alone.
  mimeqp = false;
  EXPECT_EQ(textpart("M\x81nchen\r\n", nt_uucp, 8)->contentencoding, TMimeEncoding::MimeEncoding7Bit);
  // Ambiguous line ends are not plain text: quoted-printable.
  EXPECT_EQ(textpart("a\r\nb\nc\r\n", nt_uucp)->contentencoding, TMimeEncoding::MimeEncodingQuotedPrintable);
}

// The text itself is pure ASCII and would give US-ASCII and 7Bit. Only the signature file holds
// 8-bit characters, so the expected values can come from nothing else.
TEST_F(SendPartTest, SignatureCountsInTheAnalysis)
{
  const std::string sig = file("sig", "Gr\x81\xE1" "e\r\n");
  auto p = std::make_unique<TSendAttach_Part>();
  p->filename = file("text.txt", "plain\r\n");
  p->filecharset = "IBM437";
  p->contenttype.sasstring("text/plain");
  sendattach_analyze(*p, true, sig, nt_uucp, 0);
  EXPECT_EQ(p->contentcharset(), "ISO-8859-1");
  EXPECT_EQ(p->contentencoding, TMimeEncoding::MimeEncoding8Bit);
}

TEST_F(SendPartTest, AttachedFileTypeByTableOrAnalysis)
{
  // Stands in for the type table. It is asked with the extension in upper case and without the
  // dot, so pic.gif looks up GIF; an empty answer means no entry.
  routines.onmimetyp = [](const std::string& ext) -> std::string {
    if (ext == "GIF") return "image/gif";
    if (ext == "ANY") return "*/*";
    if (ext == "IMG") return "image/*";
    return {};
  };
  struct Case {
    const char* name;
    // A std::string with an explicit length in the binary rows, since a zero byte would end a
    // plain literal early.
    std::string data;
    const char* type;
    TMimeEncoding enc;
  } cases[] = {
      {"pic.gif", "only text\r\n", "image/gif", TMimeEncoding::MimeEncoding7Bit},
      {"data.any", std::string("\x00\x01\x02\xFF", 4), "application/octet-stream", TMimeEncoding::MimeEncodingBase64},
      {"note.any", "only text\r\n", "text/plain", TMimeEncoding::MimeEncoding7Bit},
      {"x.img", std::string("\x00\x01", 2), "image/*", TMimeEncoding::MimeEncodingBase64},
      {"noext", std::string("\x00\x01", 2), "application/octet-stream", TMimeEncoding::MimeEncodingBase64},
  };
  for (const Case& c : cases) {
    TSendAttach_Part p;
    p.filename = file(c.name, c.data);
    p.isfile = true;
    sendattach_analyze(p, true, "", nt_uucp, 0);
    EXPECT_EQ(p.contenttype.gverb(), c.type) << c.name;
    EXPECT_EQ(p.contentencoding, c.enc) << c.name;
  }
  EXPECT_EQ(guesscontenttypefromfilename("/x/y/pic.gif"), "image/gif");
  EXPECT_EQ(guesscontenttypefromfilename("file.any"), "");
}

TEST_F(SendPartTest, StoredEncodingKeptForAttachedFile)
{
  TSendAttach_Part p;
  // On disk each byte is 7-bit; =E9 stands for one 8-bit byte, and the = at the line end is a soft
  // break that decoding removes.
  p.filename = file("part.qp", "caf=E9 au lait=\r\n\r\n");
  p.isfile = true;
  p.fileencoding = TMimeEncoding::MimeEncodingQuotedPrintable;
  sendattach_analyze(p, true, "", nt_uucp, 0);
  EXPECT_EQ(p.contentencoding, TMimeEncoding::MimeEncodingQuotedPrintable);
  // The analysis saw the decoded data: an 8-bit byte.
  EXPECT_TRUE(p.analyzed.gis8bit());
}

TEST_F(SendPartTest, MissingFileChangesNothing)
{
  TSendAttach_Part p;
  p.filename = scratch / "missing";
  p.isfile = true;
  p.contentencoding = TMimeEncoding::MimeEncoding8Bit;
  // For a text that can be read, docode 8 turns 8Bit into 7Bit, so the unchanged value below shows
  // that the choice was not made at all.
  sendattach_analyze(p, true, "", nt_uucp, 8);
  EXPECT_EQ(p.contenttype.gverb(), "/");
  EXPECT_EQ(p.contentencoding, TMimeEncoding::MimeEncoding8Bit);
}

TEST_F(SendPartTest, MessageFileNameAndDates)
{
  TSendAttach_Part p;
  p.contenttype.sasstring("text/plain");
  EXPECT_TRUE(p.ismessage());
  // The name is what turns a message text into an attachment: ismessage() is true before this call
  // and false after it.
  p.setfilenameo("brief.txt");
  EXPECT_FALSE(p.ismessage());
  EXPECT_EQ(p.contentdisposition.gparam("filename").CHARSET, "IBM437");

  // Set before the date is stored, as the zone supplies the +0100 at the end of the expected
  // value.
  setdwtimezone("W+1");
  p.setfilecreate(DateTime{2026, 3, 5, 14, 7, 9});
  EXPECT_EQ(p.contentdisposition.gparamvalue("creation-date"), "Thu, 5 Mar 2026 14:07:09 +0100");
  // No date takes the parameter out altogether; the full header value below has no creation-date
  // left.
  p.setfilecreate(std::nullopt);
  EXPECT_EQ(p.contentdisposition.gparamvalue("creation-date"), "");
  EXPECT_EQ(p.contentdisposition.gasstring(), "inline; filename=brief.txt");
}

TEST_F(SendPartTest, TemporaryFileGoesWithThePart)
{
  // Both files exist at first, and the two parts differ only in istemp. The inner block ends their
  // lifetime before the checks, because the file is removed when the part is destroyed.
  const std::string owned = file("owned", "x"), kept = file("kept", "y");
  {
    TSendAttach_Part a, b;
    a.filename = owned;
    a.istemp = true;
    b.filename = kept;
  }
  EXPECT_FALSE(std::filesystem::exists(owned));
  EXPECT_TRUE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace dunrik::send::test
