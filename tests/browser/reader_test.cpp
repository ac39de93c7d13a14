// Reading a message on the fixture base: what the lister shows (plain,
// ROT13 checked against tr, hex dump), the lister's keys (writing to a
// file and the clipboard, the quote file of marked lines, the answer
// keys), a long message shown before it is whole and its whole text at
// its end, in the quote and in the reply, the exit codes of a scripted
// external lister, the read marks of crosspost copies, external viewers
// run by a recording script, and the file names taken from subjects.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "../app/viewerkeysfake.h"
#include "main/install.h"
#include "app/archive.h"
#include "app/listfile.h"
#include "base/clip.h"
#include "app/extprog.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "msgbase/store.h"
#include "browser/reader.h"
#include "commands_fixture.h"
#include "msgbase/extract.h"
#include "platform/path.h"
#include "ui/lister.h"
#include "ui/menu.h"
#include "ui/maske.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

namespace fs = std::filesystem;

// Returns the file's bytes unchanged, line ends included. A file that can't be opened gives an
// empty string, not an error, so a log that a script never wrote compares equal to "".
std::string slurp(const std::string& fn)
{
  std::ifstream f(fn, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Cuts at each LF and drops one CR before it, so texts with CRLF and with LF compare equal. Empty
// lines inside are kept, but a final line end adds no element: "a\r\n\r\nb\r\n" gives "a", "",
// "b".
std::vector<std::string> splitlines(const std::string& s)
{
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(s);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Runs a real command on text and returns what it prints.
std::string run(const std::string& cmd, const std::string& input, const std::string& dir)
{
  const std::string in = dir + "/cmd.in";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file. The command started below therefore finds the whole input on disk.
  std::ofstream(in, std::ios::binary) << input;
  std::string out;
  FILE* p = popen((cmd + " < '" + in + "'").c_str(), "r");
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// Whether want stands in lines as one block, in order.
bool containsblock(const std::vector<std::string>& lines, const std::vector<std::string>& want)
{
  if (want.empty()) return true;
  // Adding want.size() on the left avoids an unsigned underflow when want is longer than lines:
  // with 3 wanted and 2 present, 0 + 3 <= 2 fails at once and the answer is false.
  for (std::size_t i = 0; i + want.size() <= lines.size(); ++i)
    if (std::equal(want.begin(), want.end(), lines.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

// Upper case, lower case and digits are mixed so that ROT13 has both alphabets to turn and
// something to leave alone. Several tests depend on details here: there are ten lines, and "line
// three" and "line six" are neither adjacent nor last.
const std::string kBody =
    "Hello World, abc XYZ 123\r\n"
    "The Quick Brown Fox jumps over the lazy dog.\r\n"
    "line three\r\n"
    "line four: nOpQ\r\n"
    "line five\r\n"
    "line six\r\n"
    "line seven\r\n"
    "line eight\r\n"
    "line nine\r\n"
    "line ten\r\n";

// Fixture that drives the browser by key scripts and records what came of it: each text the lister
// showed, each answer key, and the quote file as it was at that moment. Tests replace single
// routines through fakeroutines() and change globals, so SetUp keeps the old paths and TearDown
// puts them back before the base fixture cleans up.
class Reader : public Commands {
 protected:
  void SetUp() override
  {
    Commands::SetUp();
    cwd = fs::current_path();
    masksetwrapmode(endonlast);  // as the start-up sets up every form
    installreader();
    // Ends in a slash because the tests append bare file names to it. Both extractpath and
    // filepath are set to this directory below, so saved and received files meet in one place.
    files = dir + "/FILES/";
    fs::create_directories(files);
    savedextract = extractpath;
    savedfile = filepath;
    extractpath = filepath = files;
    listfixedhead = false;
    // Put in force after the fixture's reset.
    program.emplace();  // the program's viewer keys under the recording ones
    viewer.emplace();
    // Stands in front of listext for the keys of the lister. The first key of a showing triggers
    // the recording before that key acts, so the entry in displays is the text as it was opened.
    // onfirstkey runs after the snapshot, and the marks it sets are in place when the key is
    // handled.
    viewer->keys = [this](TLister& l, taste& t) {
      if (newdisplay) {
        displays.push_back(listerlines(l));
        newdisplay = false;
        if (onfirstkey) onfirstkey(l);
      }
      listext(l, t);
      // The key is tested after listext has had it by reference, so a key that listext turns into
      // Esc also ends the showing. The next call then records a new display.
      if (t == keyesc) newdisplay = true;
    };
    // Stands in for writing an answer. The quote file is read here, during the call, because it is
    // gone once the lister is back; "-" stands for no quote file, which keeps that apart from an
    // empty one.
    fakeroutines().brief_senden_ = [this](View&, const taste& key, const TMimePart&) {
      answers.push_back(key);
      quotes.push_back(listquotemsg.empty() ? "-" : slurp(dospath(listquotemsg)));
    };
  }
  void TearDown() override
  {
    extractpath = savedextract;
    filepath = savedfile;
    // A test that sets an external lister may leave early through a failed ASSERT; clearing it
    // here keeps the setting from reaching the next test.
    varlister.clear();
    fs::current_path(cwd);
    Commands::TearDown();
  }

  // Replaces the stored text of the message: its subject and body.
  void settext(const std::string& betreff, const std::string& subject, const std::string& body,
               const std::string& extra = "")
  {
    // The message is found by its present subject, so a caller that changes the subject must pass
    // the new one the next time. The record stays current for the field writes at the end. A
    // failed ASSERT in here leaves only settext, and the calling test goes on.
    dbgo(mbase, FixtureBase::msgrec(betreff));
    const std::string raw = dir + "/raw.msg";
    ASSERT_TRUE(xread(raw, false));
    std::string head = slurp(raw);
    // Cuts the header after the line end of its last line. In "A: 1\r\nB: 2\r\n\r\ntext" the
    // search stops at the CR after "2", and the + 2 takes in that CRLF but not the empty line,
    // which is added again with the new body.
    head = head.substr(0, head.find("\r\n\r\n") + 2);
    std::string out;
    for (const std::string& l : splitlines(head)) {
      // The length and the lines an earlier call added go.
      if (l.rfind("LEN:", 0) == 0 || l.rfind("ANTWORT-AN:", 0) == 0 || l.rfind("WAB:", 0) == 0 ||
          l.rfind("OEM:", 0) == 0)
        continue;
      out += (l.rfind("BET:", 0) == 0 ? "BET: " + subject : l) + "\r\n";
    }
    // extra must bring its own CRLF after each line, since LEN follows directly. The length counts
    // the bytes of the body with its CRs: "x\r\n" is written as LEN: 3.
    out += extra + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::ofstream(raw, std::ios::binary | std::ios::trunc) << out;
    ASSERT_TRUE(xwrite(raw));
    // The database record repeats subject and size, so both are brought in line with the stored
    // text. Later lookups by msgrec depend on the new subject standing here.
    dbwritenstr(mbase, mb_betreff, subject);
    dbwritenint(mbase, mb_groesse, static_cast<int32_t>(body.size()));
    dbflush(mbase);
  }

  // The keys from the board list to the messages of board name.
  std::string board(const std::string& name)
  {
    // Opens the board list once just to read it from the screen, then counts the steps down to the
    // line that contains name. A board on the third line gives "<Home><Down><Down><Enter>". The
    // search covers only the lines on the screen, and the first match wins, so name must be
    // distinctive.
    play(kViewBoards, "<Home>");
    std::string keys = "<Home>";
    for (int n = 1; n <= bs.actgl; ++n) {
      if (line(n).find(name) != std::string::npos) {
        again();
        displays.clear();
        return keys + "<Enter>";
      }
      keys += "<Down>";
    }
    // Not fatal: the caller gets the keys without the closing Enter and goes on, with the failure
    // already recorded.
    ADD_FAILURE() << "no board " << name;
    return keys;
  }

  // To be called before each scripted run, so that a case sees only its own records. It also
  // clears onfirstkey, so a test has to set that hook after this call, not before. newdisplay is
  // set by hand because the run before may have ended by something other than Esc.
  void fresh()
  {
    again();
    displays.clear();
    answers.clear();
    quotes.clear();
    newdisplay = true;
    onfirstkey = nullptr;
  }

  std::string files, savedextract, savedfile, cwd;
  // True while the next key belongs to a text not yet recorded; the key hook clears it on
  // recording and sets it again after Esc.
  bool newdisplay = true;
  // Declared before viewer and therefore destroyed after it: members go in reverse order, so the
  // recording keys end before the ones they were put over.
  std::optional<ScopedAppAnswers> program;
  std::optional<test::FakeViewerKeys> viewer;
  // One entry per showing in the lister, each holding all lines of the text and not just the
  // visible ones.
  std::vector<std::vector<std::string>> displays;
  std::vector<taste> answers;
  // Runs in step with answers: entry n is the content of the quote file at answer n, or "-" if
  // there was none.
  std::vector<std::string> quotes;
  std::function<void(TLister&)> onfirstkey;
};

TEST_F(Reader, PlainAndRot13ShowTheBodyAsCatAndTrDo)
{
  settext("Done", "Done", kBody);
  const std::string keys = board("/NET/READ");
  struct Case {
    const char* key;
    const char* command;
  };
  // The expected text comes from real commands and not from a table, so the lister's ROT13 is
  // checked against an independent one. <x12> is the control code 18, Ctrl-R.
  const Case cases[] = {{"<Enter>", "cat"}, {"<x12>", "tr 'A-Za-z' 'N-ZA-Mn-za-m'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fresh();
    EXPECT_FALSE(play(kViewBoards, keys + c.key + "<Esc>"));
    ASSERT_EQ(displays.size(), 1u);
    const std::vector<std::string> want = splitlines(run(c.command, kBody, dir));
    // Shows that the command really ran. Without output want would be empty, and containsblock
    // accepts an empty block anywhere.
    ASSERT_EQ(want.size(), 10u);
    EXPECT_TRUE(containsblock(displays[0], want)) << displays[0].front();
  }
  // ROT13 is not the plain text.
  EXPECT_NE(splitlines(run("tr 'A-Za-z' 'N-ZA-Mn-za-m'", kBody, dir))[0], "Hello World, abc XYZ 123");
}

TEST_F(Reader, HexViewDumpsTheStoredMessage)
{
  settext("Done", "Done", kBody);
  dbgo(mbase, FixtureBase::msgrec("Done"));
  const std::string rawfn = dir + "/raw2.msg";
  // The stored message is read back with its header, since the dump covers header and body. Its
  // bytes are what the expected rows are built from.
  ASSERT_TRUE(xread(rawfn, false));
  const std::string raw = slurp(rawfn);
  const std::string keys = board("/NET/READ");
  fresh();
  EXPECT_FALSE(play(kViewBoards, keys + "<x08><Esc>"));
  ASSERT_EQ(displays.size(), 1u);
  const auto* data = reinterpret_cast<const unsigned char*>(raw.data());
  // Offset of the last dump row. For 100 bytes it is 99 / 16 * 16 = 96, leaving 4 bytes; for 96
  // bytes it is 80, a full row of 16. Without the - 1 the second case would ask for an empty row
  // at 96.
  const std::size_t last = (raw.size() - 1) / 16 * 16;
  // Two neighbouring rows are looked for as one block, which checks the order and the row width of
  // 16 as well as the content. The last row is searched on its own.
  std::vector<std::string> want = {hexdumpline(0, data, 16), hexdumpline(16, data + 16, 16)};
  EXPECT_TRUE(containsblock(displays[0], want));
  EXPECT_TRUE(containsblock(displays[0], {hexdumpline(static_cast<int64_t>(last), data + last, raw.size() - last)}));
}

TEST_F(Reader, QuoteFileHoldsTheMarkedLinesWithGapMarks)
{
  struct Case {
    std::vector<int> marked;  // 1-based
    bool zconnect;
    std::vector<std::string> want;
  };
  // The two header forms the quote file may start with: two lines when zconnect is set, eight
  // empty lines otherwise. The marked lines follow directly after either.
  const std::vector<std::string> zhead = {"Dummy: Dumm-die-dumm...", ""};
  const std::vector<std::string> ehead(8, "");
  const Case cases[] = {
      {{2, 3, 7}, true, {"l2", "l3", "\x03", "l7", "\x03"}},
      {{2, 3, 7}, false, {"l2", "l3", "\x03", "l7", "\x03"}},
      {{10}, true, {"l10"}},
      {{1, 10}, true, {"l1", "\x03", "l10"}},
      {{1, 2}, true, {"l1", "l2", "\x03"}},
  };
  for (const Case& c : cases) {
    TLister l;
    for (int i = 1; i <= 10; ++i) l.addline("l" + std::to_string(i));
    for (int m : c.marked) l.setmarked(m - 1, true);
    writequotefile(l, c.zconnect, 1000);
    ASSERT_FALSE(listquotemsg.empty());
    std::vector<std::string> want = c.zconnect ? zhead : ehead;
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(splitlines(slurp(dospath(listquotemsg))), want);
    // The file is erased and its name cleared by hand because no lister does it here. With the old
    // name left standing, the check for a new quote file would pass in the next case even if none
    // was written.
    _era(listquotemsg);
    listquotemsg.clear();
  }
}

TEST_F(Reader, AnswerKeysEndTheListerAndQuoteMarkedLinesOnlyWithCtrl)
{
  settext("Done", "Done", kBody);
  const std::string keys = board("/NET/READ");
  struct Case {
    const char* key;
    bool mark;
    char want;
    bool quotefile;
  };
  // The control codes are Ctrl-B, Ctrl-P and Ctrl-Q. Marked lines with a plain letter, and Ctrl-B
  // without marks, both have to go without a quote file: it takes the Ctrl key and marked lines
  // together.
  const Case cases[] = {
      {"b", true, 'b', false},     {"p", true, 'p', false},      {"<x02>", true, '\x02', true},
      {"<x10>", true, '\x10', true}, {"<x11>", true, '\x11', true}, {"<x02>", false, '\x02', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fresh();
    if (c.mark)
      onfirstkey = [](TLister& l) {
        // rfind with position 0 tests for a prefix. The two lines marked lie apart and have
        // unmarked lines after them, so each forms its own run and is closed by its own gap mark.
        for (int32_t i = 0; i < l.flines.count(); ++i)
          if (std::string(l.flines[i]).rfind("line three", 0) == 0 || std::string(l.flines[i]).rfind("line six", 0) == 0)
            l.setmarked(i, true);
      };
    EXPECT_FALSE(play(kViewBoards, keys + "<Enter>" + c.key + "<Esc>"));
    ASSERT_EQ(answers.size(), 1u);
    // taste is compared as a string, and want is a single character, so it is built as one
    // repetition of that character.
    EXPECT_EQ(answers[0], taste(1, c.want));
    if (c.quotefile)
      EXPECT_EQ(splitlines(quotes[0]).size(), 2u + 4u) << quotes[0];  // header, two lines, two gap marks
    else
      EXPECT_EQ(quotes[0], "-");
    // After the answer the message is shown again; the quote file is gone.
    EXPECT_EQ(displays.size(), 2u);
    EXPECT_TRUE(listquotemsg.empty());
  }
}

// A body of n numbered lines and a last one that says so.
std::string longbody(int n)
{
  std::string b;
  // Adding 1000000 and cutting the leading 1 pads the number to six digits: 42 becomes 1000042 and
  // then "000042". Each numbered line is therefore 35 bytes long with its CRLF, and 40000 of them
  // plus the last line make 1400015 bytes.
  for (int i = 1; i <= n; ++i) b += "z" + std::to_string(1000000 + i).substr(1) + " eine Zeile mit etwas Text\r\n";
  return b + "THE-LAST-LINE\r\n";
}

// The size of the largest temporary file, the reader's extraction.
std::uintmax_t largesttemp()
{
  std::uintmax_t most = 0;
  for (const std::string& d : {temppath, ownpath, basetemppath()}) {
    // With an error code the iterator over a missing or unreadable directory is simply empty
    // instead of throwing. If no .tmp file is found anywhere the result is 0.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dospath(d.empty() ? "." : d), ec))
      if (e.is_regular_file() && e.path().extension() == ".tmp") most = std::max(most, e.file_size());
  }
  return most;
}

// The lines from the body's first one on.
std::vector<std::string> frombody(const std::vector<std::string>& lines)
{
  // The lister shows header lines before the body, and they are skipped here by looking for the
  // first numbered line. If that isn't there the result is empty, which fails a comparison with
  // the body.
  auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("z000001 ", 0) == 0; });
  return {it, lines.end()};
}

// The numbers of the body lines a screen shows, top to bottom.
std::vector<int> shownlines(const std::string& screen)
{
  // Takes the six digits after the z, so "z000123 eine " gives 123. The closing THE-LAST-LINE
  // carries no number and is not counted, which callers have to allow for. The expression is
  // static because it is compiled once and used for each screen.
  static const std::regex numbered("z([0-9]{6}) eine ");
  std::vector<int> v;
  std::istringstream in(screen);
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_search(l, m, numbered)) v.push_back(std::stoi(m[1].str()));
  return v;
}

TEST_F(Reader, ALongMessageShowsBeforeItIsWholeAndEndReachesItsLastLine)
{
  // About 1.4 million bytes, large enough that the first screen can be seen while less than half
  // of the text has been extracted.
  const std::string body = longbody(40000);
  settext("Done", "Done", body);
  const std::string keys = board("/NET/READ");
  // State of the lister at the moment a key arrives, before the key acts. The text is left empty
  // while the message is incomplete, because reading it would itself load what the test wants to
  // see missing.
  struct Seen {
    bool complete;
    std::int32_t lines;
    std::uintmax_t extracted;
    std::string screen;
    std::vector<std::string> text;
  };
  std::vector<Seen> seen;
  // Replaces the fixture's own hook, so displays stays empty in this test and everything is
  // checked through seen.
  viewer->keys = [&seen](TLister& l, taste& t) {
    // The walk would load the rest: taken only once the text is whole.
    Seen s{l.complete(), l.flines.count(), largesttemp(), "", {}};
    if (s.complete) s.text = listerlines(l);
    for (int y = 1; y <= screenlines; ++y) s.screen += row(y) + "\n";
    // Recorded before listext gets the key. Entry n therefore shows the effect of key n - 1, and
    // entry 0 the lister as it opened.
    seen.push_back(std::move(s));
    listext(l, t);
  };
  // The lister's keys are waiting when it opens, as a user's typed ahead
  // would (the script hands out keys only when the program waits): End,
  // then up through the end's lines and past the first pieces of them,
  // then Ctrl-E, a key that needs the whole text.
  constexpr int kPgUps = 100;
  std::string typed = "<Down><End><Up>";
  for (int i = 0; i < kPgUps; ++i) typed += "<PgUp>";
  typed += "<x05><Esc>";
  // Puts the keys into the buffer just before the reading starts and then hands on to read_msg, so
  // they are already waiting when the lister opens.
  fakeroutines().read_msg_ = [typed](View& v) {
    for (const taste& k : browserkeys(typed)) pushkey(k);
    read_msg(v);
  };
  const bool wasutf8 = enable_utf8;
  // In UTF-8 and in code page 437.
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    enable_utf8 = utf8;
    fresh();
    seen.clear();
    EXPECT_FALSE(play(kViewBoards, keys + "<Enter>"));
    // Each record holds the screen the key before it left.
    ASSERT_EQ(seen.size(), 5u + kPgUps);
    // The first screen, while the rest is still being extracted: the
    // text so far in the lister, the line count not yet known.
    EXPECT_FALSE(seen[0].complete);
    EXPECT_NE(seen[0].screen.find("z000002 eine Zeile"), std::string::npos) << seen[0].screen;
    // Half of the body is 700007 bytes. A larger temporary file would mean that the first screen
    // had waited for most of the extraction.
    EXPECT_LT(seen[0].extracted, body.size() / 2);
    EXPECT_LT(seen[0].lines, 20000);
    EXPECT_NE(seen[0].screen.find("     ?"), std::string::npos) << seen[0].screen;
    // End: the true last lines, before the text is extracted or loaded,
    // their numbers not yet known.
    const Seen& end = seen[2];
    EXPECT_FALSE(end.complete);
    EXPECT_LT(end.extracted, body.size() / 2);
    EXPECT_LT(end.lines, 20000);
    EXPECT_NE(end.screen.find("THE-LAST-LINE"), std::string::npos) << end.screen;
    const std::vector<int> last = shownlines(end.screen);
    ASSERT_GT(last.size(), 10u) << end.screen;
    EXPECT_EQ(last.back(), 40000) << end.screen;
    // Lines of text on a full screen: the numbered ones and the unnumbered last line.
    const int page = static_cast<int>(last.size()) + 1;  // with the last line
    // Up and PgUp show the lines before, one and a page at a time.
    for (int k = 0; k <= kPgUps; ++k) {
      const Seen& s = seen[3 + k];
      SCOPED_TRACE(k);
      const std::vector<int> shown = shownlines(s.screen);
      ASSERT_EQ(static_cast<int>(shown.size()), page) << s.screen;
      // Up moves the top by one line and each PgUp by a whole page. With a page of 20, End starts
      // at 39982, Up at 39981 and the first PgUp at 39961. The last line is off the screen from Up
      // on, so all lines of the page carry numbers.
      EXPECT_EQ(shown.front(), last.front() - 1 - k * page) << s.screen;
      // Consecutive numbers show that no line is lost or doubled where separately loaded pieces of
      // the text meet.
      for (std::size_t i = 1; i < shown.size(); ++i) ASSERT_EQ(shown[i], shown[i - 1] + 1) << s.screen;
    }
    // Ctrl-E takes the whole text: the page stays, with its line numbers.
    const Seen& whole = seen[4 + kPgUps];
    EXPECT_TRUE(whole.complete);
    // The extracted file is larger than the body because the header lines stand in it too.
    EXPECT_GT(whole.extracted, body.size());
    EXPECT_EQ(frombody(whole.text), splitlines(body));
    const std::vector<int> shown = shownlines(whole.screen);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), last.front() - 1 - kPgUps * page) << whole.screen;
    // Finds the top line of the screen in the whole text. Its index counts the header lines shown
    // before the body, as the position in the status line does.
    const auto at = std::find_if(whole.text.begin(), whole.text.end(), [&](const std::string& l) {
      return l.rfind("z" + std::to_string(1000000 + shown.front()).substr(1) + " ", 0) == 0;
    });
    char status[32];
    // The status shows the position of the top line, counted from 1, in five columns and the
    // number of lines in six. Before the text was whole a question mark stood in place of the
    // count.
    std::snprintf(status, sizeof status, "%5d%6d", static_cast<int>(at - whole.text.begin()) + 1, whole.lines);
    EXPECT_NE(whole.screen.find(status), std::string::npos) << status << "\n" << whole.screen;
  }
  enable_utf8 = wasutf8;
}

TEST_F(Reader, AnswersToALongMessageQuoteItsWholeText)
{
  const std::string body = longbody(40000);
  settext("Done", "Done", body);
  const std::string keys = board("/NET/READ");
  std::string quoted;
  // Takes the place of the fixture's hook but keeps its records, since the checks below still use
  // answers and quotes. The extraction for the reply is made inside the call, while the message
  // answered is the current one.
  fakeroutines().brief_senden_ = [this, &quoted](View&, const taste& key, const TMimePart&) {
    answers.push_back(key);
    quotes.push_back(listquotemsg.empty() ? "-" : slurp(dospath(listquotemsg)));
    // The reply quotes the stored message.
    const std::string q = dir + "/quote.txt";
    extract_msg(xmQuote, "", q, false, xdNone);
    quoted = slurp(q);
  };
  struct Case {
    const char* keys;
    bool marked;  // all lines marked: the quote file holds them
  };
  // Ctrl-A marks all lines, then Ctrl-Q answers with the quote file. With everything marked there
  // are no gaps, so the file must equal the body from its first line to its last, with no \x03
  // between or after.
  const Case cases[] = {{"b", false}, {"<x01><x11>", true}};
  const std::vector<std::string> want = splitlines(body);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    quoted.clear();
    EXPECT_FALSE(play(kViewBoards, keys + "<Enter>" + c.keys + "<Esc>"));
    ASSERT_EQ(answers.size(), 1u);
    if (c.marked) {
      EXPECT_EQ(frombody(splitlines(quotes[0])), want);
    } else {
      EXPECT_EQ(quotes[0], "-");
    }
    const std::vector<std::string> q = splitlines(quoted);
    // Looks for the words anywhere in the line, because a quote may put something before the
    // original text or wrap around it.
    const auto lines = std::count_if(q.begin(), q.end(), [](const std::string& l) {
      return l.find("eine Zeile mit etwas Text") != std::string::npos;
    });
    EXPECT_EQ(lines, 40000);
    ASSERT_FALSE(q.empty());
    // Searches from the end for the last line that isn't empty, as empty lines may follow the
    // quoted text.
    auto last = std::find_if(q.rbegin(), q.rend(), [](const std::string& l) { return !l.empty(); });
    ASSERT_NE(last, q.rend());
    EXPECT_NE(last->find("THE-LAST-LINE"), std::string::npos) << *last;
  }
}

TEST_F(Reader, WriteKeyPutsTheTextIntoAFileOrTheClipboard)
{
  settext("Done", "Done", kBody);
  const std::string keys = board("/NET/READ");
  struct Case {
    const char* name;
    bool marked;
    bool clip;
  };
  const Case cases[] = {{"ALL.TXT", false, false}, {"PART.TXT", true, false}, {"Clipboard", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // A clipboard left by an earlier case or run would otherwise be read as this one's result.
    fs::remove(dospath(clipfilename()));
    if (c.marked)
      onfirstkey = [](TLister& l) {
        // Indexes count from 0, so these are the third and fifth lines shown, the ones want picks
        // from displays below. Unlike the quote file, the written file has neither a header nor
        // gap marks.
        l.setmarked(2, true);
        l.setmarked(4, true);
      };
    std::vector<std::string> shown;
    EXPECT_FALSE(play(kViewBoards, keys + "<Enter>W" + c.name + "<Enter><Esc>"));
    ASSERT_EQ(displays.size(), 1u);
    std::vector<std::string> want = displays[0];
    if (c.marked) want = {displays[0][2], displays[0][4]};
    // The name typed decides the target: "Clipboard" goes to the clipboard file, any other to a
    // file in the directory set as extractpath.
    const std::string got = c.clip ? slurp(dospath(clipfilename())) : slurp(dospath(files + c.name));
    EXPECT_EQ(splitlines(got), want);
  }
  // Only the clipboard: no file of that name is left.
  EXPECT_FALSE(fs::exists(files + "Clipboard"));
}

TEST_F(Reader, ListerKeysOfAMessage)
{
  const std::string keys = board("/NET/READ");
  std::vector<int> moves;
  // Returning false means that no related message was found. The reader then stays on the same
  // message and shows it again, which is why the move keys expect two displays.
  fakeroutines().bezseek_ = [&moves](int move) {
    moves.push_back(move);
    return false;
  };
  struct Case {
    const char* key;
    int displays;     // 2: the message is shown again
    int halteflags;   // of the message afterwards
    const char* call; // a command of the table that ran ("" none)
    int move;         // a reply-chain move asked for (0 none)
  };
  // "x" is the counterpart to the others: it has no effect, and the message is shown once. The row
  // for "0" asks only for the second display, because a move of 0 and no move at all look the same
  // in the comparison below.
  const Case cases[] = {
      {"H", 1, 1, "", 0},          {"<Ins>", 1, 1, "", 0},      {"L", 1, 2, "", 0},
      {"<Del>", 1, 2, "", 0},      {"<x0c>", 1, 2, "", 0},      {"<x17>", 2, 0, "", 0},
      {"V", 2, 0, "wiedervorlage", 0}, {"O", 2, 0, "showheader", 0}, {"I", 1, 0, "msg_info", 0},
      {"<Left>", 2, 0, "", 2},     {"<Right>", 2, 0, "", 3},    {"-", 2, 0, "", -1},
      {"+", 2, 0, "", 1},          {"0", 2, 0, "", 0},          {"x", 1, 0, "", 0},
  };
  const bool wrap = listwrap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fresh();
    moves.clear();
    // Each case starts without flags; a value left by the case before would make a key that does
    // nothing look as if it had worked.
    FixtureBase::setmsgfield("Done", mb_halteflags, 0);
    EXPECT_FALSE(play(kViewBoards, keys + "<Enter>" + c.key + "<Esc><Esc>"));
    EXPECT_EQ(static_cast<int>(displays.size()), c.displays);
    dbgo(mbase, FixtureBase::msgrec("Done"));
    EXPECT_EQ(dbreadintn(mbase, mb_halteflags), c.halteflags);
    if (*c.call) { EXPECT_TRUE(called(c.call)); }
    EXPECT_EQ(moves.empty() ? 0 : moves[0], c.move);
  }
  // Only one row is Ctrl-W, so after all cases the switch must stand opposite to its start. A
  // second row that turned it would cancel the first and fail here.
  EXPECT_NE(listwrap, wrap);  // Ctrl-W switched the wrapping
  listwrap = wrap;
}

TEST_F(Reader, FoundMessagesOverTheListerRestTheMenusThatLeaveIt)
{
  const std::string keys = board("/NET/READ");
  // Stands in for the search: it marks the current message and reports a find, so a list of found
  // messages opens over the lister without a real search.
  fakeroutines().suche_ = [](const std::string&, const std::string&, const std::string&) {
    msgaddmark();
    return true;
  };
  std::vector<std::pair<uint16_t, uint16_t>> during;
  // The menu switches are copied at the moment the command runs, while the list still lies over
  // the lister. Afterwards they have been set back and could no longer be seen.
  fakeroutines().notinstalled_ = [&during](View&, const std::string& call) {
    browsercalls.push_back(call);
    during.emplace_back(menable[0], menable[3]);
  };
  fresh();
  play(kViewBoards, keys + "<Enter><Alt-B>,<Esc><Esc><Esc>");
  ASSERT_EQ(during.size(), 1u) << ::testing::PrintToString(browsercalls);
  // 0xF6 is 1111 0110 in bits, that is bits 1, 2 and 4 to 7, and 0xB00 is bits 8, 9 and 11.
  // Comparing with the mask demands that all of them are set; the checks after the run demand that
  // none is.
  EXPECT_EQ(during[0].first & 0xF6, 0xF6);    // bar entries 1, 2, 4 to 7
  EXPECT_EQ(during[0].second & 0xB00, 0xB00);  // entries 8, 9 and 11 of the message menu
  EXPECT_EQ(menable[0] & 0xF6, 0);
  EXPECT_EQ(menable[3] & 0xB00, 0);
  EXPECT_EQ(displays.size(), 2u);  // the message is shown again afterwards
}

TEST_F(Reader, GoOnSwitchMovesOnAfterEscButNotAfterBackspace)
{
  const std::string keys = board("/DUNRIK/SIZES");
  struct Case {
    const char* leave;
    int cursor;
  };
  const Case cases[] = {{"<Esc>", 2}, {"<x08>", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leave);
    fresh();
    bs.nachweiter = true;
    EXPECT_FALSE(play(kViewBoards, keys + "<Home><Enter>" + c.leave));
    EXPECT_EQ(cursorline(1), c.cursor);
    EXPECT_TRUE(bs.nachweiter);  // Backspace's stop lasts one reading
  }
}

TEST_F(Reader, ExternalListerExitCodes)
{
  // Each message's body names it.
  for (const char* m : {"Small", "Medium", "Large"}) settext(m, m, std::string(m) + "\r\n");
  const std::string keys = board("/DUNRIK/SIZES");
  // The script is the lister: it logs which message it was given and ends with the exit code under
  // test. The state file tells its first run from later ones.
  const std::string script = dir + "/lister.sh", log = dir + "/lister.log", state = dir + "/lister.state";
  // The first run makes the state file and returns the code from the file "code". From the second
  // run on it returns 0, which just ends the reading; otherwise a code such as 108 would show the
  // same message for ever.
  std::ofstream(script) << "grep -a -m1 -o 'Small\\|Medium\\|Large' \"$1\" >> '" << log << "'\n"
                        << "[ -e '" << state << "' ] && exit 0\n"
                        << "touch '" << state << "'\nexit $(cat '" << dir << "/code')\n";
  std::vector<int> moves;
  fakeroutines().bezseek_ = [&moves](int move) {
    moves.push_back(move);
    // Jumps to Small and reports success, so a code that asks for a move shows up as "Medium
    // Small" in the log.
    dbgo(mbase, FixtureBase::msgrec("Small"));
    return true;
  };
  struct Case {
    int code;
    std::string shown;  // the subjects shown, in order
    std::string answer;
    int move;           // reply-chain move asked for (0 none)
  };
  // Each case opens Medium, the second message. Codes 104 to 107 answer and come back to it, 108
  // shows it again, 109 goes to Small and 110 to Large. Codes just outside the range, 99 and 111,
  // must act like 0 and end the reading.
  const Case cases[] = {
      {100, "Medium Small", "", -1},       {101, "Medium Small", "", 1},
      {102, "Medium Small", "", 2},        {103, "Medium Small", "", 3},
      {104, "Medium Medium", "b", 0},      {105, "Medium Medium", "p", 0},
      {106, "Medium Medium", "\x02", 0},   {107, "Medium Medium", "\x10", 0},
      {108, "Medium Medium", "", 0},       {109, "Medium Small", "", 0},
      {110, "Medium Large", "", 0},        {99, "Medium", "", 0},
      {111, "Medium", "", 0},              {0, "Medium", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    fresh();
    moves.clear();
    fs::remove(log);
    // Without this the script would take its first run for a later one and return 0 instead of the
    // code.
    fs::remove(state);
    std::ofstream(dir + "/code") << c.code;
    varlister = "sh '" + script + "' $FILE";
    EXPECT_FALSE(play(kViewBoards, keys + "<Home><Down><Enter>"));
    varlister.clear();
    std::string shown;
    for (const std::string& s : splitlines(slurp(log))) shown += (shown.empty() ? "" : " ") + s;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(answers.empty() ? "" : answers[0], c.answer);
    EXPECT_EQ(moves.empty() ? 0 : moves[0], c.move);
  }
}

TEST_F(Reader, ExternalListerCodesTable)
{
  struct Case {
    int code;
    int exit;
    taste key;
  };
  const Case cases[] = {{100, -1, ""},     {101, 1, ""},  {102, 2, ""},  {103, 3, ""},
                        {104, 4, "b"},     {105, 4, "p"}, {106, 4, "\x02"}, {107, 4, "\x10"},
                        {108, 5, ""},      {109, 6, ""},  {110, 7, ""},  {99, 0, ""}, {111, 0, ""}};
  for (const Case& c : cases) {
    // Both results are cleared first, so that a value left by the code before can't pass for the
    // result of this one. The key matters for 104 to 107, which share exit 4 and differ only in
    // the key.
    listexit = 0;
    listkey.clear();
    extlistkeys(c.code);
    EXPECT_EQ(listexit, c.exit) << c.code;
    EXPECT_EQ(listkey, c.key) << c.code;
  }
}

TEST_F(Reader, ReadingACrosspostMarksItsCopiesRead)
{
  // Everything else in the RFC board is read: its last unread message is
  // the copy of the crosspost.
  for (const char* s : {"Question", "Re^2: Question", "Plain answer"}) FixtureBase::setmsgfield(s, mb_gelesen, 1);
  // Bit 2 of the board's flags must be set before the reading and clear after it. Checking it
  // first makes sure the second check proves a change.
  dbgo(bbase, FixtureBase::boardrec("A/NET/RFC"));
  ASSERT_NE(dbreadintn(bbase, bb_flags) & 2, 0);
  const std::string keys = board("/DUNRIK/TALK");
  fresh();
  EXPECT_FALSE(play(kViewBoards, keys + "<End><Enter><Esc>"));
  ASSERT_EQ(displays.size(), 1u);
  int copies = 0, read = 0;
  // Goes through the whole message base, since the copies lie in different boards. Exactly two
  // must exist, so that a missing copy doesn't pass as a read one.
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
    if (dbreadnstr(mbase, mb_betreff) == "Cross") {
      ++copies;
      read += dbreadintn(mbase, mb_gelesen) == 1;
    }
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(read, 2);
  dbgo(bbase, FixtureBase::boardrec("A/NET/RFC"));
  EXPECT_EQ(dbreadintn(bbase, bb_flags) & 2, 0);
}

TEST_F(Reader, SpecialMenuGivesTheKeyOfItsEntryAndRemembersIt)
{
  settext("Done", "Done", kBody);
  const std::string keys = board("/NET/READ");
  fresh();
  // Entry 2 is ROT13; the menu opens on it the next time.
  EXPECT_FALSE(play(kViewBoards, keys + "S<Down><Enter><Esc>S<Enter><Esc>"));
  ASSERT_EQ(displays.size(), 2u);
  const std::vector<std::string> rot = splitlines(run("tr 'A-Za-z' 'N-ZA-Mn-za-m'", kBody, dir));
  EXPECT_TRUE(containsblock(displays[0], rot));
  EXPECT_TRUE(containsblock(displays[1], rot));
  EXPECT_EQ(sm_pos, 2);
}

// A viewer that records its arguments, one per line after their count.
// A multipart message: the plain form of an alternative or of a vCard pair
// is shown at once; other messages offer the part list, whose Enter shows
// the part and whose X saves the part under the bar, decoded.
TEST_F(Reader, MultipartMessagesShowTheChosenPart)
{
  const std::string keys = board("/NET/READ");
  // Builds a message of two parts: the first is always "plain words", the second is passed with
  // its own header lines and without a final line end. The delimiter --b must match the boundary=b
  // given to settext below.
  auto body = [](const std::string& second) {
    return "This is a multi-part message in MIME format.\r\n--b\r\nContent-Type: text/plain\r\n\r\nplain words\r\n"
           "--b\r\n" + second + "\r\n--b--\r\n";
  };
  struct Case {
    const char* what;
    std::string type, body, keys, shown;
  };
  // The base64 text decodes to the four bytes 89 50 4E 47, which is the "\x89PNG" expected in the
  // saved file.
  const std::string png = "Content-Type: image/png; name=\"pic.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw==";
  const Case cases[] = {
      {"alternative", "multipart/alternative", body("Content-Type: text/html\r\n\r\n<p>html</p>"), "<Esc>", "plain words"},
      {"vcard pair", "multipart/mixed", body("Content-Type: text/x-vcard\r\n\r\nBEGIN:VCARD"), "<Esc>", "plain words"},
      {"list, Enter on the first part", "multipart/mixed", body(png), "<Enter><Esc><Esc>", "plain words"},
      {"list, X on the picture", "multipart/mixed", body(png), "<Down>X<Enter><Esc>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // The type is put both into the stored header, with its boundary, and into the record's field
    // below, so the two agree on what the message is.
    settext("Done", "Done", c.body, "MIME-TYPE: " + c.type + "; boundary=b\r\n");
    dbgo(mbase, FixtureBase::msgrec("Done"));
    dbwritenstr(mbase, mb_mimetyp, c.type);
    dbflush(mbase);
    fs::remove(files + "pic.png");
    play(kViewBoards, keys + "<Enter>" + c.keys);
    // An empty expected text stands for the case that saves the part: nothing may be shown, and
    // the decoded file is checked instead.
    if (c.shown.empty()) {
      EXPECT_TRUE(displays.empty());
      EXPECT_EQ(slurp(files + "pic.png"), "\x89PNG");
      continue;
    }
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(containsblock(displays[0], {c.shown}));
    EXPECT_FALSE(containsblock(displays[0], {"<p>html</p>"}));
  }
}

// A binary message that is an archive opens the archive viewer.
TEST_F(Reader, ABinaryArchiveMessageOpensTheArchiveViewer)
{
  // The length 4 is given explicitly for the signature. With the 26 zero bytes it makes the 30
  // bytes of a ZIP entry header, followed by filler; the explicit counts also keep the zero bytes
  // in the string.
  const std::string zip = std::string("PK\x03\x04", 4) + std::string(26, '\0') + std::string(40, 'z');
  settext("Done", "Done", zip, "TYP: BIN\r\nFILE: pack.zip\r\n");
  dbgo(mbase, FixtureBase::msgrec("Done"));
  dbwritenint(mbase, mb_typ, 'B');
  dbwritenstr(mbase, mb_mimetyp, "");
  dbflush(mbase);
  std::vector<int> kinds;
  fakeroutines().viewarchive_ = [&](const std::string&, int kind) {
    kinds.push_back(kind);
    return int8_t{0};
  };
  fresh();
  play(kViewBoards, board("/NET/READ") + "<Enter><Esc>");
  EXPECT_EQ(kinds, std::vector<int>{arcZIP});
  EXPECT_TRUE(displays.empty());
  // The message list marks it binary in its type column.
  fresh();
  play(kViewBoards, board("/NET/READ"));
  bool shown = false;
  // Only the first six characters of the line are searched for the B, so that one in a name or
  // subject further right doesn't count.
  for (int n = 1; n <= 20; ++n) shown = shown || (line(n).find("Done") != std::string::npos && line(n).substr(0, 6).find('B') != std::string::npos);
  EXPECT_TRUE(shown);
}

// Adds viewer entries to the Reader fixture. The viewer is a recording shell script, so a test can
// tell from its log whether it ran and with exactly which arguments.
class Viewers : public Reader {
 protected:
  void SetUp() override
  {
    Reader::SetUp();
    recorder = dir + "/rec.sh";
    log = dir + "/rec.log";
    // Writes the number of arguments and then each argument on its own line, so one argument gives
    // two lines. It appends, so a test removes the log before each run, and a missing log means
    // that the viewer didn't run.
    std::ofstream(recorder) << "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" << log << "'\n";
  }
  void addviewer(const std::string& typ, const std::string& ext, const std::string& prog)
  {
    // The new record becomes the current one, and the three fields are written to it before the
    // flush. An extension is given without its dot and in capitals, as in "JPG".
    dbappend(mimebase);
    dbwritenstr(mimebase, mimeb_typ, typ);
    dbwritenstr(mimebase, mimeb_extension, ext);
    dbwritenstr(mimebase, mimeb_programm, prog);
    dbflush(mimebase);
  }
  std::string recorder, log;
};

TEST_F(Viewers, TheFileNameReachesTheViewerAsOneArgumentAndRunsNothing)
{
  // Names with a blank, a semicolon, $( ), backticks and both kinds of quotes. Each would run
  // touch if a shell read it as code, and the file PWNED or PWNED.jpg would then exist.
  const std::string names[] = {"a b;touch PWNED.jpg", "x$(touch PWNED).jpg", "q'u\"ote`touch PWNED`.jpg"};
  // The placeholder bare, in double quotes, in single quotes, and left out. In all four forms the
  // viewer has to get the name as a single argument; without $FILE it is added to the command.
  const std::string progs[] = {"sh '" + recorder + "' $FILE", "sh '" + recorder + "' \"$FILE\"",
                               "sh '" + recorder + "' '$FILE'", "sh '" + recorder + "'"};
  for (const std::string& prog : progs) {
    for (const std::string& name : names) {
      for (bool attach : {true, false}) {
        SCOPED_TRACE(prog + " | " + name + (attach ? " attached" : " copied"));
        // Empties the viewer table, so that the entry added next is the only one that can match.
        dbgotop(mimebase);
        while (!dbeof(mimebase)) dbdelete(mimebase);
        addviewer("image/jpeg", "JPG", prog);
        fs::remove(log);
        const std::string file = files + name;
        std::ofstream(file) << "jpeg";
        TMessageViewer viewer;
        viewer.getfromextension(".jpg");
        ASSERT_FALSE(viewer.isinternal());
        viewer.viewfile(file, attach);
        const std::vector<std::string> got = splitlines(slurp(log));
        // The count and one argument. A name split at its blank would give a higher count and more
        // lines.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], "1");
        // An attached file is passed under its own path. In the other case only the extension is
        // fixed, since the name passed need not be the original one.
        if (attach)
          EXPECT_EQ(got[1], dospath(file));
        else
          EXPECT_EQ(fs::path(got[1]).extension(), ".jpg");
        // Looks in each directory the command might have run in: the file directory, the starting
        // directory and the test's own. Both names are needed, because one of the names tried
        // would make PWNED.jpg and the others PWNED.
        for (const std::string& where : {files, cwd + "/", dir + "/"})
          for (const char* made : {"PWNED", "PWNED.jpg"}) EXPECT_FALSE(fs::exists(where + made)) << where + made;
        EXPECT_TRUE(fs::exists(file));  // a received file is never deleted
        fs::remove(file);
      }
    }
  }
}

TEST_F(Viewers, SinglePartBoxChoosesViewerOrLister)
{
  addviewer("image/png", "PNG", "sh '" + recorder + "' $FILE");
  settext("Done", "Done", kBody);
  const std::string keys = board("/NET/READ");
  struct Case {
    const char* keys;
    std::size_t listed;  // lister displays
    bool viewer;         // the viewer ran
    int read;            // the message is marked read
  };
  const Case cases[] = {
      {"<Enter>", 1, false, 1},       // the whole message, preselected
      {"<Up><Enter>", 0, true, 1},    // the part: its viewer
      {"<Esc>", 0, false, 0},         // nothing, not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    fs::remove(log);
    // Type and read mark are set again for each case, as the case before may have marked the
    // message read. The body stays plain text; it is the type in the record that brings up the
    // box.
    dbgo(mbase, FixtureBase::msgrec("Done"));
    dbwritenstr(mbase, mb_mimetyp, "image/png");
    dbwritenint(mbase, mb_gelesen, 0);
    dbflush(mbase);
    play(kViewBoards, keys + "<Enter>" + c.keys + "<Esc>");
    EXPECT_EQ(displays.size(), c.listed);
    EXPECT_EQ(fs::exists(log), c.viewer);
    dbgo(mbase, FixtureBase::msgrec("Done"));
    EXPECT_EQ(dbreadintn(mbase, mb_gelesen), c.read);
  }
}

TEST_F(Viewers, XInTheSinglePartBoxSavesTheMessageInThePlainForm)
{
  fakeroutines().notinstalled_ = 
      [](View&, const std::string& call) { browsercalls.push_back(call + " form " + std::to_string(extrakttyp)); };
  // The old value is kept for the end, and 2 is set so that a switch to form 0 can be seen. The
  // fake adds the value at the time of the call to the recorded name: it must be 0 there and 2
  // again afterwards.
  const uint8_t form = extrakttyp;
  extrakttyp = 2;
  dbgo(mbase, FixtureBase::msgrec("Done"));
  dbwritenstr(mbase, mb_mimetyp, "image/png");
  dbflush(mbase);
  for (const char* key : {"x", "X"}) {
    SCOPED_TRACE(key);
    fresh();
    browsercalls.clear();
    play(kViewBoards, board("/NET/READ") + "<Enter>" + key + "<Esc><Esc>");
    // Exactly one such call is wanted: none would mean that the key was ignored or the form was
    // wrong, two that it was handled twice.
    EXPECT_EQ(std::count(browsercalls.begin(), browsercalls.end(), commandcall("extrakt", {"1", "10", "0"}) + " form 0"), 1)
        << ::testing::PrintToString(browsercalls);
    EXPECT_EQ(extrakttyp, 2);
  }
  extrakttyp = form;
}

TEST_F(Viewers, AttachedFileQuestion)
{
  // The subject names the attached file, so it equals the file written to the file directory on
  // the next line.
  settext("Done", "note.txt", kBody);
  std::ofstream(files + "note.txt") << "attached text\n";
  const std::string keys = board("/NET/READ");
  struct Case {
    const char* keys;
    bool file;     // the attached file exists
    int shown;     // 0 nothing, 1 the message text, 2 the file
    int read;
  };
  const Case cases[] = {
      {"<Enter>", true, 1, 1},  // the default No: the message text
      {"Y", true, 2, 1},
      {"<Esc>", true, 0, 0},
      {"", false, 1, 1},        // no file: the message, without a question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + (c.file ? "" : " no file"));
    fresh();
    // The file isn't written again, so the case without it has to stay last in the table.
    if (!c.file) fs::remove(files + "note.txt");
    dbgo(mbase, FixtureBase::msgrec("note.txt"));
    // Adds the one bit and keeps the others of the field. Read mark and bit are set for each case,
    // so the order of reading doesn't matter.
    dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) | 0x200);
    dbwritenint(mbase, mb_gelesen, 0);
    dbflush(mbase);
    play(kViewBoards, keys + "<Enter>" + c.keys + "<Esc>");
    ASSERT_EQ(displays.size(), c.shown ? 1u : 0u);
    if (c.shown == 1) { EXPECT_TRUE(containsblock(displays[0], {"Hello World, abc XYZ 123"})); }
    if (c.shown == 2) { EXPECT_TRUE(containsblock(displays[0], {"attached text"})); }
    dbgo(mbase, FixtureBase::msgrec("note.txt"));
    EXPECT_EQ(dbreadintn(mbase, mb_gelesen), c.read);
  }
}

TEST_F(Viewers, ChoiceByExtensionAndType)
{
  addviewer("image/*", "GIF", "imgview");
  addviewer("application/pdf", "PDF", "pdfview");
  struct Case {
    const char* ext;
    const char* type;
    const char* prog;
    const char* fext;
  };
  const Case cases[] = {
      {".pdf", "", "pdfview", ".pdf"},         {".PDF", "", "pdfview", ".PDF"},
      {"", "image/png", "imgview", ".GIF"},    {"", "application/pdf", "pdfview", ".PDF"},
      {".xyz", "text/html", "", ""},           {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + "|" + c.type);
    TMessageViewer v;
    v.getfromextension(c.ext);
    if (v.isinternal()) v.getfrommimetype(c.type);
    EXPECT_EQ(v.fprog, c.prog);
    if (!v.isinternal()) {
      EXPECT_EQ(fnupper(v.fext), fnupper(c.fext));
    }
  }
}

TEST_F(Viewers, DangerousExtensionsAskWhateverTheirCase)
{
  viewer_scanner = "scan";
  struct Case {
    const char* ext;
    const char* prog;  // after the check, the default button (scanner) taken
  };
  // The whole extension has to match, in any case: .ex, .exe2 and .xexe are near misses and keep
  // their program. For .txt and .ASC the program is emptied, which leaves the text to the internal
  // lister.
  const Case cases[] = {
      {".exe", "scan"}, {".EXE", "scan"}, {".Exe", "scan"}, {".bat", "scan"}, {".Reg", "scan"},
      {".ex", "view"},  {".exe2", "view"}, {".xexe", "view"}, {".txt", ""},   {".ASC", ""},
      {".jpg", "view"}, {"", "view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    TMessageViewer v;
    v.fprog = "view";
    // Enter waits in the buffer to take the default button. For extensions that raise no question
    // it stays unread, so it is cleared after the call and can't answer the next case.
    pushkey(keycr);
    testviralextension(c.ext, v);
    clearkeybuf();
    EXPECT_EQ(v.fprog, c.prog);
  }
  viewer_scanner.clear();
}

TEST_F(Viewers, ReceivedFileIsShownWithoutItsExecuteBit)
{
  const std::string file = files + "tool.sh";
  std::ofstream(file) << "#!/bin/sh\necho hi\n";
  // Execute bits are set for owner and group, so that their removal can be seen. The content
  // differs from the message's own "x", which shows that the file was displayed and not the
  // message.
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  settext("Done", "tool.sh", "x\r\n");
  dbgo(mbase, FixtureBase::msgrec("tool.sh"));
  dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) | 0x200);
  dbwritenint(mbase, mb_groesse, 3);
  dbflush(mbase);
  const std::string keys = board("/NET/READ");
  fresh();
  EXPECT_FALSE(play(kViewBoards, keys + "<Enter><Esc>"));
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_TRUE(containsblock(displays[0], {"#!/bin/sh", "echo hi"}));
  const fs::perms p = fs::status(file).permissions();
  EXPECT_EQ(p & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec), fs::perms::none);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(Reader, FileNamesFromSubjectsStayInTheirDirectory)
{
  struct Case {
    const char* subject;
    const char* received;  // the received file's name in the file directory ("" none)
    const char* fkeyname;  // the function-key file's name in the temporary directory
  };
  // For a received file the part after the last slash or backslash counts, and ".." leaves
  // nothing. In these rows the function-key name is the leading letters in capitals, at most
  // eight, and a dot: "Re: Test" gives "RE.". A subject that doesn't start with a letter gives
  // MSG.TMP.
  const Case cases[] = {
      {"a.zip", "a.zip", "A."},
      {"../../etc/passwd", "passwd", "MSG.TMP"},
      {"/etc/shadow", "shadow", "MSG.TMP"},
      {"C:\\DOS\\X.EXE", "X.EXE", "C."},
      {"..", "", "MSG.TMP"},
      {"Re: Test", "Test", "RE."},
      {"ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGH."},
      {" x", "x", "MSG.TMP"},
      {"\\ETC\\PASSWD", "PASSWD", "MSG.TMP"},
  };
  fkeys[0][0].bname = true;
  fkeys[0][0].ntyp = 0;
  // The name is made only to learn the directory for temporary files; the file itself is erased
  // again at once.
  const std::string tmp = temps(0);
  std::string tmpdir, tn, te;
  fsplit(tmp, tmpdir, tn, te);
  _era(tmp);
  std::string current = "Done";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    // The message is looked up by its subject, which the case before has changed, so current
    // follows it from case to case.
    settext(current, c.subject, "x\r\n");
    current = c.subject;
    dbgo(mbase, FixtureBase::msgrec(c.subject));
    // Without a usable name the result is empty, not the bare directory.
    EXPECT_EQ(readmsg_getfilename(), *c.received ? files + c.received : "");
    const std::string fn = __getfilename(0, 1);
    std::string d, n, e;
    fsplit(fn, d, n, e);
    EXPECT_EQ(n + e, c.fkeyname);
    EXPECT_EQ(d, tmpdir);
    EXPECT_TRUE(existf(fn));
    // Several cases end in the same name, MSG.TMP, so each file is erased before the next case
    // asks for it.
    _era(fn);
  }
  fkeys[0][0] = FKeyEntry{};
}

