// Text files of the editor: loading with and without soft breaks, saving
// them back, the UU block of a binary file, the settings file.
#include "editor/edfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "../platform/scratch.h"
#include "base/resets.h"
#include "chain_util.h"
#include "editor/edconfig.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "platform/fileenv.h"

namespace dunrik::editor {
namespace {

using test::Chain;
using test::texts;
using test::wrapflags;
using Lines = std::vector<std::string>;

// Gives each test a scratch directory and collects the editor's messages instead of showing them.
class EdFile : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The reset comes first so that nothing from an earlier test remains. The procedures are then
    // read, changed in one place and set again, which keeps the others as they were.
    resetall();
    edinitdefaults(true, dir / "EDITOR.CFG");
    EdProcs p;
    edgetprocs(p);
    p.msgproc = [this](const std::string& text, bool) { reported += text + ";"; };
    edsetprocs(p);
  }
  void TearDown() override { resetall(); }

  dunrik::test::Scratch dir;
  // All messages of a test in order, each followed by a semicolon. An empty string means that
  // nothing was reported.
  std::string reported;
};

// With a trailing blank this makes 41 characters, the shortest line that is joined with the next.
const std::string a40(40, 'a');

TEST_F(EdFile, LoadLinesAndSoftBreaks)
{
  // A line is joined when it is longer than 40 characters and ends in a blank; the blank goes away
  // in the join. The file's last line end leaves an empty paragraph behind it.
  const struct {
    std::string file;
    bool sbreaks;
    Lines pars;
  } cases[] = {
      {a40 + " \r\nabcd", true, {a40 + "abcd"}},
      {a40 + " \r\nabcd", false, {a40 + " ", "abcd"}},
      {a40.substr(1) + " \r\nabcd", true, {a40.substr(1) + " ", "abcd"}},  // 40 characters: never joined
      {a40 + " \r\n" + a40 + " \nx\r\n", true, {a40 + a40 + "x", ""}},    // joins go on
      {a40 + " \r\n", true, {a40 + " ", ""}},                               // nothing follows: not joined
      {a40 + " \r\n\r\nx", true, {a40, "x"}},                               // an empty line ends the paragraph
      {"a\r\n", false, {"a", ""}},
      {"a\nb\rc\r\nd", false, {"a", "b", "c", "d"}},
      {"\r\n\r\nx", false, {"", "", "x"}},
      {"a\tb\x1A", false, {"a\tb\x1A"}},  // no conversion, no end-of-file mark
  };
  for (const auto& c : cases) {
    const std::string fn = dir.put("T.TXT", c.file);
    Chain chain(loadblock(fn, c.sbreaks, 0, 74));
    EXPECT_EQ(texts(chain.p), c.pars) << c.file;
  }
  // An empty file and a missing one both give no chain, and neither counts as an error to report.
  EXPECT_EQ(loadblock(dir.put("EMPTY.TXT"), true, 1, 74), nullptr);
  EXPECT_EQ(loadblock(dir / "MISSING.TXT", true, 1, 74), nullptr);
  EXPECT_EQ(reported, "");
}

TEST_F(EdFile, LoadWrapFlags)
{
  const std::string fn = dir.put("T.TXT", "kurz\r\nlänger als zehn\r\n" + a40 + " \r\nx\r\n");
  // With mode 0 nothing wraps, with mode 2 everything does, and with mode 1 it depends on the
  // margin. The joined paragraph has 41 characters: at margin 74 it wraps because it was joined,
  // not for its length. With margin 0 just the appended empty one is left.
  const struct {
    std::uint8_t umbruch;
    Column rrand;
    std::vector<bool> flags;
  } cases[] = {
      {0, 10, {false, false, false, false}},
      {1, 10, {false, true, true, true}},  // long, or joined; the appended last one always
      {1, 74, {false, false, true, true}},
      {2, 74, {true, true, true, true}},
      {1, 0, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    Chain chain(loadblock(fn, true, c.umbruch, c.rrand));
    EXPECT_EQ(texts(chain.p).size(), 4u);
    EXPECT_EQ(wrapflags(chain.p), c.flags) << int(c.umbruch) << " " << c.rrand;
  }
}

TEST_F(EdFile, ALineLongerThanAParagraphGoesOnInTheNext)
{
  const std::string fn = dir.put("LONG.TXT", std::string(70000, 'x') + "\r\ny");
  Chain chain(loadblock(fn, false, 1, 74));
  const Lines got = texts(chain.p);
  ASSERT_EQ(got.size(), 3u);
  // The first paragraph is filled to the limit, and the rest of the line becomes a paragraph of
  // its own. The line end after it adds no empty one, so "y" is the third.
  EXPECT_EQ(got[0].size(), static_cast<std::size_t>(kParagraphBufferChars));
  EXPECT_EQ(got[1].size(), 70000u - kParagraphBufferChars);
  EXPECT_EQ(got[2], "y");
}

// Saves a whole chain, replacing the file, and returns what was written. A null end position means
// up to the end of the chain.
std::string savetext(const Lines& pars, Column rand, bool softbreak, bool forcecr, const std::string& fn,
                     bool umbruch = true)
{
  Chain chain(pars, umbruch);
  EXPECT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, fn, rand, softbreak, true, forcecr));
  return dunrik::test::slurp(fn);
}

