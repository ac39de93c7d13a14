// The buffer checker: switches and files, the scan with its
// resynchronisation, the header checks and repairs, and the buffers the
// program's own ZConnect writer produces.
//
// The fixture good.zer holds three sound messages: a private mail (m1),
// a board message with a comment length (m2) and a private mail with a
// binary body (m3). Damaged copies are made from it by text edits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "convert/kelm/kelm.h"
#include "base/strings.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/zconnect_reader.h"
#include "../base/basefakes.h"
#include "../ui/english_texts.h"

namespace dunrik {
namespace {

using test::CwdGuard;
using test::Scratch;
using test::slurp;

// Loaded once and shared by the tests, which edit copies of it. The edits search for exact text,
// so a change to the fixture must keep the header lines, lengths and order they name.
const std::string kGood = slurp(std::string(DUNRIK_TEST_DATA) + "/kelm/good.zer");

struct KelmRun {
  int code;
  std::string out;
};

// Runs the checker inside the test process. The output arrives piecewise through the callback and
// is joined in order, so comparisons don't depend on how the tool cuts its writes.
KelmRun kelm(const std::vector<std::string>& args, bool progress = false)
{
  KelmRun r;
  r.code = runkelm(args, [&](std::string_view s) { r.out.append(s); }, progress);
  return r;
}

// Splits at LF and drops the LF itself. Empty lines stay in the list, which reports() needs to
// find its borders; a last piece without LF is kept, but a final LF adds no empty entry.
std::vector<std::string> lines(const std::string& s)
{
  std::vector<std::string> v;
  std::size_t start = 0, nl;
  while ((nl = s.find('\n', start)) != std::string::npos) {
    v.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < s.size()) v.push_back(s.substr(start));
  return v;
}

// The report lines of a run: between the file lines and the statistics.
std::vector<std::string> reports(const std::string& out)
{
  std::vector<std::string> all = lines(out), r;
  // The file lines end at the first empty line, which the ++i of the next loop steps over. Output
  // without an empty line gives an empty list, since i is then already past the end.
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty()) ++i;
  for (++i; i < all.size() && !all[i].starts_with("Nachrichten gesamt:"); ++i) r.push_back(all[i]);
  // The empty line that separates the reports from the statistics has been collected as well and
  // goes here. Only one is dropped, so a surplus empty line would show up as a difference.
  if (!r.empty() && r.back().empty()) r.pop_back();
  return r;
}

// A report line: the id column, then the text.
std::string rep(const std::string& id, const std::string& txt)
{
  return id + std::string(39 - id.size(), ' ') + txt;
}

// The check-mode words taken out: what a repair reports.
std::string repaired(std::string s)
{
  // Each word goes together with its following blank, so that "1 mehrfache BET w\x81rde(n)
  // entfernt" becomes "1 mehrfache BET entfernt" with single blanks. Report texts without such a
  // word, for instance warnings, come back unchanged.
  for (const std::string w : {"w\x81rde(n) ", "w\x81rden ", "w\x81rde "}) {
    std::size_t p;
    while ((p = s.find(w)) != std::string::npos) s.erase(p, w.size());
  }
  return s;
}

std::string replace(std::string s, const std::string& from, const std::string& to)
{
  // Only the first occurrence is changed. Where a line stands in several messages, the search text
  // has to carry a neighbour: "ROT: box" followed by MAILER picks m1, followed by KOM: 7 it picks
  // m2. Text that is not found fails the test, but the run goes on with the unedited string.
  const std::size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

std::string stats(int msgs, int bad)
{
  // The second number counts defective messages, not reports: a message with two reports adds 1,
  // and warnings or text removed before the first header add nothing.
  return "Nachrichten gesamt: " + strsn(msgs, 6) + "\ndavon fehlerhaft:   " + strsn(bad, 6) + "\n";
}

class KelmTest : public ::testing::Test {
 protected:
  // The tool speaks German, as without a chosen language.
  test::GermanTexts texts_;
  Scratch dir;
  // Has to stay behind dir: members are initialised in this order, and the guard needs the path.
  // Destruction runs the other way round, so the guard ends before the scratch directory does. The
  // tests can use bare file names because of it.
  CwdGuard cwd{dir.path()};
};

TEST_F(KelmTest, SoundBufferChecksCleanAndRepairCopiesItUnchanged)
{
  dir.put("good.zer", kGood);
  KelmRun r = kelm({"good.zer"});
  EXPECT_EQ(r.code, 0);
  // Without -r and without a second name there is no destination, which the tool prints as
  // -keine-. A sound buffer gives no report lines at all.
  EXPECT_EQ(r.out, "Eingabedatei: good.zer\nAusgabedatei: -keine-\n\n" + stats(3, 0));

  // A repair with nothing to repair still goes through the whole cycle: the destination is written
  // and the old file becomes the backup. Hence two equal files are expected.
  r = kelm({"-r", "good.zer"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Eingabedatei: good.zer\nAusgabedatei: good.zer\n\n" + stats(3, 0));
  EXPECT_EQ(slurp(dir / "good.zer"), kGood);
  EXPECT_EQ(slurp(dir / "good.BAK"), kGood);
  EXPECT_EQ(dir.entries(), 2);  // no temporary file left

  // A buffer without any message is sound: exit code 0, no report, and statistics of 0 and 0.
  dir.put("empty.zer");
  r = kelm({"empty.zer"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(reports(r.out), std::vector<std::string>{});
  EXPECT_NE(r.out.find(stats(0, 0)), std::string::npos);
}

// One way to damage the sound buffer and what the checker must say about it. The field msgs is the
// number of messages the scan finds, which falls to 2 where one message swallows the next; code is
// the exit code of both the check and the repair.
struct Damage {
  const char* what;
  std::function<std::string(std::string)> edit;
  std::vector<std::string> reports;  // check mode
  int msgs;
  int code;
};

TEST_F(KelmTest, DamagedBuffersAreReportedRepairedAndThenCheckClean)
{
  // This recipient line is the first line of m2, directly behind the body of m1. Garbage glued to
  // it therefore hides the start of m2's header, and the report names m1, whose body grows.
  const std::string m2lines = "EMP: /T-NETZ/TEST\r\n";
  std::string many;
  // The header of m2 has at least the seven lines EMP, ABS, BET, MID, ROT, KOM and LEN, so 251
  // more make it 258 or longer, past the 257 the cases are about.
  for (int i = 0; i < 251; ++i) many += "X-Zeile-" + std::to_string(i) + ": Wert\r\n";
  // The texts are CP437 bytes, and a literal is split where the next letter is a hex digit: \xe1
  // followed by "ert" would otherwise be read as a longer escape. The lengths are chosen against
  // the fixture: LEN: 300 claims 44 bytes more than the 256 that m3 has, and KOM: 99 exceeds the
  // 25 bytes of m2's body. If a message gets a second report, its id column is blank, as in the
  // last case.
  const std::vector<Damage> cases = {
      {"garbage before the first header",
       [](std::string s) { return "M\x81ll ohne Zeilenende\r\nnoch: mehr\r\n\r\n" + s; },
       {rep("", "headerloser Text w\x81rde entfernt")}, 3, 0},
      {"a length too large at the end", [](std::string s) { return replace(s, "LEN: 256", "LEN: 300"); },
       {rep("m3@example.org", "Nachricht w\x81rde gek\x81rzt")}, 3, 1},
      {"a following header without its ROT line",
       [](std::string s) { return replace(s, "ROT: box\r\nKOM: 7", "KOM: 7"); },
       {rep("m2@box.zer", "ROT w\x81rde erg\x84nzt")}, 3, 1},
      {"a following header without ROT and MID: the message before grows over it",
       [](std::string s) { return replace(s, "MID: m2@box.zer\r\nROT: box\r\n", ""); },
       {rep("m1@box.zer", "Nachricht w\x81rde vergr\x94\xe1" "ert")}, 2, 1},
      {"garbage glued to the front of a header line",
       [&](std::string s) { return replace(s, m2lines, "xyz" + m2lines); },
       {rep("m1@box.zer", "Nachricht w\x81rde vergr\x94\xe1" "ert")}, 3, 1},
      {"garbage with a colon glued to the front of a header line",
       [&](std::string s) { return replace(s, m2lines, "x: y" + m2lines); },
       {rep("m1@box.zer", "Nachricht w\x81rde vergr\x94\xe1" "ert")}, 3, 1},
      {"a bare LF line end", [](std::string s) { return replace(s, "ROT: box\r\nMAILER", "ROT: box\nMAILER"); },
       {rep("m1@box.zer", "Zeilentrennungen w\x81rden korrigiert")}, 3, 1},
      {"a bare CR line end", [](std::string s) { return replace(s, "ROT: box\r\nMAILER", "ROT: box\rMAILER"); },
       {rep("m1@box.zer", "Zeilentrennungen w\x81rden korrigiert")}, 3, 1},
      {"an encrypted board message: a warning only",
       [](std::string s) { return replace(s, "BET: Ins Brett\r\n", "BET: Ins Brett\r\nCRYPT: QPC\r\n"); },
       {rep("m2@box.zer", "Warnung: CRYPT-Zeile in AM")}, 3, 0},
      {"a header of 257 lines and more, otherwise sound",
       [&](std::string s) { return replace(s, "KOM: 7\r\n", "KOM: 7\r\n" + many); }, {}, 3, 0},
      {"a header of 257 lines and more with a bare LF",
       [&](std::string s) { return replace(s, "KOM: 7\r\n", "KOM: 7\n" + many); },
       {rep("m2@box.zer", "Zeilentrennungen w\x81rden korrigiert")}, 3, 1},
      {"two subject lines", [](std::string s) { return replace(s, "BET: Antwort\r\n", "BET: Antwort\r\nBET: Nochmal\r\n"); },
       {rep("m3@example.org", "1 mehrfache BET w\x81rde(n) entfernt")}, 3, 1},
      {"a board message with a priority",
       [](std::string s) { return replace(s, "BET: Ins Brett\r\n", "BET: Ins Brett\r\nPRIO: 1\r\n"); },
       {rep("m2@box.zer", "PRIO w\x81rde aus AM entfernt")}, 3, 1},
      {"a board message with priority 0",
       [](std::string s) { return replace(s, "BET: Ins Brett\r\n", "BET: Ins Brett\r\nPRIO: 0\r\n"); }, {}, 3, 0},
      {"a board message asking for a receipt",
       [](std::string s) { return replace(s, "BET: Ins Brett\r\n", "BET: Ins Brett\r\nEB: \r\n"); },
       {rep("m2@box.zer", "EB w\x81rde aus AM entfernt")}, 3, 1},
      {"a private mail with a discussion line",
       [](std::string s) { return replace(s, "MAILER: Dunrik\r\n", "DISKUSSION-IN: /T-NETZ/X\r\n"); },
       {rep("m1@box.zer", "DISKUSSION-IN w\x81rde aus PM entfernt")}, 3, 1},
      {"two recipients",
       [](std::string s) { return replace(s, "EMP: erna@example.org\r\n", "EMP: erna@example.org\r\nEMP: otto@x.de\r\n"); },
       {}, 3, 0},
      {"no message id: the id column stays blank",
       [](std::string s) { return replace(s, "MID: m1@box.zer\r\n", ""); },
       {rep("", "MID w\x81rde erg\x84nzt")}, 3, 1},
      {"an empty recipient next to another one",
       [](std::string s) { return replace(s, "EMP: erna@example.org\r\n", "EMP: erna@example.org\r\nEMP:\r\n"); },
       {rep("m1@box.zer", "Leerer Empf\x84nger w\x81rde entfernt")}, 3, 1},
      {"a blank in front of the only recipient line",
       [](std::string s) {
         // The edit also moves EMP behind ABS, so the blank lies inside the header. In front of
         // the very first header line a blank is treated differently, as the next case shows: it
         // counts as headerless text and the message stays sound.
         return replace(s, "EMP: /T-NETZ/TEST\r\nABS: karl@box.zer (Karl Muster)\r\n",
                        "ABS: karl@box.zer (Karl Muster)\r\n EMP: /T-NETZ/TEST\r\n");
       },
       {rep("m2@box.zer", "Leerzeichen vor Header w\x81rde entfernt")}, 3, 1},
      {"a blank in front of the first line",
       [](std::string s) { return " " + s; }, {rep("", "headerloser Text w\x81rde entfernt")}, 3, 0},
      {"an invalid header name", [](std::string s) { return replace(s, "MAILER: Dunrik", "MAI LER: Dunrik"); },
       {rep("m1@box.zer", "ung\x81ltiger Header w\x81rde entfernt")}, 3, 1},
      {"a comment line of name and colon only", [](std::string s) { return replace(s, "KOM: 7", "KOM:"); },
       {rep("m2@box.zer", "KOM w\x81rde korrigiert")}, 3, 1},
      {"a comment longer than the body", [](std::string s) { return replace(s, "KOM: 7", "KOM: 99"); },
       {rep("m2@box.zer", "KOM w\x81rde korrigiert")}, 3, 1},
      {"a negative length in the middle",
       [](std::string s) { return replace(s, "LEN: 34", "LEN: -3"); },
       {rep("m1@box.zer", "LEN w\x81rde korrigiert"), rep("", "Nachricht w\x81rde vergr\x94\xe1" "ert")}, 3, 1},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    const std::string bad = d.edit(kGood);
    dir.put("bad.zer", bad);
    KelmRun check = kelm({"bad.zer"});
    EXPECT_EQ(check.code, d.code);
    EXPECT_EQ(reports(check.out), d.reports);
    // The exit code serves as the expected count too. This works because each case damages at most
    // one message, so code 1 means exactly one defective; a case with two would need a field of
    // its own.
    EXPECT_NE(check.out.find(stats(d.msgs, d.code)), std::string::npos) << check.out;
    EXPECT_EQ(slurp(dir / "bad.zer"), bad);  // checking writes nothing
    // Only the input may be there: no backup, no temporary file. The count also relies on the
    // previous round having removed its backup.
    EXPECT_EQ(dir.entries(), 1);

    // From here to the end of the loop body rep is this run and hides the function of that name,
    // so expected lines can't be built with it below. They come from d.reports, which was filled
    // before.
    KelmRun rep = kelm({"-r", "bad.zer"});
    EXPECT_EQ(rep.code, d.code);
    std::vector<std::string> want;
    for (const std::string& l : d.reports) want.push_back(repaired(l));
    EXPECT_EQ(reports(rep.out), want);
    EXPECT_EQ(slurp(dir / "bad.BAK"), bad);
    // The repaired file must pass a second check. Warnings are switched off for it, since a
    // warning such as the one about the CRYPT line describes something the repair leaves in place.
    KelmRun again = kelm({"-w", "bad.zer"});
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(reports(again.out), std::vector<std::string>{});
    EXPECT_NE(again.out.find(stats(d.msgs, 0)), std::string::npos) << again.out;
    // Without this the next case would find two files and fail its count of entries. bad.zer may
    // stay, as the next round overwrites it.
    std::remove((dir / "bad.BAK").c_str());
  }
}

// A length one or two bytes too large ends inside the next header. With
// two recipient lines the rest of that header still reads as one; the
// repair shortens the damaged message and leaves the next one as it was.
TEST_F(KelmTest, ALengthIntoTheNextHeaderIsWrong)
{
  // The second recipient line is what makes the case hard. With LEN: 35 the body of m1 takes the E
  // of the next header, with 36 it takes EM, and what is left still has a complete EMP line
  // further down. The only sign of damage is the length, which is 34 in truth.
  const std::string sound =
      replace(kGood, "EMP: /T-NETZ/TEST\r\n", "EMP: /T-NETZ/TEST\r\nEMP: /T-NETZ/ZWEI\r\n");
  for (const char* len : {"LEN: 35", "LEN: 36"}) {
    SCOPED_TRACE(len);
    const std::string bad = replace(sound, "LEN: 34", len);
    dir.put("n.zer", bad);
    KelmRun check = kelm({"n.zer"});
    EXPECT_EQ(check.code, 1);
    EXPECT_EQ(reports(check.out), std::vector<std::string>{rep("m1@box.zer", "Nachricht w\x81rde gek\x81rzt")});
    KelmRun fix = kelm({"-r", "n.zer"});
    EXPECT_EQ(fix.code, 1);
    // Comparing with the sound buffer proves both halves at once: the length is back at 34, and
    // the bytes that the wrong length had claimed are again the start of m2's header.
    EXPECT_EQ(slurp(dir / "n.zer"), sound);
    std::remove((dir / "n.BAK").c_str());
  }
  // The counter-check: two recipients alone are no damage, so the code 1 above came from the
  // length.
  dir.put("n.zer", sound);
  EXPECT_EQ(kelm({"n.zer"}).code, 0);
}

TEST_F(KelmTest, RepairsKeepEveryByteThatBelongsToAMessage)
{
  // Garbage in front of the first header goes; garbage between two
  // messages joins the body before it; a long header keeps all its lines.
  dir.put("a.zer", "vorweg\r\n" + replace(kGood, "EMP: /T-NETZ/TEST\r\n", "xyzEMP: /T-NETZ/TEST\r\n"));
  EXPECT_EQ(kelm({"-r", "a.zer"}).code, 1);
  // The three bytes xyz in front of m2 now belong to m1, so its length rises from 34 to 37. The
  // line vorweg belongs to no message and is missing from the expected text.
  std::string want = replace(kGood, "LEN: 34\r\n", "LEN: 37\r\n");
  want = replace(want, "das ist ein Test.\r\n", "das ist ein Test.\r\nxyz");
  EXPECT_EQ(slurp(dir / "a.zer"), want);

  std::string many;
  for (int i = 0; i < 300; ++i) many += "X-Zeile-" + std::to_string(i) + ": Wert\r\n";
  // The length stands behind all of them: it takes the last kept place.
  std::string longhd = replace(kGood, "KOM: 7\r\nLEN: 25\r\n", "KOM: 7\n" + many + "LEN: 25\r\n");
  // The bare LF after KOM: 7 makes the header defective, so the repair really has to rewrite it; a
  // sound one would not show whether lines get lost on the way.
  dir.put("b.zer", longhd);
  EXPECT_EQ(kelm({"-r", "b.zer"}).code, 1);
  const std::string out = slurp(dir / "b.zer");
  // The lines are searched one by one, so that a failure names the first one missing; the size
  // compared afterwards rules out additions and losses elsewhere.
  for (int i = 0; i < 300; ++i) EXPECT_NE(out.find("X-Zeile-" + std::to_string(i) + ": Wert\r\n"), std::string::npos) << i;
  EXPECT_EQ(out.size(), longhd.size() + 1);  // the LF became CR LF
  EXPECT_EQ(kelm({"b.zer"}).code, 0);
}

// Kelm and the message base's header reader agree on what is damaged: a
// header line of some MiB is sound for both, one beyond maxmsgline damaged
// for both, and the repaired buffer reads back whole.
TEST_F(KelmTest, OverlongHeaderLinesAreDamageAsForTheHeaderReader)
{
  // Walks the buffer as a chain of messages: each step reads a header at pos and goes on by the
  // header's size plus the body length it states. One wrong length makes the next step start in
  // the wrong place, so a true result needs sound headers up to the end.
  auto readsback = [](const std::string& buffer) {
    TMemoryStream s(buffer);
    for (int64_t pos = 0; pos < s.size();) {
      s.setposition(pos);
      THeader hd;
      int64_t size = 0;
      bool ok = false;
      makeheader(true, s, 0, size, hd, ok, false, false);
      if (!ok) return false;
      pos += size + hd.groesse;
    }
    return true;
  };
  // 3 << 20 is 3145728 characters, far more than any usual line but still under the normal limit.
  const std::string big = replace(kGood, "BET: Ins Brett\r\n", "BET: " + std::string(3 << 20, 'b') + "\r\n");
  dir.put("big.zer", big);
  EXPECT_EQ(kelm({"big.zer"}).code, 0);
  EXPECT_TRUE(readsback(big));

  const int32_t saved = maxmsgline;
  // The limit is a global that the reader and the checker both use. It is lowered so that a line
  // of 5000 characters exceeds it, and it must be set back before the test ends or later tests
  // would run with it. Between here and there only EXPECT is used; an ASSERT would return early
  // and skip the restoring.
  maxmsgline = 4096;
  const std::string over = replace(kGood, "BET: Ins Brett\r\n", "BET: " + std::string(5000, 'b') + "\r\n");
  EXPECT_FALSE(readsback(over));
  dir.put("over.zer", over);
  EXPECT_EQ(kelm({"over.zer"}).code, 1);
  EXPECT_EQ(kelm({"-r", "over.zer"}).code, 1);
  const std::string fixed = slurp(dir / "over.zer");
  // The lowered limit still applies here, so the long line can pass only as body text, not as a
  // header line.
  EXPECT_TRUE(readsback(fixed));
  EXPECT_EQ(kelm({"over.zer"}).code, 0);
  maxmsgline = saved;
  // Nothing of the damaged message is lost: it is in the body before it.
  EXPECT_NE(fixed.find(std::string(5000, 'b')), std::string::npos);
}

TEST_F(KelmTest, ControlCharactersAreAWarningWhenCheckingAndRemovedWhenRepairing)
{
  dir.put("c.zer", replace(kGood, "BET: Antwort", "BET: Ant\x1b[2Jwort"));
  // Checking only warns, so the exit code stays 0. The -z line shows the header with the escape
  // character as a question mark, which keeps the sequence from reaching the terminal.
  KelmRun check = kelm({"-z", "c.zer"});
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(reports(check.out),
            (std::vector<std::string>{rep("m3@example.org", "Warnung: Steuerzeichen in BET"),
                                      rep("", "(BET: Ant?[2Jwort)")}));
  EXPECT_NE(check.out.find("\n\n" + stats(3, 0)), std::string::npos);
  // With -w warnings neither show nor count; the -z line still shows.
  EXPECT_EQ(kelm({"-w", "c.zer"}).out, "Eingabedatei: c.zer\nAusgabedatei: -keine-\n\n" + stats(3, 0));
  // The id goes with the first line printed for a message. With the warning suppressed that is the
  // -z line, so the id moves there instead of leaving the column blank.
  EXPECT_EQ(reports(kelm({"-wz", "c.zer"}).out), std::vector<std::string>{rep("m3@example.org", "(BET: Ant?[2Jwort)")});

  // The same file that gave code 0 when checked gives 1 now, because here the characters count as
  // a defect. Only the control byte itself is removed; the printable rest of the sequence, [2J,
  // stays in the subject.
  KelmRun fix = kelm({"-r", "c.zer"});
  EXPECT_EQ(fix.code, 1);
  EXPECT_EQ(reports(fix.out), std::vector<std::string>{rep("m3@example.org", "Steuerzeichen in BET entfernt")});
  EXPECT_NE(slurp(dir / "c.zer").find("BET: Ant[2Jwort\r\n"), std::string::npos);

  // A name of nothing but control characters leaves no header line.
  dir.put("n.zer", replace(kGood, "MAILER: Dunrik", "\x01\x02: Dunrik"));
  // Cleaning leaves ": Dunrik", a line without a name, which the check for valid names then drops.
  // Hence two reports for one line, and the result lacks the whole MAILER line.
  fix = kelm({"-r", "n.zer"});
  EXPECT_EQ(reports(fix.out), (std::vector<std::string>{rep("m1@box.zer", "Steuerzeichen in Headerzeile entfernt"),
                                                        rep("", "ung\x81ltiger Header entfernt")}));
  EXPECT_EQ(slurp(dir / "n.zer"), replace(kGood, "MAILER: Dunrik\r\n", ""));

  // A name cleaned of them counts for its header: nothing is added twice.
  dir.put("r.zer", replace(kGood, "ROT: box\r\nMAILER", "R\x05OT: box\r\nMAILER"));
  // The cleaned name must be known before missing headers are added. Otherwise the message would
  // get a new ROT beside the repaired one, and the result would differ from the sound buffer.
  fix = kelm({"-r", "r.zer"});
  EXPECT_EQ(reports(fix.out), std::vector<std::string>{rep("m1@box.zer", "Steuerzeichen in Headerzeile entfernt")});
  EXPECT_EQ(slurp(dir / "r.zer"), kGood);

  // A second length line hidden that way goes.
  dir.put("s.zer", replace(kGood, "ROT: box\r\nMAILER", "ROT: box\r\nL\x01" "EN: 99\r\nMAILER"));
  // Once cleaned, the line reads LEN: 99 and competes with the true LEN: 34. The comparison with
  // the sound buffer shows that 34 survives; taking 99 would shift the start of all that follows.
  fix = kelm({"-r", "s.zer"});
  EXPECT_EQ(reports(fix.out), (std::vector<std::string>{rep("m1@box.zer", "Steuerzeichen in Headerzeile entfernt"),
                                                        rep("", "1 mehrfache LEN entfernt")}));
  EXPECT_EQ(slurp(dir / "s.zer"), kGood);
}

TEST_F(KelmTest, ShowLinesWithZ)
{
  // Longer than the line has room for. The text begins after 39 columns, and "(BET: " with 33
  // characters takes 39 more, so the line breaks off at 78 and the closing bracket is lost. The
  // tab after the colon is shown as a blank.
  const std::string longbet(60, 'x');
  dir.put("z.zer", replace(kGood, "BET: Antwort\r\n", "BET: Antwort\r\nBET:\t" + longbet + "\r\n"));
  KelmRun r = kelm({"-z", "z.zer"});
  EXPECT_EQ(reports(r.out), (std::vector<std::string>{rep("m3@example.org", "1 mehrfache BET w\x81rde(n) entfernt"),
                                                      rep("", "(BET: " + longbet.substr(0, 33))}));
}

TEST_F(KelmTest, LongMessageIdsTakeALineOfTheirOwn)
{
  // With 55 characters the id does not fit into its column of 39. It is printed alone, and the
  // text follows on the next line behind a blank column, so no part of either is cut.
  const std::string id = "ein-sehr-langer-Message-Identifier@irgendwo.example.org";
  dir.put("l.zer", replace(replace(kGood, "MID: m1@box.zer", "MID: " + id), "ROT: box\r\nMAILER", "ROT: box\nMAILER"));
  KelmRun r = kelm({"l.zer"});
  EXPECT_NE(r.out.find("\n" + id + "\n" + std::string(39, ' ') + "Zeilentrennungen w\x81rden korrigiert\n"),
            std::string::npos)
      << r.out;
}

// A single replacement in the sound buffer that only the strict mode objects to. The reports are
// in the wording of a repair, as the runs use -r; an empty list marks a value that strict mode has
// to accept.
struct Strict {
  const char* what;
  std::string from, to;       // edit of the sound buffer
  std::vector<std::string> reports;
  std::string result;         // expected in the repaired buffer ("" nothing)
};

TEST_F(KelmTest, StrictChecksWithH)
{
  // The corrections keep as much as they can. Month 13 becomes 12, the zone X+1 becomes W+1, and
  // unreadable zone minutes become 00. The date 202401011030 gets seconds 00 and the zone W+0.
  // Blanks are taken out of board names only for some net types: type 3 keeps them, while 40 is
  // treated as 0 and loses them. Phone numbers and addresses get a warning but are not rewritten.
  const std::vector<Strict> cases = {
      {"month 13", "EDA: 20240101103000W+1", "EDA: 20241301103000W+1",
       {rep("m1@box.zer", "Datum korrigiert")}, "EDA: 20241201103000W+1\r\n"},
      {"no zone", "EDA: 20240101103000W+1", "EDA: 20240101103000", {rep("m1@box.zer", "Datum korrigiert")},
       "EDA: 20240101103000W+0\r\n"},
      {"a zone of another letter", "EDA: 20240101103000W+1", "EDA: 20240101103000X+1",
       {rep("m1@box.zer", "Datum korrigiert")}, "EDA: 20240101103000W+1\r\n"},
      {"a zone with bad minutes", "EDA: 20240101103000W+1", "EDA: 20240101103000S-5:x",
       {rep("m1@box.zer", "Datum korrigiert")}, "EDA: 20240101103000S-5:00\r\n"},
      {"a short date", "EDA: 20240101103000W+1", "EDA: 202401011030",
       {rep("m1@box.zer", "Datum korrigiert")}, "EDA: 20240101103000W+0\r\n"},
      {"a sound date with a zone in minutes", "EDA: 20240101103000W+1", "EDA: 20240101103000W-5:30", {},
       "EDA: 20240101103000W-5:30\r\n"},
      {"a file name with a path", "MAILER: Dunrik", "FILE: C:\\DOS\\BRIEF.TXT",
       {rep("m1@box.zer", "Dateipfad entfernt")}, "FILE: BRIEF.TXT\r\n"},
      {"a file name that is a path", "MAILER: Dunrik", "FILE: briefe/",
       {rep("m1@box.zer", "fehlerhafter Dateiname entfernt")}, ""},
      {"a board name without its slash", "EMP: /T-NETZ/TEST", "EMP: T-NETZ/TEST",
       {rep("m2@box.zer", "Fehlerhafter Brettname korrigiert")}, "EMP: /T-NETZ/TEST\r\n"},
      {"a blank in a board name", "EMP: /T-NETZ/TEST", "EMP: /T-NETZ/MIT LEER",
       {rep("m2@box.zer", "Fehlerhafter Brettname korrigiert")}, "EMP: /T-NETZ/MITLEER\r\n"},
      {"a blank in a board name of another net", "EMP: /T-NETZ/TEST", "X-DW-NTP: 3\r\nEMP: /T-NETZ/MIT LEER", {},
       "EMP: /T-NETZ/MIT LEER\r\n"},
      {"net type 40 counts as 0", "EMP: /T-NETZ/TEST", "X-DW-NTP: 40\r\nEMP: /T-NETZ/MIT LEER",
       {rep("m2@box.zer", "Fehlerhafter Brettname korrigiert")}, "EMP: /T-NETZ/MITLEER\r\n"},
      {"sound phone numbers", "MAILER: Dunrik", "TELEFON: V+49-30-12345Q +49-40-999", {}, "TELEFON: V"},
      {"a phone number without plus", "MAILER: Dunrik", "TELEFON: +49-30-1 030-1234",
       {rep("m1@box.zer", "Warnung: TELEFON: falsches Format")}, "TELEFON: +49"},
      {"two blanks before the real name", "ABS: erna@example.org", "ABS: erna@example.org  (Erna)",
       {rep("m3@example.org", "Leerzeichen aus ABS entfernt"), rep("", "Warnung: Fehler in ABS")},
       "ABS: erna@example.org (Erna)\r\n"},
      {"a sender that is no address", "ABS: erna@example.org", "ABS: erna", {rep("m3@example.org", "Warnung: Fehler in ABS")},
       "ABS: erna\r\n"},
      {"a bad message id", "MID: m3@example.org", "MID: m3@.org", {rep("m3@.org", "Warnung: Fehler in Message-ID")},
       "MID: m3@.org\r\n"},
      {"a word for a priority", "MAILER: Dunrik", "PRIO: hoch", {rep("m1@box.zer", "PRIO korrigiert")},
       "PRIO: 0\r\n"},
      {"a copy to a board with a bad character", "MAILER: Dunrik", "KOP: /T-NETZ/\x84rger",
       {rep("m1@box.zer", "Fehlerhafter Brettname korrigiert")}, "KOP: /T-NETZ/rger\r\n"},
  };
  for (const Strict& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bad = replace(kGood, c.from, c.to);
    dir.put("h.zer", bad);
    KelmRun r = kelm({"-rh", "h.zer"});
    EXPECT_EQ(reports(r.out), c.reports);
    const std::string out = slurp(dir / "h.zer");
    // An empty result means that the line was dropped, so the edited text itself must be gone;
    // this is the case of the file name ending in a slash. Otherwise the expected line has to
    // appear somewhere in the output.
    if (c.result.empty())
      EXPECT_EQ(out.find(c.to), std::string::npos);
    else
      EXPECT_NE(out.find(c.result), std::string::npos) << out;
    // Without -h none of this is looked at.
    dir.put("h.zer", bad);
    // The damaged text was put back first, because the repair had rewritten h.zer and a check of
    // that would prove nothing.
    EXPECT_EQ(reports(kelm({"h.zer"}).out), std::vector<std::string>{});
  }
}

TEST_F(KelmTest, DefectiveMessagesDroppedWithLOrMovedToTheErrorFile)
{
  const std::string bad = replace(kGood, "BET: Ins Brett\r\n", "BET: Ins Brett\r\nBET: doppelt\r\n");
  // The recipient line is the first of each header, so these two positions are the start of m2 and
  // of m3, and the bytes between them are exactly m2 with its body.
  const std::size_t m2 = kGood.find("EMP: /T-NETZ"), m3 = kGood.find("EMP: otto");
  const std::string without = kGood.substr(0, m2) + kGood.substr(m3);
  dir.put("a.zer", bad);

  // With -l the defective message is left out instead of being repaired into the destination. m2
  // would be repairable, as only its second BET is wrong, and is dropped all the same.
  KelmRun r = kelm({"-rl", "a.zer", "out.zer"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(slurp(dir / "out.zer"), without);
  EXPECT_EQ(slurp(dir / "a.zer"), bad);

  r = kelm({"-r", "-dfehler.zer", "a.zer", "out.zer"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Fehlerdatei:  fehler.zer\n"), std::string::npos);
  EXPECT_EQ(slurp(dir / "out.zer"), without);
  EXPECT_EQ(slurp(dir / "out.BAK"), without);  // the older destination
  // The error file gets m2 in its repaired form, with the second BET gone, so it equals the part
  // cut from the sound buffer and not the damaged input.
  EXPECT_EQ(slurp(dir / "fehler.zer"), kGood.substr(m2, m3 - m2));

  // Checking only writes the error file and nothing else.
  std::remove((dir / "fehler.zer").c_str());
  r = kelm({"-dfehler.zer", "a.zer"});
  EXPECT_EQ(r.code, 1);
  // The earlier error file was deleted before this run, so this content is new. Although the run
  // only checks, the message is written in its repaired form here too.
  EXPECT_EQ(slurp(dir / "fehler.zer"), kGood.substr(m2, m3 - m2));
}

TEST_F(KelmTest, LogFileWithF)
{
  setwallclock([] { return std::time_t(1718000000); });
  // Has to be taken while the clock is fixed, like both runs below; after resetwallclock() the
  // texts would no longer match the log.
  const std::string stamp = date() + "/" + time();
  dir.put("a.zer", replace(kGood, "BET: Antwort\r\n", "BET: Antwort\r\nBET: Nochmal\r\n"));
  EXPECT_EQ(kelm({"-f", "a.zer"}).code, 1);
  EXPECT_EQ(kelm({"/f", "a.zer"}).code, 1);  // the DOS form of a switch
  resetwallclock();
  const std::string entry = stamp + ":  \x81" "berpr\x81" "fe a.zer\r\n\r\n" +
                            rep("m3@example.org", "1 mehrfache BET w\x81rde(n) entfernt") +
                            "\r\n\r\nNachrichten gesamt: 3, davon fehlerhaft: 1\r\n\r\n\r\n";
  // The second run appends to the log, so the same entry stands there twice. Unlike the console
  // output, the log ends its lines with CR LF.
  EXPECT_EQ(slurp(dir / "KELM.LOG"), entry + entry);
}

TEST_F(KelmTest, ProgressDisplay)
{
  dir.put("a.zer", replace(kGood, "BET: Antwort\r\n", "BET: Antwort\r\nBET: Nochmal\r\n"));
  KelmRun r = kelm({"a.zer"}, true);
  const std::string head = "Eingabedatei: a.zer\nAusgabedatei: -keine-\n\n";
  // Fatal on purpose: if the output were shorter than the head, the substr() below would throw.
  ASSERT_EQ(r.out.substr(0, head.size()), head);
  std::string rest = r.out.substr(head.size());
  EXPECT_TRUE(rest.starts_with("\r   0%")) << rest;
  // A report starts with CR so that it overwrites the percentage standing on the line. Before the
  // statistics the display is wiped with six blanks, enough for the five characters of "   0%".
  EXPECT_NE(rest.find("\r" + rep("m3@example.org", "1 mehrfache")), std::string::npos);
  EXPECT_NE(rest.find("\r      \r\nNachrichten gesamt:"), std::string::npos) << rest;
}

// One command line with the start of its output. Comparing only the start keeps the long help text
// and the later lines out of the table.
struct Param {
  std::vector<std::string> args;
  std::string out;  // expected start of the output
  int code;
};

TEST_F(KelmTest, SwitchesAndNames)
{
  dir.put("a.zer", kGood);
  dir.put("MPUFFER.3", kGood);
  // Code 2 means that the tool refused to run, not that a buffer is defective. Names match without
  // regard to case: mpuffer.3 finds MPUFFER.3, and A.ZER as error file is recognised as the source
  // a.zer. An MPUFFER file may be read and copied elsewhere, but not changed in place, whether by
  // -r or by naming it as its own destination.
  const std::vector<Param> cases = {
      {{}, "Syntax:    dunrik Kelm [Schalter] <Quelldatei> [Zieldatei]\n\nSchalter:  -f   Fehler in KELM.LOG", 2},
      {{"-r?", "a.zer"}, "Syntax:", 2},
      {{"-d", "BAD.ZER"}, "\aDateiname bei \"-d\"-Option fehlt!\n", 2},
      {{"-rqx", "a.zer"}, "\aunbekannter Schalter:  q\n\aunbekannter Schalter:  x\n", 2},
      {{"a.zer", "b.zer", "c.zer"}, "\rFehler: \x81" "berfl\x81ssiger Parameter: \"c.zer\"\n", 2},
      {{"-r"}, "\rFehler: keine Quelldatei angegeben\n", 2},
      {{"fehlt.zer"}, "\rFehler: Datei \"fehlt.zer\" nicht vorhanden oder nicht lesbar.\n", 2},
      {{"a.zer", "b*.zer"}, "\rFehler: ung\x81ltige Zieldatei: \"b*.zer\"\n", 2},
      {{"a.zer", "kein/verzeichnis/b.zer"}, "\rFehler: ung\x81ltige Zieldatei: \"kein/verzeichnis/b.zer\"\n", 2},
      {{"-dA.ZER", "a.zer"}, "\rFehler: ung\x81ltige Fehlerausgabedatei: \"A.ZER\"\n", 2},
      {{"-r", "mpuffer.3"}, "\rFehler: Dunwarrick-MPUFFER-Dateien d\x81rfen nicht direkt modifiziert werden!\n", 2},
      {{"mpuffer.3", "MPUFFER.3"}, "\rFehler: Dunwarrick-MPUFFER-Dateien", 2},
      {{"mpuffer.3"}, "Eingabedatei: mpuffer.3\nAusgabedatei: -keine-\n", 0},
      {{"-wzh", "mpuffer.3", "sub/out.zer"}, "Eingabedatei: mpuffer.3\nAusgabedatei: sub/out.zer\n", 0},
  };
  // Creates the directory sub for the last case. The tool does not create one for a destination,
  // as the case with kein/verzeichnis shows.
  dir.put("sub/.keep");
  for (const Param& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    KelmRun r = kelm(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
  }
  EXPECT_EQ(slurp(dir / "sub/out.zer"), kGood);
  // All the refused runs above named one of these two files or neither; both must have come
  // through unchanged.
  EXPECT_EQ(slurp(dir / "a.zer"), kGood);
  EXPECT_EQ(slurp(dir / "MPUFFER.3"), kGood);
}

TEST_F(KelmTest, NamedDestinationKeepsItsOlderContentAsBackup)
{
  const std::string bad = replace(kGood, "ROT: box\r\nMAILER", "ROT: box\nMAILER");
  dir.put("a.zer", bad);
  dir.put("b.zer", "alt");
  KelmRun r = kelm({"a.zer", "b.zer"});
  // Naming a destination is enough to get a repaired copy; -r is needed only for working in place.
  // The code still reports the defect found in the source.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Ausgabedatei: b.zer\n"), std::string::npos);
  EXPECT_EQ(slurp(dir / "a.zer"), bad);
  EXPECT_EQ(slurp(dir / "b.BAK"), "alt");
  EXPECT_EQ(kelm({"b.zer"}).code, 0);

  // The same file under another spelling repairs in place.
  r = kelm({"a.zer", "./A.ZER"});
  // "./A.ZER" and a.zer are one file, so the run becomes a repair in place with the source's own
  // spelling, and the damaged text ends up in a.BAK.
  EXPECT_NE(r.out.find("Ausgabedatei: a.zer\n"), std::string::npos);
  EXPECT_EQ(slurp(dir / "a.BAK"), bad);
  EXPECT_EQ(kelm({"a.zer"}).code, 0);
}

TEST_F(KelmTest, NoFileIsLostWhenNamesCollideOrWritingFails)
{
  const std::string bad = replace(kGood, "ROT: box\r\nMAILER", "ROT: box\nMAILER");
  // A destination that ends like the temporary file is still only the
  // destination.
  dir.put("a.zer", bad);
  EXPECT_EQ(kelm({"a.zer", "x.$$$"}).code, 1);
  EXPECT_EQ(slurp(dir / "a.zer"), bad);
  EXPECT_EQ(kelm({"x.$$$"}).code, 0);

  // The backup of the destination would be the source.
  dir.put("q.BAK", bad);
  dir.put("q.zer", "alt");
  // Replacing q.zer would first move its old content to q.BAK, which is the source. The run has to
  // stop before it writes anything, so both files are compared afterwards.
  KelmRun r = kelm({"q.BAK", "q.zer"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "\rFehler: Kann Tempor\x84rdatei \"q.zer\" nicht \x94" "ffnen.\n");
  EXPECT_EQ(slurp(dir / "q.BAK"), bad);
  EXPECT_EQ(slurp(dir / "q.zer"), "alt");

  // Repairing a backup file in place would delete it: it stays as it was.
  r = kelm({"-r", "q.BAK"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\rFehler: \"q.BAK\" konnte nicht \x81" "berschrieben werden\n"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(dir / "q.BAK"), bad);
  // The four are a.zer, x.$$$, q.BAK and q.zer.
  EXPECT_EQ(dir.entries(), 4);  // no temporary file left

  // A write error stops the run; the destination it made is removed again,
  // the source is untouched.
  r = kelm({"-f", "-d/dev/full", "a.zer", "neu.zer"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\rFehler: Platte voll\n"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "neu.zer"));
  EXPECT_EQ(slurp(dir / "a.zer"), bad);
  // The log, asked for with -f, must tell of the abort too, so it is still written after the
  // failure of the other file.
  EXPECT_NE(slurp(dir / "KELM.LOG").find("* \x9a" "berpr\x81" "fung abgebrochen: Platte voll\r\n"),
            std::string::npos);
}

// Messages as the program's own header writer puts them into a buffer.
TEST_F(KelmTest, BuffersOfTheHeaderWriterCheckClean)
{
  TMemoryStream buf;
  auto add = [&](THeader& hd, const std::string& body) {
    // The length goes into the header, so it must be set before the header is written; the body
    // follows directly behind it.
    hd.groesse = static_cast<int32_t>(body.size());
    hd.WriteZConnect(buf);
    buf.writebuffer(body.data(), static_cast<int32_t>(body.size()));
  };
  THeader pm;
  pm.empfaenger = {"erna@example.org", "otto@example.org"};
  pm.absender = "karl@box.zer";
  pm.realname = "Karl Muster";
  pm.betreff = "Gr\x81\xe1" "e";
  pm.zdatum = "20240101103000W+1";
  pm.orgdate = true;
  pm.msgid = "1@box.zer";
  pm.pfad = "box";
  pm.typ = "T";
  // A request for a receipt is in order here because this is a private mail; in a board message
  // the checker would remove it, as a case above shows.
  pm.attrib = attrReqEB;
  add(pm, "Hallo\r\n");
  THeader am;
  am.empfaenger = {"/T-NETZ/TEST"};
  am.absender = "karl@box.zer";
  am.betreff = "Brett";
  am.zdatum = "20240101103100S+2";
  am.orgdate = true;
  am.msgid = "2@box.zer";
  am.typ = "B";
  // The comment is the first 3 bytes of the 11 in the body, so it stays within it. The body starts
  // with a zero byte, which is why its length is given explicitly: 3 control bytes, 6 letters, CR
  // and LF.
  am.komlen = 3;
  add(am, std::string("\0\1\2binary\r\n", 11));
  // The limits of the format: a body of length 0 at the end of the buffer and an empty subject.
  THeader empty = pm;
  empty.msgid = "3@box.zer";
  empty.betreff.clear();
  add(empty, "");
  dir.put("w.zer", buf.data());
  // Both runs repair in place. As the first must leave the file byte for byte as it was, the
  // second starts from the same buffer.
  for (const std::string sw : {"-r", "-rh"}) {
    KelmRun r = kelm({sw, "w.zer"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("korrigiert"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir / "w.zer"), buf.data());
  }
}

TEST(MailAddress, PlainSyntax)
{
  EXPECT_TRUE(ismailaddress("karl@box.zer"));
  EXPECT_TRUE(ismailaddress("k.m-x_y@sub.example.org"));
  // Each entry breaks one rule: an empty local part, no @, a host without a dot, a second @, a
  // blank, a dot at the end, brackets, a real name behind the address, and no text at all.
  for (const char* bad : {"@box.zer", "karl", "karl@box", "karl@box@zer.de", "karl @box.zer", "karl@box.zer.",
                          "<karl@box.zer>", "karl@box.zer (Karl)", ""})
    EXPECT_FALSE(ismailaddress(bad)) << bad;
}

}  // namespace
}  // namespace dunrik
