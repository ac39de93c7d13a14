// The archive viewer on the headless screen with the real unzip: the list
// lines, Enter looking into an entry (the bar moves on; the unpacked file
// is gone afterwards), nested archives three levels deep and error 432 for
// a fourth, "X" for the entry under the bar and for marked entries, the
// question before replacing a file, a hostile zip, and a DWC archive that
// stays as it was.
#include "browser/arcviewer.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/archive.h"
#include "app/listfile.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "browser/reader.h"
#include "../app/viewerkeysfake.h"
#include "../platform/scratch.h"
#include "browser_fixture.h"
#include "platform/system.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "../base/basefakes.h"
#include "../ui/english_texts.h"

namespace dunrik::test {
namespace {

namespace fs = std::filesystem;

int sh(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }

using test::slurp;

class ArcViewer : public BrowserFixture {
 protected:
  bool filled() const override { return false; }
  void SetUp() override
  {
    BrowserFixture::SetUp();
    cwd = fs::current_path();
    masksetwrapmode(endonlast);  // as the start-up sets up every form
    if (sh("command -v zip && command -v unzip") != 0) GTEST_SKIP() << "zip missing";
    src = dir + "/src/";
    target = dir + "/target/";
    fs::create_directories(src + "d");
    fs::create_directories(target);
    savedextract = extractpath;
    extractpath = target;
    unpacker.unzip = "unzip -o -qq $ARCHIV $DATEI";
    // Put in force after the fixture's reset.
    viewer.emplace();
    viewer->keys = [this](TLister& l, taste& t) {
      if (newdisplay) {
        displays.push_back(listerlines(l));
        newdisplay = false;
      }
      listext(l, t);
      if (t == keyesc) newdisplay = true;
    };
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    fakescreen().fehler_ = [this](const std::string& t) { boxes.push_back(t); };
    std::ofstream(src + "a.txt") << "alpha\n";
    std::ofstream(src + "b.txt") << "beta\n";
    std::ofstream(src + "d/c.txt") << "";
    ASSERT_EQ(sh("cd " + src + " && zip -X -q ../t.zip a.txt b.txt d/c.txt"), 0);
  }
  void TearDown() override
  {
    extractpath = savedextract;
    fs::current_path(cwd);
    BrowserFixture::TearDown();
  }
  // Runs the viewer on archive fn with the keys.
  void view(const std::string& fn, const std::string& keys)
  {
    EXPECT_TRUE(playrun(keys, [&] { viewarchive(fn, arctype(fn)); })) << "the viewer waits for more keys";
  }
  // Files left in the private temporary directory.
  static std::size_t leftover()
  {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(privatetempdir()); it != fs::recursive_directory_iterator(); ++it)
      if (it->path().filename().string().rfind("arc", 0) == 0) ++n;
    return n;
  }