TEST_F(Reader, ReplyAddressChoice)
{
  struct Case {
    std::string extra;  // header lines
    bool ask;           // askreplyto
    std::vector<taste> keys;
    std::string want;
  };
  const std::string rt = "ANTWORT-AN: list@example.org\r\n", wab = "WAB: fwd@relay.example.com\r\n",
                    oem = "OEM: first@example.org\r\n";
  // With keys the choice is made from a list: the first entry is the default, and each Down goes
  // one further, so three of them reach the OEM address as the fourth. Rows without keys must get
  // their address with no list at all, and Esc gives an empty one.
  const Case cases[] = {
      {rt, false, {}, "list@example.org"},                      // taken without asking
      {rt, true, {}, "old@example.org"},                        // the sender, without asking
      {"", false, {}, "old@example.org"},
      {wab, false, {keycr}, "old@example.org"},                 // sender, forwarder
      {wab, false, {keydown, keycr}, "fwd@relay.example.com"},
      {rt + wab + oem, true, {keycr}, "list@example.org"},      // reply-to first
      {rt + wab + oem, true, {keydown, keydown, keydown, keycr}, "first@example.org"},
      {wab, false, {keyesc}, ""},
  };
  const uint8_t savedrta = rtamode;
  std::string current = "Done";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra + (c.ask ? " ask" : ""));
    // settext drops the address lines the case before had added, so each message carries only
    // those of its own row.
    settext(current, "Fwd", "x\r\n", c.extra);
    current = "Fwd";
    dbgo(mbase, FixtureBase::msgrec("Fwd"));
    rtamode = c.ask ? 2 : 0;
    for (const taste& k : c.keys) pushkey(k);
    std::string realname;
    EXPECT_EQ(getwabreplyempfaenger(realname), c.want);
    // No key may be left over: a remaining one would mean that fewer questions were asked than the
    // case foresees.
    EXPECT_FALSE(keypressed());
    clearkeybuf();
  }
  rtamode = savedrta;
}

