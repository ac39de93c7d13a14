// The file and input helpers: the file-name dialog with the clipboard
// entries (scripted keys), the overwrite question, file copies with their
// date, ZConnect file times, tab expansion beside expand(1), the line of
// the last lister and the completion of server names.
#include "app/filehelpers.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../msgbase/msgbase_testutil.h"
#include "../platform/scratch.h"
#include "../ui/inout_fixture.h"
#include "toolkitfakes.h"
#include "base/clip.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

using test::slurp;

// Runs the helpers on a scratch directory with scripted keys and checks what they return, leave on
// disk and report. The first fixture swaps the error boxes and the file selector for lambdas that
// record into errors and boxes, and a test compares those vectors with the calls it expects. Keys
// must be queued before a dialog starts, because the multi3 hook throws once the buffer is empty.
// The server-name test has its own fixture, which opens a database on first use and closes it in
// TearDown.
class FileHelpers : public test::InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    initmaskeunit();
    masksetwrapmode(endonlast);  // as the start-up sets up every form
    // The resets stand before the fakes go in, so they cannot take away a hook set below.
    resetunder("base/upcalls/");
    resetunder("app/toolkit/");
    // These paths are globals shared with other tests, so the old values are kept for TearDown to
    // put back.
    savedown = ownpath;
    savedtemp = temppath;
    ownpath = dir.path();
    temppath = dir.path();
    temppath = dir.path();
    // The two error hooks record in different forms: rfehler_ gives the bare number, such as "9",
    // and tfehler_ gives the text, a bar and its second argument, such as "...|30".
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(std::to_string(nr)); };
    fakescreen().tfehler_ = [this](const std::string& t, int s) { errors.push_back(t + "|" + std::to_string(s)); };
    // Stands in for the file selector. It answers with chosen, which is empty until a test sets
    // it, and the dialog then returns false.
    fakeappdialogs().file_box_ = [this](const std::string& mask, bool subs) {
      boxes.push_back(mask + (subs ? "|subs" : ""));
      return chosen;
    };
    // A script with too few keys fails here instead of waiting for input that never comes.
    multi3 = [] {
      if (!keypressed()) throw std::logic_error("out of keys");
    };
  }
  void TearDown() override
  {
    initmaskeunit();
    // The hooks capture this, so they must be gone before the fixture is.
    resetunder("base/upcalls/");
    resetunder("app/toolkit/");
    ownpath = savedown;
    temppath = savedtemp;
    closeresource();
    InoutUi::TearDown();
  }
  // Types text into the file-name field and ends with the key.
  bool ask(const std::string& typed, std::string& s, bool& useclip, const taste& end = "\r")
  {
    // Every character is queued as a one-byte key, followed by the end key, before readfilename
    // runs. Since s goes in as well as out, the tests clear it between calls.
    for (char c : typed) pushkey(taste(1, c));
    pushkey(end);
    return readfilename("Title", s, true, useclip);
  }

  // Names are appended to dir.path() without a separator, so it has to end in a slash.
  test::Scratch dir;
  std::string savedown, savedtemp, chosen;
  std::vector<std::string> errors, boxes;
};

TEST_F(FileHelpers, FileNameDialog)
{
  string2clip("clipboard text");
  std::string s;
  bool useclip = true;
  // The entry is matched in any mix of case, as the lower-case and upper-case ones below show too.
  // The text lands in a temporary file with CR LF added, and its name comes back in s.
  EXPECT_TRUE(ask("ClipBoard", s, useclip));
  EXPECT_TRUE(useclip);  // the caller deletes the temporary file
  EXPECT_EQ(slurp(s), "clipboard text\r\n");
  fs::remove(s);

  // The URL and mail entries fill the clipboard from the last lister's line.
  {
    // The lister is never passed on: the dialog finds it as the last one, and takes the line under
    // its bar. The result is false because no file name comes of it.
    TLister l;
    l.addline("see https://example.com/x and mail me@example.org today");
    l.fselbar = true;
    l.fselline = 0;
    s.clear();
    EXPECT_FALSE(ask("clipboard (url)", s, useclip));
    EXPECT_EQ(clip2string(), "https://example.com/x");
    s.clear();
    EXPECT_FALSE(ask("CLIPBOARD (MAIL)", s, useclip));
    EXPECT_EQ(clip2string(), "me@example.org");
  }

  // Drives, empty names and directories open the file selector.
  s.clear();
  useclip = false;
  EXPECT_FALSE(ask("C:", s, useclip));
  fs::create_directories(dir.path() + "sub");
  s.clear();
  EXPECT_FALSE(ask(dir.path() + "sub", s, useclip));
  s.clear();
  EXPECT_FALSE(ask("", s, useclip));
  chosen = dir.path() + "picked.txt";
  s.clear();
  EXPECT_TRUE(ask("*.TXT", s, useclip));
  EXPECT_EQ(s, chosen);
  EXPECT_EQ(boxes, (std::vector<std::string>{"C:*.*|subs", dir.path() + "sub/*.*|subs", "*.*|subs", "*.TXT|subs"}));

  // Escape, and a name that cannot be a file.
  s = "old";
  useclip = true;
  // Escape also clears useclip, which went in as true, so the caller is not told to delete a
  // temporary file that was never made.
  EXPECT_FALSE(ask("", s, useclip, "\x1b"));
  EXPECT_FALSE(useclip);
  s.clear();
  EXPECT_FALSE(ask(dir.path() + "a&b", s, useclip));
  EXPECT_EQ(s, "");
  // A single entry also proves that none of the calls before raised an error.
  EXPECT_EQ(errors, std::vector<std::string>{"3"});
  s.clear();
  EXPECT_TRUE(ask(dir.path() + "new.txt", s, useclip));
  EXPECT_EQ(s, dir.path() + "new.txt");
}