TEST_F(EdFile, SaveTable)
{
  const std::string fn = dir / "OUT.TXT";
  // A soft break is written as the row's own blank and one more: at margin 4 "aaa bbb" gives "aaa"
  // with two blanks. Loading takes one off again. Blanks at a real paragraph end are cut, or they
  // would look like a soft break; "-- " is the exception and keeps its blank. With forcecr the
  // file ends in a line end, but an empty last paragraph does not get a second one.
  const struct {
    Lines pars;
    Column rand;
    bool soft, forcecr;
    std::string file;
  } cases[] = {
      {{"aaa bbb"}, 4, true, false, "aaa  \r\nbbb"},
      {{"aaa bbb"}, 4, false, false, "aaa bbb"},
      {{"abcd efgh ijkl", "", "-- "}, 10, true, true, "abcd efgh  \r\nijkl\r\n\r\n-- \r\n"},
      {{"--  ", "text   "}, 10, true, false, "--\r\ntext"},
      {{"a", ""}, 74, true, true, "a\r\n"},
      // An empty last paragraph adds no empty line at each save.
      {{"a", ""}, 74, false, true, "a\r\n"},
      {{"x", "y"}, 74, false, false, "x\r\ny"},
      {{"x", "y"}, 74, false, true, "x\r\ny\r\n"},
      {{"x  "}, 74, false, true, "x  \r\n"},  // without soft breaks blanks stay
  };
  for (const auto& c : cases)
    EXPECT_EQ(savetext(c.pars, c.rand, c.soft, c.forcecr, fn), c.file) << c.pars[0] << " " << c.soft;
  // An unwrapped paragraph is one line also with soft breaks.
  EXPECT_EQ(savetext({"aaa bbb"}, 4, true, false, fn, false), "aaa bbb");
}

TEST_F(EdFile, SoftBreakRoundTrip)
{
  const Lines pars = {
      "Dies ist ein langer Absatz, der am rechten Rand in mehrere Zeilen umbrochen wird, "
      "damit das Laden ihn wieder zu einem einzigen Absatz zusammenf\x81gen kann. Noch ein Satz.",
      "",
      "> zitiert: eine kurze Zeile",
      "Ein Pfad/zum Ziel und ein Binde-Strich-Wort, ein Pfad/zum Ziel und ein Binde-Strich-Wort, "
      "ein Pfad/zum Ziel und ein Binde-Strich-Wort, ein Pfad/zum Ziel und ein Binde-Strich-Wort.",
      "-- ",
      "Gru\xE1",
  };
  const std::string fn = dir / "MSG.TXT";
  const std::string file = savetext(pars, 74, true, true, fn);
  // Makes sure that soft breaks were written at all, since without them the comparison below would
  // prove little.
  EXPECT_NE(file.find("  \r\n"), std::string::npos);
  Chain back(loadblock(fn, true, 1, 74));
  // The file ends with a line end, so loading adds an empty paragraph. Saving that again must not
  // lengthen the file.
  EXPECT_EQ(texts(back.p), (Lines{pars[0], pars[1], pars[2], pars[3], pars[4], pars[5], ""}));
  // Saved again: the same file.
  EXPECT_EQ(savetext(texts(back.p), 74, true, true, fn), file);
}

