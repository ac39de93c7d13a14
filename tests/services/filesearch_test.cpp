// The search in the stored file lists of nodes: the terms of a search
// text, the entry test (case, whole words, continuation lines), the result
// file over real list files (headings, the 21-line limit, the last entry),
// a write that fails, the abort, the marked lines, and the whole command
// on the headless screen (search, mark, request; the same search again
// shows the old result).
#include "services/filesearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "fidoservices_fixture.h"
#include "base/settings.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "services/fidofiles.h"
#include "ui/keys.h"
#include "ui/maske.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;
namespace fs = std::filesystem;

TEST(FileSearchTerms, SplitAtTheSeparator)
{
  const std::string x48(48, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> terms;
  } const cases[] = {
      {"zip/&dos", {"zip", "dos"}},
      {"", {""}},
      {"a/&/&b", {"a", "", "b"}},
      {"a/&", {"a"}},
      {"a/&b/&c/&d/&e/&f/&g", {"a", "b", "c", "d", "e"}},
      {x48 + "/&yy", {x48}},  // only the first 50 characters are split
      {"one term", {"one term"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(initsearchstr(c.text), c.terms);
  }
  EXPECT_EQ(testseekstr("/&zip/&dos"), "zip/&dos");
  EXPECT_EQ(testseekstr("zip"), "zip");
}

TEST(FileSearchTerms, EntryTest)
{
  const std::vector<std::string> entry = {"PKZIP.EXE   packs files, ZIP, more", "            runs under Dos",
                                          "            get ZIP now"};
  struct Case {
    std::vector<std::string> terms;
    bool icase, whole, match;
  } const cases[] = {
      {{"ZIP", "DOS"}, true, false, true},    // first line and a continuation line
      {{"zip", "Dos"}, false, false, false},  // case counts
      {{"ZIP", "Dos"}, false, false, true},
      {{"ZIP", ""}, true, false, false},      // an empty term never matches
      {{""}, true, false, false},
      {{"ZIP"}, true, true, true},            // only in the third line as a word
      {{"PKZIP.EXE"}, true, true, true},
      {{"PKZIP"}, true, true, false},
      {{"NOW"}, true, true, true},            // a word that ends the line
      {{"DOS", "XYZ"}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.terms));
    EXPECT_EQ(testblock(entry, c.terms, c.icase, c.whole), c.match);
  }
  // The first ZIP of a line inside a word hides a later whole one; a comma
  // belongs to the word.
  EXPECT_FALSE(testblock({"PKZIP or ZIP"}, {"ZIP"}, false, true));
  EXPECT_FALSE(testblock({"get ZIP, now"}, {"ZIP"}, false, true));
  EXPECT_TRUE(finstr("ZIP", "ZIP", 0));
  EXPECT_EQ(expandtabs("A\tB\t\tC"), "A       B               C");
  struct Start {
    const char* line;
    bool starts;
  } const starts[] = {{"FILE.ZIP", true}, {" more", false}, {"", false}, {"\xB3 x", false}, {"\xDF", false},
                      {"\xE0x", true},    {"\x01x", false}};
  for (const Start& s : starts) EXPECT_EQ(startsentry(s.line), s.starts) << s.line;
}

TEST(FileSearchTerms, MarkedLinesOfOneNode)
{
  const std::string pad(80 - 12, ' ');
  const std::string a = "A.ZIP       " + pad + "2:240/1", b = "B.ZIP       " + pad + "2:240/1",
                    c = "C.ZIP       " + pad + "2:240/3";
  SeekSelection s = seekselection({a, b});
  EXPECT_EQ(s.node, "2:240/1");
  EXPECT_EQ(s.names, " A.ZIP B.ZIP");
  EXPECT_FALSE(s.foreign);
  s = seekselection({a, c, b});
  EXPECT_EQ(s.names, " A.ZIP");
  EXPECT_TRUE(s.foreign);
  EXPECT_EQ(seekselection({}).names, "");
}

class FileSearch : public test::FidoServicesUi {
 protected:
  void SetUp() override
  {
    FidoServicesUi::SetUp();
    nodeandbosslists();
    opennodeindex(fido("NODELIST.IDX").string());
    deffidobox = "2:240/1";
    fidolastseek.clear();
    spit(fido("FILELIST.CFG"), "# lists\r\n\r\n2:240/1=n1.fl\r\n; x\r\n2:999/9=N9.FL\r\n2:240/3=GONE.FL\r\n");
    std::string n1 = "Files of Node One\r\n\xC4\xC4\xC4\r\nFIRST.ZIP\tthe first file\r\n"
                     "            runs under Dos\r\nSECOND.ARJ  no match\r\n\xB3 framed ZIP line\r\nLONG.ZIP    dos\r\n";
    for (int i = 2; i <= 30; ++i) n1 += "            line " + std::to_string(i) + "\r\n";
    n1 += "LAST.ZIP    for dos\r\n";
    spit(fido("N1.FL"), n1);
    spit(fido("N9.FL"), "PKZIP.EXE   the packer for DOS\r\n");
  }
  void TearDown() override
  {
    resetfidofiles();
    resetnodelistdlg();
    forwardkeys.clear();
    patient = false;
    NodelistUi::TearDown();
  }
  static std::string pad80(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
  std::string run(const std::string& text, bool icase, bool whole, FileSeekResult& r,
                  const FileSeekProgress& p = {})
  {
    const std::string out = dir + "/out.dat";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    r = searchfilelists(text, icase, whole, f, p);
    std::fclose(f);
    return slurp(out);
  }
};

TEST_F(FileSearch, ResultFileWithHeadingsPerList)
{
  FileSeekResult r;
  const std::string got = run("zip/&dos", true, false, r);
  std::string want = "  " + std::string(8 + 28 + 3, '\xCD') + "\r\n" +
                     "  Search in the file lists for \"zip/&dos\"\r\n" + "  " + std::string(39, '\xCD') +
                     "\r\n\r\n";
  const std::string h1 = "2:240/1 (Node One, Hamburg, N1.FL)", h9 = "2:999/9 (??, N9.FL)";
  want += "  " + h1 + "\r\n  " + std::string(h1.size(), '\xC4') + "\r\n\r\n";
  want += pad80("FIRST.ZIP       the first file") + "2:240/1\r\n            runs under Dos\r\n";
  // An entry of 31 lines: its first 21 lines, the rest neither searched
  // nor written.
  want += pad80("LONG.ZIP    dos") + "2:240/1\r\n";
  for (int i = 2; i <= 21; ++i) want += "            line " + std::to_string(i) + "\r\n";
  want += pad80("LAST.ZIP    for dos") + "2:240/1\r\n";
  want += "  " + h9 + "\r\n  " + std::string(h9.size(), '\xC4') + "\r\n\r\n";
  want += pad80("PKZIP.EXE   the packer for DOS") + "2:999/9\r\n";
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.found, 4);
  EXPECT_FALSE(r.aborted);
  // Whole words: ZIP stands alone only in the framed continuation line of
  // SECOND.ARJ; line 22 of an entry is never searched.
  EXPECT_NE(run("ZIP", false, true, r).find(pad80("SECOND.ARJ  no match") + "2:240/1\r\n\xB3 framed ZIP line\r\n"),
            std::string::npos);
  EXPECT_EQ(r.found, 1);
  run("line 25", false, false, r);
  EXPECT_EQ(r.found, 0);
  run("line 21", false, false, r);
  EXPECT_EQ(r.found, 1);
}

TEST_F(FileSearch, AWriteErrorAbortsAndEscapeIsPolledAfterHits)
{
  std::vector<std::string> shown;
  FileSeekProgress p;
  p.writeerror = [&](const std::string& t) { shown.push_back(t); };
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  FileSeekResult r = searchfilelists("zip", true, false, full, p);
  std::fclose(full);
  EXPECT_TRUE(r.writefailed);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.found, 0);
  ASSERT_EQ(shown.size(), 1u);  // one box, nothing written after it

  int polls = 0;
  p.escape = [&] { return ++polls == 2; };
  run("zip", true, false, r, p);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.found, 2);
  EXPECT_EQ(polls, 2);  // only after entries that were written
}