TEST_F(FileHelpers, GetLine)
{
  EXPECT_EQ(getline(), "");
  TLister l;
  l.addline("first");
  l.addline("second");
  EXPECT_EQ(getline(), "");  // no bar, nothing marked
  l.fselbar = true;
  l.fselline = 1;
  EXPECT_EQ(getline(), "second");
  l.setmarked(0, true);
  EXPECT_EQ(getline(), "first");
}

TEST_F(FileHelpers, Overwrite)
{
  const std::string f = dir.path() + "exists.txt";
  int button = 0;
  std::vector<int> defaults;
  // Answers with the current button and records the default offered. Two commas in the text mean
  // three buttons.
  fakeappdialogs().readbutton_ = [&](int, int, const std::string& buttons, int def, int help) {
    EXPECT_EQ(help, 76);
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), ','), 2);
    defaults.push_back(def);
    return button;
  };
  bool brk = false;
  dir.put("exists.txt", "old");
  button = 1;  // append
  // The result and brk must be read together: false without brk means append, false with brk means
  // give up, and true means replace.
  EXPECT_FALSE(overwrite(f, true, brk));
  EXPECT_FALSE(brk);
  EXPECT_TRUE(fs::exists(f));
  button = 0;  // Escape
  EXPECT_FALSE(overwrite(f, false, brk));
  EXPECT_TRUE(brk);
  button = 3;
  brk = false;
  EXPECT_FALSE(overwrite(f, false, brk));
  EXPECT_TRUE(brk);
  button = 2;
  // Here brk is still true from the call before, so this also shows that overwrite clears it by
  // itself.
  EXPECT_TRUE(overwrite(f, true, brk));
  EXPECT_FALSE(brk);
  // The old file stays until the caller's new one takes its place.
  EXPECT_EQ(test::slurp(f), "old");
  // The second argument picks the default, 2 for true and 1 for false, in the order of the four
  // calls above.
  EXPECT_EQ(defaults, (std::vector<int>{2, 1, 1, 2}));
  EXPECT_TRUE(errors.empty());

  // A read-only file: error 9 and no question.
  dir.put("exists.txt", "old");
  ::chmod(f.c_str(), 0444);
  EXPECT_FALSE(overwrite(f, true, brk));
  EXPECT_TRUE(brk);
  EXPECT_EQ(errors, std::vector<std::string>{"9"});
  // Still four entries, so the question was not asked again.
  EXPECT_EQ(defaults.size(), 4u);
}

TEST_F(FileHelpers, FileCopy)
{
  const std::string a = dir.path() + "a.txt", b = dir.path() + "b.txt";
  dir.put("a.txt", "content");
  // A time in 2001 cannot be mistaken for the moment of copying.
  struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, a.c_str(), t, 0);
  EXPECT_TRUE(filecopy(a, b));
  EXPECT_EQ(slurp(b), "content");
  struct stat st{};
  ::stat(b.c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1000000000);

  // The same file under other names: left alone.
  EXPECT_TRUE(filecopy(a, dir.path() + "A.TXT"));
  // A hard link is the same file under a second name. Opening it for writing would empty the
  // source before it was read.
  ASSERT_EQ(::link(a.c_str(), (dir.path() + "hard.txt").c_str()), 0);
  EXPECT_TRUE(filecopy(a, dir.path() + "hard.txt"));
  EXPECT_TRUE(filecopy(a, dir.path() + "./a.txt"));
  EXPECT_EQ(slurp(a), "content");
  // Names equal only after upper-casing are two files here.
  dir.put("C.txt", "upper");
  dir.put("c.txt", "lower");
  EXPECT_TRUE(filecopy(dir.path() + "c.txt", dir.path() + "C.txt"));
  // If the two names counted as one file, this would still read "upper".
  EXPECT_EQ(slurp(dir.path() + "C.txt"), "lower");
  EXPECT_TRUE(errors.empty());

  // A missing outgoing buffer is quiet; another missing file is not.
  EXPECT_FALSE(filecopy(dir.path() + "box.pp", b));
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(filecopy(dir.path() + "missing.txt", b));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("|30"), std::string::npos);
  EXPECT_FALSE(filecopy(a, dir.path() + "no/dir/b.txt"));
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(FileHelpers, ZConnectFileTimes)
{
  const std::string f = dir.path() + "t.txt";
  EXPECT_EQ(zcfiletime(f), "");
  setzcftime(f, "20240509140507");  // missing: nothing
  EXPECT_FALSE(fs::exists(f));
  dir.put("t.txt", "x");
  setzcftime(f, "20240509140507W+0");
  // The fourteen digits come back without the zone suffix.
  EXPECT_EQ(zcfiletime(f), "20240509140507");
  setzcftime(f, "20241399000000");  // no date: unchanged
  EXPECT_EQ(zcfiletime(f), "20240509140507");
}