TEST_F(Reader, PrivateMailJump)
{
  // Must land on the first board whose name starts with "1". Going back one record has to meet
  // either the start of the base or a board of another kind.
  ASSERT_TRUE(go_pm());
  EXPECT_EQ(dbreadnstr(bbase, bb_brettname).substr(0, 1), "1");
  dbskip(bbase, -1);
  EXPECT_TRUE(dbbof(bbase) || dbreadnstr(bbase, bb_brettname).substr(0, 1) != "1");
}

TEST_F(Reader, CrosspostRecipientsFromMarkedBoardsAndUsers)
{
  // Boards: the server's boards only, at most 15.
  for (const char* b : {"A/NET/RFC", "A/NET/FIDO"}) {
    dbgo(bbase, FixtureBase::boardrec(b));
    dbwritenstr(bbase, bb_pollbox, "SERVER");
    dbflush(bbase);
  }
  bmarked = {FixtureBase::boardrec("A/NET/RFC"), FixtureBase::boardrec("A/NET/FIDO")};
  std::string empf;
  std::vector<std::string> more;
  // Preset to the opposite of the expected result, so the check proves that the call sets it.
  bool brk = true;
  readxpostempfaenger(false, empf, more, brk);
  EXPECT_FALSE(brk);
  // The first marked board goes to empf with its leading letter, the others to more without it:
  // "A/NET/FIDO" becomes "/NET/FIDO".
  EXPECT_EQ(empf, "A/NET/RFC");
  EXPECT_EQ(more, std::vector<std::string>{"/NET/FIDO"});
  // A distribution list adds the members of its section.
  std::ofstream(dir + "/VERTEIL.DAT") << "[Andere]\r\nx@y.z\r\n[Freunde]\r\na@b.c\r\n\r\nd@e.f\r\n[Rest]\r\ng@h.i\r\n";
  dbseek(ubase, 1, "MAJA@EXAMPLE.ORG");
  const int32_t maja = dbrecno(ubase);
  // The list's entry is sought by its name in capitals, as the address above is. The member lookup
  // must then find the section [Freunde] in the file.
  dbseek(ubase, 1, fnupper(std::string("\x04[Freunde]@V")));
  ASSERT_TRUE(dbfound());
  bmarked = {maja, dbrecno(ubase)};
  readxpostempfaenger(true, empf, more, brk);
  EXPECT_FALSE(brk);
  // The user marked first becomes the main recipient. Only the two addresses under [Freunde]
  // follow: the empty line between them is skipped, and neighbouring sections add nothing. The
  // board from the earlier call must be gone from more.
  EXPECT_EQ(empf, "maja@example.org");
  EXPECT_EQ(more, (std::vector<std::string>{"a@b.c", "d@e.f"}));
  // With nothing marked there is no recipient, and the call reports a break.
  bmarked.clear();
  readxpostempfaenger(true, empf, more, brk);
  EXPECT_TRUE(brk);
}

}  // namespace
}  // namespace dunrik::test