TEST_F(FileSearch, MarkedFilesAreRequestedAndAnUnchangedSearchIsShownAgain)
{
  // Search text, case ignored, whole words off; the result list: mark the
  // first hit, leave with Enter; the request dialog gets Enter for the
  // node (queued), the question for a node without request flags is
  // answered, the form is closed with Enter twice.
  std::string list;
  play({"zip/&dos", keycr, "J", keycr, keycr, keydown, keydown, keydown, keydown, keydown, keydown, keydown, " ",
        keycr, keycr, keycr, keycr},
       [&] {
         if (list.empty() && findrow("runs under Dos") > 0)
           for (int y = 1; y <= 25; ++y) list += cells(1, y, 80) + "\n";
       });
  patient = true;  // the note after storing the request closes by itself
  EXPECT_EQ(fidoseekfile(), "");
  EXPECT_EQ(next, script.size());
  patient = false;
  EXPECT_NE(list.find("Search in the file lists for \"zip/&dos\""), std::string::npos) << list;
  EXPECT_EQ(fidolastseek, "JNzip/&dos");
  EXPECT_EQ(slurp(dir + "/REQUEST.DAT"), "2:240/1\r\nFIRST.ZIP\r\n\r\n");
  const std::string result = slurp(dir + "/fileseek.dat");
  ASSERT_NE(result.find("FIRST.ZIP"), std::string::npos);

  // Same text and options: no search (a changed list is not read), the
  // old result is shown.
  spit(fido("N9.FL"), "OTHER.ZIP   for dos\r\n");
  play({keycr, keycr, keycr, keyesc});
  EXPECT_EQ(fidoseekfile(), "");
  EXPECT_EQ(next, script.size());
  EXPECT_EQ(slurp(dir + "/fileseek.dat"), result);
  // Another option searches again (whole words: nothing found now).
  play({keycr, keycr, "J", keycr, keyesc});
  fidoseekfile();
  EXPECT_EQ(next, script.size());
  EXPECT_EQ(fidolastseek, "JJzip/&dos");
  EXPECT_NE(slurp(dir + "/fileseek.dat"), result);
  EXPECT_EQ(slurp(dir + "/fileseek.dat").find("2:240/1\r\n"), std::string::npos);
}

TEST_F(FileSearch, NoListsGiveTheErrorBox)
{
  fs::remove(fido("FILELIST.CFG"));
  std::string box;
  play({keycr}, [&] {
    if (box.empty() && findrow("No file lists") > 0) box = "seen";
  });
  EXPECT_EQ(fidoseekfile(), "");
  EXPECT_EQ(box, "seen");
}

}  // namespace
}  // namespace dunrik