// expandtabs gives what expand -t 8 gives after trailing blanks went.
TEST_F(FileHelpers, ExpandTabsLikeExpand)
{
  std::mt19937 rng(41);
  // Five of the ten characters are blanks or tabs, so mixed runs and trailing blanks come up
  // often. The fixed seed above gives the same text on every run.
  const std::string alphabet = "ab \t\t  xyz";
  std::string text = "\tone\n12345\ttwo\n\t\t\n  trailing \t \n";
  for (int l = 0; l < 200; ++l) {
    int n = static_cast<int>(rng() % 90);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    text += '\n';
  }
  const std::string in = dir.path() + "in.txt", out = dir.path() + "out.txt", want = dir.path() + "want.txt";
  dir.put("in.txt", text);
  ASSERT_EQ(std::system(("sed -e 's/[[:space:]]*$//' " + in + " | expand -t 8 > " + want).c_str()), 0);
  ASSERT_TRUE(expandtabs(in, out));
  std::string got = slurp(out);
  std::string lf;
  // expandtabs ends lines with CR LF and expand with LF, so the CRs go before the comparison.
  for (char c : got)
    if (c != '\r') lf += c;
  EXPECT_EQ(lf, slurp(want));
  EXPECT_EQ(got.substr(0, 13), std::string(8, ' ') + "one\r\n");
  // The first line takes 8 + 3 + 2 = 13 bytes, so the second starts at offset 13. Its tab after
  // five characters becomes three blanks, up to column 8.
  EXPECT_EQ(slurp(out).find("12345   two"), 13u);

  // A missing input counts as success and creates no output.
  EXPECT_TRUE(expandtabs(dir.path() + "none.txt", dir.path() + "none.out"));
  EXPECT_FALSE(fs::exists(dir.path() + "none.out"));
}

class SeekLeftBox : public MsgbaseTest {
 protected:
  void add(const std::string& name)
  {
    dbappend(boxbase());
    dbwritestr(boxbase(), "boxname", name);
    dbwritestr(boxbase(), "dateiname", name);
    dbflush(boxbase());
  }
  // Opens the database on the first call and returns the same handle afterwards. A null d means
  // not open, which TearDown relies on.
  DB boxbase()
  {
    if (!d) dbopen(d, msgbasefile("BOXEN"), dbFlagIndexed);
    return d;
  }
  void TearDown() override
  {
    if (d) dbclose(d);
    MsgbaseTest::TearDown();
  }
  DB d = nullptr;
};

TEST_F(SeekLeftBox, Completion)
{
  for (const char* n : {"FIDOBOX", "MYBOX", "MYOTHER", "ZBOX"}) add(n);
  deffidobox = "FIDOBOX";
  struct Case {
    std::string typed, want;
  };
  // A typed start is completed in any case. "MY" fits two servers and gets the first, "myo" fits
  // just the second, and text without a match stays as it was.
  for (const Case& c : {Case{"F", "FIDOBOX"}, Case{"fi", "FIDOBOX"}, Case{"MY", "MYBOX"}, Case{"myo", "MYOTHER"},
                        Case{"ZBOX", "ZBOX"}, Case{"Q", "Q"}, Case{"zz", "zz"}, Case{"", ""}}) {
    std::string box = c.typed;
    seekleftbox(boxbase(), box);
    EXPECT_EQ(box, c.want) << c.typed;
    if (c.want == "MYOTHER") {
      // The database must also stand on the record found, not just return its name.
      EXPECT_EQ(dbreadstr(boxbase(), "boxname"), "MYOTHER");
    }
  }
}

}  // namespace
}  // namespace dunrik