TEST_F(EdFile, SaveARange)
{
  Chain chain({"abcdef", "ghi", "jklmn"});
  const std::string fn = dir / "BLOCK.TXT";
  // The start offset is included and the end offset is not: from 2 in "abcdef" to 3 in "jklmn"
  // gives "cdef", "ghi" and "jkl".
  ASSERT_TRUE(saveblock({chain.p, 2}, {chain.p->next->next, 3}, fn, 74, false, true, false));
  EXPECT_EQ(dunrik::test::slurp(fn), "cdef\r\nghi\r\njkl");
  ASSERT_TRUE(saveblock({chain.p->next, 1}, {chain.p->next, 2}, fn, 74, false, true, true));
  EXPECT_EQ(dunrik::test::slurp(fn), "h\r\n");
}

TEST_F(EdFile, OverwriteKeepsABackupAndAppendCreates)
{
  // The mode 0640 is set so that the test can see the new file take over the permissions of the
  // old one.
  const std::string fn = dir.put("TEXT.TXT", "alt\r\n", 0640);
  Chain chain({"neu"});
  ASSERT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, fn, 74, false, true, false));
  EXPECT_EQ(dunrik::test::slurp(fn), "neu");
  EXPECT_EQ(dunrik::test::slurp(dir / "TEXT.BAK"), "alt\r\n");
  EXPECT_EQ(dunrik::test::permsof(fn), 0640u);
  // With the sixth argument false the text is appended directly behind the last byte, without a
  // line end between the two.
  ASSERT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, fn, 74, false, false, true));
  EXPECT_EQ(dunrik::test::slurp(fn), "neuneu\r\n");
  const std::string fresh = dir / "NEW.TXT";
  ASSERT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, fresh, 74, false, false, false));
  EXPECT_EQ(dunrik::test::slurp(fresh), "neu");
  EXPECT_EQ(reported, "");
}

TEST_F(EdFile, AFailedSaveKeepsTheOldFileAndReports)
{
  edp ed = edinit(1, 80, 1, 25, 0, false, 0, false);
  const std::string fn = dir.put("BRIEF.TXT", "der alte Text\r\n");
  edloadfile(ed, fn, false, 1);
  // Set by hand, so that the checks below can tell whether a save cleared it.
  ed->modified = true;
  const long before = dir.entries();
  for (const auto fault : {FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::shortwrite,
                           FaultyFileEnv::Fault::ioerror}) {
    // The faulty environment holds for one round of the loop. The save after the loop therefore
    // writes normally and shows that the editor can still be used.
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    env.failwrite(1, fault);
    reported.clear();
    EXPECT_FALSE(edsave(ed));
    EXPECT_EQ(reported, "Fehler beim Speichern;");
    EXPECT_TRUE(ed->modified);
    EXPECT_EQ(dunrik::test::slurp(fn), "der alte Text\r\n");
    EXPECT_EQ(dir.entries(), before);  // no work file left behind
  }
  EXPECT_TRUE(edsave(ed));
  EXPECT_FALSE(ed->modified);
  EXPECT_EQ(dunrik::test::slurp(fn), "der alte Text\r\n");
  edexit(ed);
}

TEST_F(EdFile, OtherCharsetsAreRecodedAndCountedInCharacters)
{
  // 41 characters, 46 bytes in UTF-8: a soft break by characters.
  const std::string utf8line = "Gr\xC3\xBC\xC3\x9F" "e \xC3\xBC\xC3\xB6\xC3\xA4 " + std::string(31, 'z') + " ";
  const std::string fn = dir.put("U.TXT", utf8line + "\r\nEnde\r\n");
  Chain chain(loadblock(fn, true, 1, 74, csUTF8));
  // The literal is split before the "e", because a hex escape takes in every hex digit that
  // follows and would swallow the letter.
  const std::string cp437 = "Gr\x81\xE1" "e \x81\x94\x84 " + std::string(31, 'z');
  EXPECT_EQ(texts(chain.p), (Lines{cp437 + "Ende", ""}));
  const std::string out = dir / "U2.TXT";
  ASSERT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, out, 74, false, true, true, csISO8859_1));
  EXPECT_EQ(dunrik::test::slurp(out), "Gr\xFC\xDF" "e \xFC\xF6\xE4 " + std::string(31, 'z') + "Ende\r\n");

  // The editor writes its file back in the file's charset.
  edp ed = edinit(1, 80, 1, 25, 0, true, 0, false);
  edloadfile(ed, fn, true, 1, csUTF8);
  EXPECT_TRUE(edsave(ed));
  // The paragraph is shorter than the margin, so it comes back as one line. The blank of the
  // former soft break is gone.
  EXPECT_EQ(dunrik::test::slurp(fn), utf8line.substr(0, utf8line.size() - 1) + "Ende\r\n");
  edexit(ed);
}

