// The viewer object: options from the option string, lines with expanded
// tabs, marks and the mark count, the walks with their end marker, the
// header, the output charset switch, and loading files: the same lines as
// the Unicode line breaker gives for the whole text (random texts of every
// kind of line end, control, tab, soft hyphen and broken UTF-8), code page
// 437 and UTF-8, breaking at the width, the offset, the signature line and
// a file that cannot be opened; a file still being written gives the same
// lines, and so does its end taken before the rest.
#include "ui/lister.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/debug.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/stream.h"
#include "dwlib/unicode/dwunicode_lbr.h"
#include "ui/cursor.h"
#include "ui/screenoutput.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

class Lister : public ::testing::Test {
 protected:
  void SetUp() override
  {
    color = false;
    initlisterunit();
    dir_ = fs::temp_directory_path() / ("lister_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override
  {
    fs::remove_all(dir_);
    initlisterunit();
  }

  std::string file(const std::string& name, const std::string& content)
  {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  static std::vector<std::string> lines(const TLister& li)
  {
    std::vector<std::string> v;
    for (std::int32_t i = 0; i < li.flines.count(); ++i) v.emplace_back(li.flines[i]);
    return v;
  }

  // What the line breaker alone makes of the text.
  static std::vector<std::string> breaker(const std::string& text, bool utf8, std::int32_t width)
  {
    std::vector<std::string> v;
    TUnicodeLineBreaker b;
    if (utf8)
      b.setutf8();
    else
      b.setcodepage(&gett8bittable(csCP437));
    b.setmaxwidth(width);
    b.settabwidth(8);
    b.fsetsinkobj(&v);
    TMemoryStream m(text);
    b.adddata([&m](char* buf, std::size_t n) {
      return static_cast<std::size_t>(m.read(buf, static_cast<std::int32_t>(n)));
    });
    b.flushdata();
    return v;
  }

  // Loads text from a file that grows by pieces of 1 to 17 bytes while
  // the lister reads it.
  void loadgrowing(TLister& li, const std::string& path, const std::string& text, std::mt19937& rng, bool wrap)
  {
    std::size_t written = std::min<std::size_t>(text.size(), rng() % 5);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, written);
    li.readgrowingfile(path, 0, wrap, [&] {
      const std::size_t n = std::min<std::size_t>(text.size() - written, 1 + rng() % 17);
      std::ofstream(path, std::ios::binary | std::ios::app) << text.substr(written, n);
      written += n;
      return written < text.size();
    });
    if (written < text.size()) {
      EXPECT_FALSE(li.complete());
    }
    li.loadall();
    EXPECT_TRUE(li.complete());
  }

  fs::path dir_;
};

TEST_F(Lister, OptionsFromTheOptionString)
{
  screenwidth = 80;
  struct Case {
    const char* options;
    std::int8_t statpos;
    bool selbar, statline, noshift, directmaus, helpinfo, markswitch, maysearch, allpgdn, noctrla, markable,
        endoncr, utf8, vscroll, rot13, signatur;
  } const cases[] = {
      {"/NS/SB/NLR/DM/", 1, true, false, true, true, false, false, false, false, false, false, false, false, false,
       false, false},
      {"/F1/MS/S/APGD/", 1, false, true, false, false, true, true, true, true, false, false, false, false, false,
       false, false},
      {"/naXYZ/", 1, false, true, false, false, false, false, false, false, true, false, false, false, false, false,
       false},
      {"/m/cr/utf8/vsc/rot/sig/", 0, false, false, false, false, false, false, false, false, false, true, true, true,
       true, true, true},
      {"", 1, false, true, false, false, false, false, false, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TLister li(3, 42, 5, 20, c.statpos, c.options);
    EXPECT_EQ(li.fselbar, c.selbar);
    EXPECT_EQ(li.stat.statline, c.statline);
    EXPECT_EQ(li.stat.noshift, c.noshift);
    EXPECT_EQ(li.stat.directmaus, c.directmaus);
    EXPECT_EQ(li.stat.helpinfo, c.helpinfo);
    EXPECT_EQ(li.stat.markswitch, c.markswitch);
    EXPECT_EQ(li.stat.maysearch, c.maysearch);
    EXPECT_EQ(li.stat.allpgdn, c.allpgdn);
    EXPECT_EQ(li.stat.noctrla, c.noctrla);
    EXPECT_EQ(li.stat.markable, c.markable);
    EXPECT_EQ(li.stat.endoncr, c.endoncr);
    EXPECT_EQ(li.futf8mode, c.utf8);
    EXPECT_EQ(li.stat.vscroll, c.vscroll);
    EXPECT_EQ(li.stat.scrollx, c.vscroll ? 80 : 0);
    EXPECT_EQ(li.stat.rot13enable, c.rot13);
    EXPECT_EQ(li.stat.signatur, c.signatur);
    EXPECT_TRUE(li.stat.autoscroll);
    EXPECT_EQ(li.l, 3);
    EXPECT_EQ(li.o, 5);
    EXPECT_EQ(li.w, 40);
    EXPECT_EQ(li.height, 16);
    EXPECT_EQ(li.fstartpos, 0);
    EXPECT_EQ(li.signaturposition, TLister::nosignature);
    EXPECT_EQ(lastlister, &li);
  }
  EXPECT_EQ(lastlister, nullptr);
}

TEST_F(Lister, ColoursByDisplayKind)
{
  TLister mono;
  EXPECT_EQ(mono.col.colselbar, 0x70);
  EXPECT_EQ(mono.col.colfound, 0x01);
  EXPECT_TRUE(mono.stat.statline && mono.stat.helpinfo);
  color = true;
  initlisterunit();
  TLister coloured;
  EXPECT_EQ(coloured.col.colselbar, 0x30);
  EXPECT_EQ(coloured.col.colmarkbar, 0x32);
  EXPECT_EQ(coloured.col.colscroll, 0);
  listcolors.coltext = 0x1E;  // the colour settings overwrite them later
  TLister later;
  EXPECT_EQ(later.col.coltext, 0x1E);
  EXPECT_EQ(coloured.col.coltext, 0x07);
}

TEST_F(Lister, AddLineExpandsTabsAndDropsLoneCr)
{
  TLister li;
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {"a\tb", "a" + std::string(7, ' ') + "b"},
      {"abcdefgh\tb", "abcdefgh" + std::string(8, ' ') + "b"},
      {"\t\tx", std::string(16, ' ') + "x"},
      {"", ""},
      {"\r\n", "\r\n"},
  };
  for (const Case& c : cases) li.addline(c.in);
  li.addline("\r");
  ASSERT_EQ(li.flines.count(), 5);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(li.flines[i], cases[i].out);
  EXPECT_FALSE(li.getmarked(0));
}

TEST_F(Lister, HeaderArrowsAndOutputCharset)
{
  TLister li(1, 80, 1, 25, 1, "/UTF8/");
  li.setheadertext(std::string(50, 'h'));
  EXPECT_EQ(li.fheadertext.size(), 40u);
  li.setarrows(80, 2, 24, 0x30, 0x31, '\xB3');
  EXPECT_TRUE(li.arrows.usearrows);
  EXPECT_EQ(li.arrows.y2, 24);
  EXPECT_EQ(li.arrows.backchr, '\xB3');

  initcharsetsystem(437);
  li.setutf8();
  EXPECT_TRUE(li.fisutf8);
  EXPECT_EQ(getlogicaloutputcharset(), csUTF8);
  li.setcp437();
  EXPECT_FALSE(li.fisutf8);
  EXPECT_EQ(getlogicaloutputcharset(), csCP437);

  TLister plain(1, 80, 1, 25, 1, "");
  plain.setutf8();  // only in UTF-8 mode
  EXPECT_FALSE(plain.fisutf8);
  EXPECT_EQ(getlogicaloutputcharset(), csCP437);
}

TEST_F(Lister, MarksAndWalks)
{
  TLister li;
  // An empty list: the walks end at once, the selection is empty.
  EXPECT_EQ(li.firstline(), TLister::endmarker);
  EXPECT_EQ(li.flinepos, -1);
  EXPECT_EQ(li.nextline(), TLister::endmarker);
  EXPECT_EQ(li.getselection(), "");
  EXPECT_EQ(li.firstmarked(), "");
  EXPECT_EQ(li.nextmarked(), TLister::endmarker);

  li.addline("a");
  li.addline("b");
  li.addline("");
  EXPECT_EQ(li.firstline(), "a");
  EXPECT_EQ(li.nextline(), "b");
  EXPECT_EQ(li.nextline(), "");
  EXPECT_EQ(li.nextline(), TLister::endmarker);

  // Nothing marked: the selected line, then the end.
  li.fselline = 1;
  EXPECT_EQ(li.firstmarked(), "b");
  EXPECT_EQ(li.flinepos, 0);
  EXPECT_EQ(li.nextmarked(), TLister::endmarker);

  li.setmarked(0, true);
  li.setmarked(2, true);
  li.setmarked(2, true);  // already marked: counted once
  EXPECT_EQ(li.fselcount, 2);
  EXPECT_EQ(li.firstmarked(), "a");
  EXPECT_EQ(li.nextmarked(), "");
  EXPECT_EQ(li.flinepos, 2);
  EXPECT_EQ(li.prevline(), "");  // starts with the line returned last
  EXPECT_EQ(li.prevline(), "b");
  EXPECT_EQ(li.prevline(), "a");
  EXPECT_EQ(li.prevline(), TLister::endmarker);
  EXPECT_EQ(li.nextmarked(), TLister::endmarker);

  // Unmarking through the walk.
  EXPECT_EQ(li.firstmarked(), "a");
  li.unmarkline();
  EXPECT_EQ(li.fselcount, 1);
  li.unmarkline();  // no longer marked: the count stays right
  EXPECT_EQ(li.fselcount, 1);
  EXPECT_EQ(li.firstmarked(), "");
  li.setmarked(2, false);
  li.setmarked(2, false);
  EXPECT_EQ(li.fselcount, 0);

  // The mark hook may refuse.
  std::vector<std::pair<std::string, bool>> asked;
  li.FOnTestMark = [&asked](const std::string& line, bool block) {
    asked.emplace_back(line, block);
    return line != "b";
  };
  li.setmarked(1, true);
  li.setmarked(0, true);
  EXPECT_FALSE(li.getmarked(1));
  EXPECT_TRUE(li.getmarked(0));
  EXPECT_EQ(li.fselcount, 1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(std::string("b"), false));

  // Replacing a line keeps its mark.
  li.flines.set(0, "A longer line than before");
  li.flines.set(1, "B");
  EXPECT_TRUE(li.getmarked(0));
  EXPECT_EQ(li.flines[0], "A longer line than before");
  EXPECT_EQ(li.flines[1], "B");
}

TEST_F(Lister, LoadsLikeTheLineBreaker)
{
  // Random texts from pieces that the breaker treats in every way.
  const std::vector<std::string> pieces = {
      "Hallo Welt", " ", "x", "\n", "\r\n", "\r", "\t", "\f", "\x0b", "\x01", "\xC3\xA4", "\xC2\xAD",
      "\xE2\x80\xA8", "\xE1\xA0\x86", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3", "\x80", "\xFF", "\xEF\xBB\xBF",
      "\x84\x94\x81", "-- ", "a-b|c", std::string(90, 'z'), "averyveryverylongwordwithoutanybreak", "\x7f",
      "\xC2\x85", "\xE0\x80\x80", "\xED\xA0\x80"};
  std::mt19937 rng(34);
  int n = 0;
  int tails = 0;  // texts whose end was taken first
  for (bool utf8 : {false, true}) {
    for (std::int32_t width : {TUnicodeLineBreaker::no_wrap, 20, 79}) {
      for (int round = 0; round < 80; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
        const std::string path = file("t" + std::to_string(n++) + ".txt", text);
        TLister li(1, static_cast<std::uint8_t>(width == TUnicodeLineBreaker::no_wrap ? 80 : width), 1, 25, 1,
                   utf8 ? "/UTF8/" : "");
        li.readfromfile(path, 0, width != TUnicodeLineBreaker::no_wrap);
        const auto expected = breaker(text, utf8, width);
        ASSERT_EQ(lines(li), expected) << "utf8 " << utf8 << " width " << width << " text of " << text.size();
        // The same text while it is still being written: line ends, CR LF
        // pairs and UTF-8 sequences split between the pieces.
        TLister grown(1, static_cast<std::uint8_t>(width == TUnicodeLineBreaker::no_wrap ? 80 : width), 1, 25, 1,
                      utf8 ? "/UTF8/" : "");
        loadgrowing(grown, path, text, rng, width != TUnicodeLineBreaker::no_wrap);
        ASSERT_EQ(lines(grown), expected) << "growing; utf8 " << utf8 << " width " << width;
        // Its end taken first, piece by piece from line starts backwards,
        // before anything of the file is in: the same lines, and they join
        // the whole text once it is in.
        TLister tailed(1, static_cast<std::uint8_t>(width == TUnicodeLineBreaker::no_wrap ? 80 : width), 1, 25, 1,
                       utf8 ? "/UTF8/" : "");
        const std::size_t lineend = text.find_first_of("\r\n");
        const std::string growpath =
            file("g" + std::to_string(n) + ".txt", text.substr(0, lineend == std::string::npos ? 0 : lineend + 1));
        tailed.readgrowingfile(
            growpath, 0, width != TUnicodeLineBreaker::no_wrap,
            [&] {
              std::ofstream(growpath, std::ios::binary | std::ios::trunc) << text;
              return false;
            },
            [&](std::int64_t& end, std::string& piece) {
              end = std::min<std::int64_t>(end, static_cast<std::int64_t>(text.size()));
              if (end <= 0) return false;
              std::int64_t from = std::max<std::int64_t>(0, end - 1 - static_cast<std::int64_t>(rng() % 30));
              while (from > 0 && text[static_cast<std::size_t>(from) - 1] != '\n') --from;
              if (from == 0) return false;  // the file's first line is the file's own
              piece = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(end - from));
              end = from;
              return true;
            });
        // (Its first line is in: a byte-order mark there makes it UTF-8.)
        if (tailed.tailbegin(1)) {
          ++tails;
          while (tailed.tailextend() > 0) {
          }
          std::vector<std::string> tail;
          for (std::int32_t i = 0; i < tailed.tailcount(); ++i) tail.emplace_back(tailed.tailline(i));
          ASSERT_LE(tail.size(), expected.size());
          const auto base = static_cast<std::int32_t>(expected.size() - tail.size());
          ASSERT_EQ(tail, std::vector<std::string>(expected.begin() + base, expected.end()))
              << "tail; utf8 " << utf8 << " width " << width;
          tailed.loadall();
          EXPECT_EQ(tailed.tailjoin(), base);
        }
        tailed.loadall();
        EXPECT_EQ(lines(tailed), expected);
      }
    }
  }
  EXPECT_GT(tails, 50);
}

TEST_F(Lister, LoadingLargeAndOddFiles)
{
  // Lines across the read blocks, a CR LF split between two reads, and a
  // line longer than a read block.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Zeile " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  text += std::string((1 << 20) + 5000, 'L') + "\n";
  text += "last \xE4";
  const std::string path = file("big.txt", text);
  TLister li(1, 80, 1, 25, 1, "");
  li.readfromfile(path, 0, false);
  EXPECT_EQ(lines(li), breaker(text, false, TUnicodeLineBreaker::no_wrap));
  EXPECT_EQ(li.flines.count(), 20002);
  EXPECT_LT(li.flines.memoryused(), text.size() * 3 / 2 + (2 << 20));

  // From an offset on.
  TLister from(1, 80, 1, 25, 1, "");
  from.readfromfile(path, 14, false);
  EXPECT_EQ(from.flines[0], "1");
  EXPECT_EQ(from.flines[1], "Zeile 2");

  // A byte-order mark makes a code page 437 text UTF-8.
  const std::string bom = file("bom.txt", "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F\ndrei\tx\n");
  TLister b(1, 80, 1, 25, 1, "");
  b.readfromfile(bom, 0, false);
  EXPECT_EQ(lines(b), (std::vector<std::string>{"gr\xC3\xBC\xC3\x9F", "drei    x"}));

  // Broken at the width, at a word boundary.
  const std::string wrap = file("wrap.txt", "eins zwei drei vier\n");
  TLister narrow(1, 10, 1, 25, 1, "");
  narrow.readfromfile(wrap, 0, true);
  EXPECT_EQ(lines(narrow), (std::vector<std::string>{"eins zwei ", "drei vier"}));
}

TEST_F(Lister, LineStoreGrowsWithItsText)
{
  // A page of lines takes a small block, not a megabyte.
  ListerLines few;
  for (int i = 0; i < 30; ++i) few.add("Zeile " + std::to_string(i));
  EXPECT_LT(few.memoryused(), std::size_t{64} << 10);

  // Many megabytes over the growing blocks, the large ones and long lines
  // of their own: every line keeps its text and mark.
  ListerLines many;
  auto text = [](int i) {
    if (i % 50000 == 7) return std::string((std::size_t{600} << 10) + i % 13, static_cast<char>('a' + i % 26));
    return "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), 'x');
  };
  std::size_t bytes = 0;
  for (int i = 0; i < 200000; ++i) {
    many.add(text(i));
    bytes += text(i).size();
    if (i % 3 == 0) many.setmark(i, true);
  }
  ASSERT_EQ(many.count(), 200000);
  for (int i = 0; i < 200000; i += 997)
    for (const int k : {i, i + 1, i + 2}) {
      ASSERT_EQ(many[k], text(k)) << k;
      EXPECT_EQ(many.marked(k), k % 3 == 0) << k;
    }
  EXPECT_EQ(many[50007], text(50007));
  EXPECT_LT(many.memoryused(), bytes * 3 / 2 + (std::size_t{2} << 20));
}

TEST_F(Lister, HeaderAndSignature)
{
  std::string text;
  for (int i = 1; i <= 15; ++i) text += (i == 12 ? "-- " : i == 5 ? "--" : "Text " + std::to_string(i)) + "\n";
  const std::string path = file("sig.txt", text);
  TLister li(1, 80, 1, 25, 1, "/SIG/");
  li.readfromfile(path, 0, false);
  EXPECT_EQ(li.signaturposition, 11);
  EXPECT_EQ(li.fheadertext.size() <= 40 || li.fheadertext.find("...") != std::string::npos, true);
  EXPECT_NE(li.fheadertext.find("sig.txt"), std::string::npos);

  // Found as well when the text arrives in pieces.
  std::mt19937 rng(5);
  TLister grown(1, 80, 1, 25, 1, "/SIG/");
  loadgrowing(grown, file("sig2.txt", ""), text, rng, false);
  EXPECT_EQ(grown.signaturposition, 11);

  TLister nosig(1, 80, 1, 25, 1, "");
  nosig.readfromfile(path, 0, false);
  EXPECT_EQ(nosig.signaturposition, TLister::nosignature);

  const std::string none = file("none.txt", "-- x\n--\n");
  TLister other(1, 80, 1, 25, 1, "/SIG/");
  other.readfromfile(none, 0, false);
  EXPECT_EQ(other.signaturposition, TLister::nosignature);
}

TEST_F(Lister, DebugLines)
{
  setloglevel("lister", 5);
  const std::string path = file("log.txt", "x\n");
  {
    TLister li(1, 80, 1, 25, 1, "");
    li.readfromfile(path, 0, false);
  }
  std::vector<std::string> seen;
  for (const auto& line : lastlogmessages())
    if (line.find("TLister.") != std::string::npos) seen.push_back(line.substr(line.find("TLister.")));
  ASSERT_GE(seen.size(), 4u);
  const std::vector<std::string> last(seen.end() - 4, seen.end());
  EXPECT_EQ(last, (std::vector<std::string>{"TLister.CreateWithOptions", "TLister.Create",
                                            "TLister.ReadFromFile, Filename: <" + path + ">", "TLister.Destroy"}));
}

TEST_F(Lister, MissingFileRaisesAndAddsNothing)
{
  TLister li(1, 80, 1, 25, 1, "");
  li.addline("kept");
  EXPECT_THROW(li.readfromfile((dir_ / "missing.txt").string(), 0, false), EFOpenError);
  EXPECT_EQ(li.flines.count(), 1);
}

}  // namespace
}  // namespace dunrik