  std::string src, target, savedextract;
  fs::path cwd;
  bool newdisplay = true;
  std::optional<test::FakeViewerKeys> viewer;
  std::vector<std::vector<std::string>> displays;
  std::vector<int> errors;
  std::vector<std::string> boxes;  // the texts of boxes that say why
  // Whether there are n boxes and each says what.
  bool said(std::size_t n, const std::string& what)
  {
    return boxes.size() == n &&
           std::all_of(boxes.begin(), boxes.end(), [&](const std::string& b) { return b.find(what) != std::string::npos; });
  }
};

TEST_F(ArcViewer, EnterShowsAnEntryAndTheBarMovesOn)
{
  view(dir + "/t.zip", "<Enter><Esc><Enter><Esc><Esc>");
  EXPECT_EQ(displays, (std::vector<std::vector<std::string>>{{"alpha"}, {"beta"}}));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(leftover(), 0u);

  // The list lines: "*" for an entry with a directory, the name, sizes,
  // a blank ratio for an empty entry, the method, and the name with its
  // folder from column 81 (as the unpackers know it).
  ArchRec ar;
  openarchive(dir + "/t.zip", 0, ar);
  arcnext(ar);
  arcnext(ar);
  const std::string l = arcline(ar);
  EXPECT_EQ(l.substr(0, 13), "*c.txt       ");
  EXPECT_EQ(l.substr(13, 22), std::string(10, ' ') + "0" + std::string(10, ' ') + "0");
  EXPECT_EQ(l.substr(35, 3 + 5 + 2), std::string(10, ' '));
  EXPECT_EQ(l.substr(45, 10), "stored    ");
  EXPECT_EQ(l.substr(80), "d/c.txt");
  EXPECT_EQ(arclinename(l), "d/c.txt");
}

TEST_F(ArcViewer, NestedArchivesOpenThreeLevelsDeep)
{
  std::ofstream(src + "inner.txt") << "deep inside\n";
  ASSERT_EQ(sh("cd " + src + " && zip -q l4.zip a.txt && zip -q l3.zip l4.zip inner.txt && zip -q l2.zip l3.zip && "
               "zip -q ../l1.zip l2.zip"),
            0);
  // l1 > l2 > l3 open; l4 would be the fourth level; then inner.txt.
  view(dir + "/l1.zip", "<Enter><Enter><Enter><Enter><Esc><Esc><Esc><Esc>");
  EXPECT_EQ(errors, std::vector<int>{432});
  EXPECT_EQ(displays, (std::vector<std::vector<std::string>>{{"deep inside"}}));
  EXPECT_EQ(leftover(), 0u);
}

TEST_F(ArcViewer, XUnpacksTheEntryUnderTheBarOrTheMarkedOnes)
{
  view(dir + "/t.zip", "<Down>X<Enter><Esc>");
  EXPECT_EQ(slurp(target + "b.txt"), "beta\n");
  EXPECT_FALSE(fs::exists(target + "a.txt"));
  fs::remove(target + "b.txt");
  view(dir + "/t.zip", "<Space><Space>X<Enter><Esc>");  // Space marks and moves on
  EXPECT_EQ(slurp(target + "a.txt"), "alpha\n");
  EXPECT_EQ(slurp(target + "b.txt"), "beta\n");
  // An existing file: the question's default (No) keeps it.
  std::ofstream(target + "a.txt") << "mine\n";
  view(dir + "/t.zip", "X<Enter><Enter><Esc>");
  EXPECT_EQ(slurp(target + "a.txt"), "mine\n");
  // A directory that does not exist: error 433.
  extractpath = dir + "/none/";
  view(dir + "/t.zip", "X<Enter><Esc>");
  EXPECT_EQ(errors, std::vector<int>{433});
}

// The default ZIP unpacker (pkunzip, not installed here) gives way to
// unzip for Enter and X; an unpacker that is not there is named, one that
// leaves nothing is said, and the X run stops at the first failure.
TEST_F(ArcViewer, WhatIsNotUnpackedIsSaid)
{
  test::EnglishTexts english;
  if (sh("command -v pkunzip") == 0) GTEST_SKIP() << "pkunzip installed";
  std::vector<std::string> texts;
  fakescreen().rfehler1_ = [&](int nr, const std::string& t) {
    errors.push_back(nr);
    texts.push_back(t);
  };
  unpacker.unzip = "pkunzip $ARCHIV $DATEI";
  view(dir + "/t.zip", "<Enter><Esc><Up>X<Enter><Esc>");
  EXPECT_EQ(displays, std::vector<std::vector<std::string>>{{"alpha"}});
  EXPECT_EQ(slurp(target + "a.txt"), "alpha\n");
  EXPECT_TRUE(errors.empty());

  unpacker.unzip = "no-such-unzip $ARCHIV $DATEI";
  view(dir + "/t.zip", "<Space><Space>X<Enter><Esc><Esc>");  // the first Esc drops the marks
  EXPECT_EQ(errors, std::vector<int>{1451});  // once: the run stops
  EXPECT_EQ(texts, std::vector<std::string>{"no-such-unzip"});
  EXPECT_FALSE(fs::exists(target + "b.txt"));

  errors.clear();
  unpacker.unzip = "true $ARCHIV $DATEI";
  view(dir + "/t.zip", "<Down>X<Enter><Enter><Esc>");
  // X, then Enter on the next entry: each box names the reason.
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(said(2, "The unpacker true found nothing named")) << ::testing::PrintToString(boxes);
  EXPECT_FALSE(fs::exists(target + "b.txt"));
}

TEST_F(ArcViewer, AFunctionKeyProgramGetsTheEntryUnderTheBar)
{
  const std::string savedtemp = temppath, out = dir + "/got.txt";
  const FKeyEntry savedkey = fkeys[1][0];
  temppath = dir + "/tmp/";
  fs::create_directories(temppath);
  fkeys[1][0].prog = "cp $FILE " + out;  // Shift-F1
  view(dir + "/t.zip", "<Down><Shift-F1><Enter><Esc><Esc>");
  EXPECT_EQ(slurp(out), "beta\n");
  EXPECT_EQ(displays, std::vector<std::vector<std::string>>{{"beta"}});  // the bar stayed
  EXPECT_TRUE(errors.empty());
  fkeys[1][0] = savedkey;
  temppath = savedtemp;
}

TEST_F(ArcViewer, HostileMembersAreNeverUnpacked)
{
  test::EnglishTexts english;
  std::ofstream(src + "zz") << "payload\n";
  ASSERT_EQ(sh("cd " + src + " && zip -q -0 ../h.zip zz"), 0);
  std::string z = slurp(dir + "/h.zip");
  for (std::size_t p; (p = z.find("zz")) != std::string::npos;) z.replace(p, 2, "/x");
  std::ofstream(dir + "/h.zip", std::ios::binary | std::ios::trunc) << z;
  view(dir + "/h.zip", "<Enter>X<Enter><Esc>");
  EXPECT_FALSE(fs::exists("/x"));
  EXPECT_FALSE(fs::exists(target + "x"));
  // Looked into, then unpacked with X: each box says why (the entry's
  // name is "/x").
  EXPECT_TRUE(said(2, "The entry's name \"/x\" cannot go to an unpacker")) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(displays.empty());
}

// While the viewer is open, row 2 names its keys and a line shows its first
// 80 columns only, also on a wider screen; when it closes, what it covered
// is back.
TEST_F(ArcViewer, ItsRowsWhileOpenAndWhatComesBack)
{
  setsize(100, 25);
  const std::string under = "the message list under the viewer";
  wrt(1, 5, under);
  std::string keys, line;
  EXPECT_TRUE(playrun("<Esc>", [&] {
    const auto next = multi3;
    multi3 = [&, next] {
      if (keys.empty()) {
        keys = row(2);
        line = row(5);
      }
      next();
    };
    viewarchive(dir + "/t.zip", arctype(dir + "/t.zip"));
  }));
  EXPECT_NE(keys.find("X-Unpack"), std::string::npos) << keys;
  EXPECT_EQ(keys.find("Info"), std::string::npos) << keys;
  EXPECT_EQ(line.find("a.txt"), line.rfind("a.txt")) << line;  // the name once
  EXPECT_EQ(row(5), under);
}

TEST_F(ArcViewer, ADwcArchiveStaysAsItWas)
{
  std::string dwc = "DATA" + std::string("X.TXT") + std::string(8, '\0') + std::string("\x28\0\0\0\0\0\0\0\x14\0\0\0\0\0\0\0\x02\0\0\0\0", 21) +
                    std::string("\x1b\0\x22\0", 4) + std::string(16, '\0') + std::string("\x01\0\0\0", 4) + "DWC";
  const std::string fn = dir + "/a.dwc";
  std::ofstream(fn, std::ios::binary) << dwc;
  ASSERT_EQ(arctype(fn), arcDWC);
  // The list row as the viewer shows it, taken when it waits for its key.
  std::string shown;
  EXPECT_TRUE(playrun("<Esc>", [&] {
    const auto keys = multi3;
    multi3 = [&shown, keys] {
      if (shown.empty()) shown = row(5);
      keys();
    };
    viewarchive(fn, arctype(fn));
  }));
  EXPECT_EQ(slurp(fn), dwc);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".dwc";
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(shown.substr(0, 6), " X.TXT");
}

}  // namespace
}  // namespace dunrik::test