TEST_F(EdFile, LoadFileSetsUpTheEditor)
{
  edp ed = edinit(1, 80, 1, 25, 0, false, 0, false);
  edloadfile(ed, dir / "MISSING.TXT", false, 1);
  // An editor needs at least one paragraph, so a missing file gives an empty one, and the name is
  // kept for a later save.
  EXPECT_EQ(texts(ed->root), Lines{""});
  EXPECT_EQ(ed->firstpar, ed->root);
  EXPECT_TRUE(ed->blockinverse);
  EXPECT_EQ(ed->edfile, dir / "MISSING.TXT");
  // The slash binds tighter than the plus, so the path is built first and then gets its two
  // blanks.
  EXPECT_EQ(ed->showfile, "  " + dir / "MISSING.TXT");
  edloadfile(ed, dir.put("A.TXT", "eins\r\nzwei"), false, 0);
  EXPECT_EQ(texts(ed->root), (Lines{"eins", "zwei"}));
  edexit(ed);
}

TEST_F(EdFile, UUBlockLayout)
{
  std::string data;
  for (int i = 0; i < 46; ++i) data += static_cast<char>(i * 7);
  Chain chain(loaduueblock(dir.put("BIN.DAT", data)));
  const Lines lines = texts(chain.p);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "begin 644 BIN.DAT");
  // 45 bytes become 60 characters, four for every three bytes, and one more character in front
  // gives the length: 32 + 45 is 'M', 32 + 1 is '!'. A length of zero is written as a backquote.
  EXPECT_EQ(lines[1].size(), 61u);
  EXPECT_EQ(lines[1][0], 'M');  // 45 bytes
  EXPECT_EQ(lines[2][0], '!');  // 1 byte
  EXPECT_EQ(lines[3], "`");
  EXPECT_EQ(lines[4], "end");
  EXPECT_EQ(lines[5], "46");
  EXPECT_EQ(loaduueblock(dir.put("EMPTY.DAT")), nullptr);
  EXPECT_EQ(loaduueblock(dir / "MISSING.DAT"), nullptr);
}

TEST_F(EdFile, UUBlockDecodesWithUudecode)
{
  ASSERT_EQ(std::system("command -v uudecode >/dev/null 2>&1"), 0) << "uudecode (sharutils) is needed";
  // The sizes lie around the 45 bytes of a full line, with one of several thousand bytes.
  for (const std::size_t size : {1u, 44u, 45u, 46u, 90u, 4099u}) {
    std::string data;
    // The sequence depends on the size alone, so a failure can be repeated. Unsigned overflow
    // wraps and is intended here.
    std::uint32_t x = static_cast<std::uint32_t>(size) * 2654435761u;
    for (std::size_t i = 0; i < size; ++i) {
      x = x * 1103515245u + 12345u;
      data += static_cast<char>(x >> 24);
    }
    Chain chain(loaduueblock(dir.put("DATA.BIN", data)));
    // The block as the editor saves it into a message.
    const std::string msg = dir / "MSG.TXT";
    ASSERT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, msg, 74, true, true, true));
    const std::string out = dir / "decoded.bin";
    // Removes the result of the round before, so that an old file cannot pass for a new one.
    std::remove(out.c_str());
    const std::string cmd = "uudecode -o '" + out + "' '" + msg + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << size;
    EXPECT_EQ(dunrik::test::slurp(out), data) << size;
  }
}

TEST_F(EdFile, SettingsFile)
{
  const struct {
    std::string line;
    std::uint16_t margin;
  } margins[] = {
      {"RechterRand=60", 60}, {"RECHTERRAND=77", 77}, {"rechterrand=65", 65},
      // Outside what the settings offer: 0 would never wrap forward, above
      // 255 it is no byte.
      {"RechterRand=0", 74},  {"RechterRand=59", 74}, {"RechterRand=78", 74}, {"RechterRand=300", 74},
      {"RechterRand=65536", 74}, {"RechterRand=-5", 74}, {"RechterRand=abc", 74}, {"RechterRand=", 74},
  };
  for (const auto& m : margins) {
    EdConfig c;
    // Starts from a value other than the default, which shows that a refused margin gives 74 and
    // does not leave the old one.
    c.rechter_rand = 70;
    readedconfig(dir.put("E.CFG", m.line + "\r\n"), c);
    EXPECT_EQ(c.rechter_rand, m.margin) << m.line;
  }
  EdConfig c;
  // "no" is not the N that switches an option off, so persistent blocks stay on. An empty value
  // gives a blank as mark, and unknown keys and lines without a value are passed over.
  readedconfig(dir.put("E.CFG", "AUTOINDENT=N\r\nPersistentBlocks=no\r\nabsatzende=\r\nunbekannt=1\r\nkein Wert\r\n"), c);
  EXPECT_FALSE(c.autoindent);
  EXPECT_TRUE(c.persistentblocks);
  EXPECT_EQ(c.absatzendezeichen, ' ');
  EXPECT_EQ(c.rechter_rand, 74);

  c.rechter_rand = 66;
  c.absatzendezeichen = '#';
  c.quotereflow = false;
  ASSERT_TRUE(writeedconfig(dir / "W.CFG", c));
  EXPECT_EQ(dunrik::test::slurp(dir / "W.CFG"),
            "RechterRand=66\r\nAbsatzEnde=#\r\nAutoIndent=N\r\nPersistentBlocks=J\r\nQuoteReflow=N\r\n");
  EdConfig back;
  readedconfig(dir / "W.CFG", back);
  EXPECT_EQ(back.rechter_rand, 66);
  EXPECT_EQ(back.absatzendezeichen, '#');
  EXPECT_FALSE(back.autoindent);
  EXPECT_FALSE(back.quotereflow);
}

TEST_F(EdFile, AMarginOfZeroInTheSettingsStillWraps)
{
  dir.put("Z.CFG", "RechterRand=0\r\n");
  edinitdefaults(true, dir / "Z.CFG");
  edp ed = edinit(1, 80, 1, 25, 0, false, 0, false);
  EXPECT_EQ(ed->rrand, 74);
  edloadfile(ed, dir.put("L.TXT", std::string(200, 'w')), false, 2);
  // A word without blanks is cut at the margin: 74 + 74 + 52 characters make three rows.
  EXPECT_EQ(alines(*ed->root, ed->rrand), 3);
  edexit(ed);
}

}  // namespace
}  // namespace dunrik::editor

namespace dunrik::editor {
namespace {

// Trimming may put a new, smaller paragraph in the place of the old one. Every pointer to the old
// one, in root, firstpar and the block, must then be moved to the new one.
TEST_F(EdFile, SavingWithSoftBreaksTrimsTheEditorsParagraphs)
{
  edp ed = edinit(1, 80, 1, 25, 0, true, 0, false);
  const std::string fn = dir.put("SIG.TXT", "abc" + std::string(30, ' ') + "\r\n-- \r\nx");
  edloadfile(ed, fn, false, 1);
  ASSERT_EQ(ed->root->msize, 48);
  // Offset 33 is the end of the untrimmed line. After the save it lies past the text and has to be
  // brought back to 3.
  ed->block[2] = {{ed->root, 33}, kInWindow};
  ASSERT_TRUE(edsave(ed));
  EXPECT_EQ(dunrik::test::slurp(fn), "abc\r\n-- \r\nx\r\n");
  EXPECT_EQ(test::texts(ed->root), (Lines{"abc", "-- ", "x"}));
  EXPECT_EQ(ed->root->msize, 16);  // replaced: far below its capacity
  EXPECT_EQ(ed->firstpar, ed->root);
  EXPECT_EQ(ed->block[2].pos.absatz, ed->root);
  EXPECT_EQ(ed->block[2].pos.offset, 3);
  EXPECT_FALSE(ed->modified);
  edexit(ed);
}

}  // namespace
}  // namespace dunrik::editor

namespace dunrik::editor {
namespace {

// Putting a new file in the link's own place would turn the link into a plain file and leave the
// target unchanged.
TEST_F(EdFile, AFileBehindALinkIsReplacedWhereItLies)
{
  const std::string real = dir.put("sig/REAL.TXT", "alt\r\n");
  const std::string link = dir / "SIG.TXT";
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  Chain chain({"neu"});
  ASSERT_TRUE(saveblock({chain.p, 0}, {nullptr, INT_MAX}, link, 74, false, true, false));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the target.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dunrik::test::slurp(real), "neu");
}

}  // namespace
}  // namespace dunrik::editor
