/*
 * Pins down the string helpers: searching and cutting, words and tokens, case and character-set
 * conversion, addresses and links in a line, paths and lists. Positions count from 1, and a miss
 * is 0 for some helpers but length plus one for others. Letters outside ASCII are mostly written
 * as code page 437 bytes in hex escapes. Several helpers change their argument in place, so those
 * checks run in sequence on one string. The path test borrows a global setting and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/settings.h"
#include "base/strings.h"

namespace dunrik {

TEST(Strings, PositionsAndPieces)
{
  EXPECT_EQ(cpos('b', "abcb"), 2);
  EXPECT_EQ(cpos('x', ""), 0);
  // The x variants report a miss as length plus one, here 3 + 1 = 4, where cpos reports 0.
  EXPECT_EQ(cposx('x', "abc"), 4);
  EXPECT_EQ(rightpos('b', "abcb"), 4);
  EXPECT_EQ(posx("cd", "abcdef"), 3);
  EXPECT_EQ(posx("x", "abc"), 4);
  EXPECT_EQ(posn("ab", "abxab", 2), 4);
  EXPECT_EQ(posn("ab", "abxab", 5), 0);
  EXPECT_EQ(posn("ab", "abxab", 9), 0);
  EXPECT_EQ(countchar('a', "banana"), 3);
  EXPECT_EQ(mid("abcdef", 3), "cdef");
  EXPECT_EQ(mid("abc", 0), "abc");
  EXPECT_EQ(mid("abc", 4), "");
  EXPECT_EQ(firstchar(""), '\0');
  EXPECT_EQ(lastchar("xyz"), 'z');
  // A tab counts as blank: it stands at 3, ahead of the space at 5.
  EXPECT_EQ(blankpos("ab\tc d"), 3);
  EXPECT_EQ(blankposx("abc"), 4);
  // One shared character is enough; here it is the c.
  EXPECT_TRUE(multipos("xyc", "abc"));
  EXPECT_FALSE(multipos("xyz", "abc"));
  EXPECT_EQ(without("a-b_c-", "-_"), "abc");
  EXPECT_EQ(range('a', 'e'), "abcde");
  EXPECT_EQ(range('e', 'a'), "");
  EXPECT_EQ(reverse("abc"), "cba");
  EXPECT_EQ(copystr("abc", 2, 10), "bc");
  EXPECT_EQ(copystr("abc", 5, 1), "");
  EXPECT_EQ(rightstr("abc", 2), "bc");

  std::string s = "xaxbx";
  // Only the first match is replaced; the x at positions 3 and 5 of the input stay.
  repstr(s, "x", "YY");
  EXPECT_EQ(s, "YYaxbx");
  trimfirstchar(s, 'Y');
  trimlastchar(s, 'x');
  EXPECT_EQ(s, "Yaxb");
  truncstr(s, 2);
  EXPECT_EQ(s, "Ya");
  deletefirstchar(s);
  deletelastchar(s);
  // The string is already empty here, so this call must leave it alone.
  deletelastchar(s);
  EXPECT_EQ(s, "");
}

TEST(Strings, WordsAndTokens)
{
  int pos = 0;
  EXPECT_TRUE(wordposition(2, "  ab  cd", ' ', pos));
  // Runs of blanks count as one gap: ab fills 3 and 4, blanks 5 and 6, so word two starts at 7.
  EXPECT_EQ(pos, 7);
  EXPECT_FALSE(wordposition(0, "ab", ' ', pos));
  EXPECT_FALSE(wordposition(3, "ab cd", ' ', pos));
  // The result runs up to the next space, and a tab does not end a word here. A word number that
  // does not exist returns the whole input.
  EXPECT_EQ(extractword(2, "one two\tthree"), "two\tthree");
  EXPECT_EQ(extractword(3, "one two"), "one two");
  EXPECT_EQ(extractword(0, "one two"), "one two");
  EXPECT_EQ(extractwordex(2, "a;;b;c", ';'), "b");
  EXPECT_EQ(wordcount("  "), 0);
  EXPECT_EQ(wordcount("a  b "), 2);
  EXPECT_EQ(wordcountex("a,b; c", ",; "), 3);

  struct TokenCase {
    bool bychars;  // gettokenc instead of gettoken
    const char* delim;
    const char* in;
    const char* token;
    const char* rest;
  };
  // The first row's rest is the second row's input, as when a line is eaten token by token. With
  // gettokenc a run of delimiters is swallowed whole, yet a leading one still yields an empty
  // token.
  const TokenCase cases[] = {
      {false, " ", "  key value\tmore ", "key", "value\tmore"},
      {false, " ", "value\tmore", "value", "more"},
      {false, "=", "key = value", "key", "value"},
      {false, "=", " lone ", "lone", ""},
      {true, ", ", "a, b", "a", "b"},
      {true, ", ", "a,, ", "a", ""},
      {true, ",", ",a", "", "a"},
      {true, ",", "abc", "abc", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    // Both functions cut the token off s itself, so the rest can only be compared after this call.
    EXPECT_EQ(c.bychars ? gettokenc(s, c.delim) : gettoken(s, c.delim), c.token) << c.in;
    EXPECT_EQ(s, c.rest) << c.in;
  }
}

TEST(Strings, Comparison)
{
  EXPECT_EQ(smatch("abc", "abc"), 3);
  EXPECT_EQ(smatch("abc", "abd"), 2);
  EXPECT_EQ(smatch("abc", ""), 0);
  EXPECT_EQ(simatch("ABC", "abx"), 2);
  // True means equal, the reverse of the C function's zero.
  EXPECT_TRUE(stricmp("Hello", "hELLO"));
  EXPECT_FALSE(stricmp("Hello", "Hell"));

  // Prefixes and suffixes regardless of the case of A-Z; other bytes exact.
  struct Case {
    std::string_view s, part;
    bool starts, ends;
  };
  for (const Case& c : {Case{"MULTIPART/mixed", "multipart/", true, false},
                        Case{"a.EXE", ".exe", false, true},
                        Case{"abc", "abc", true, true},
                        Case{"abc", "", true, true},
                        Case{"ab", "abc", false, false},
                        Case{"\x84rger", "\x8Er", false, false},  // no code page 437 folding
                        Case{"* 3 exists", "EXISTS", false, true}}) {
    EXPECT_EQ(startswithnocase(c.s, c.part), c.starts) << c.s << " " << c.part;
    EXPECT_EQ(endswithnocase(c.s, c.part), c.ends) << c.s << " " << c.part;
  }
}

TEST(Strings, ControlCharactersMadeVisible)
{
  // Controls become a caret and the character 64 away: 0x1b gives [ and 0x7f gives ?. The explicit
  // length 14 keeps the embedded NUL, and the split literals stop a hex escape from swallowing a
  // following b or e.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"go away\x1b]0;pwned\a\x1b[2J", "go away^[]0;pwned^G^[[2J"},
      {std::string("nul\0cr\rlf\ndel\x7f", 14), "nul^@cr^Mlf^Jdel^?"},
      {"tab\tstays", "tab\tstays"},
      {"\x81" "ber gr\x94\xe1" "er", "\x81" "ber gr\x94\xe1" "er"},  // code page 437 letters stay
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(visiblecontrols(in), out) << in;
    EXPECT_EQ(hascontrols(in), in != out) << in;
  }
}

TEST(Strings, HexDigits)
{
  const std::string_view digits = "0123456789abcdefABCDEF";
  for (std::size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(hexdigitval(digits[i]), static_cast<int>(i < 16 ? i : i - 6)) << digits[i];
  // These include the direct neighbours of the three digit ranges, where an off-by-one bound would
  // show.
  for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\xff', '\0'}) EXPECT_EQ(hexdigitval(c), -1) << int(c);
}

TEST(Strings, CaseOfCodePage437)
{
  EXPECT_EQ(locase('A'), 'a');
  EXPECT_EQ(locase('\x8E'), '\x84');  // Ä
  EXPECT_EQ(locase('\xA5'), '\xA4');  // Ñ
  EXPECT_EQ(locase('\xE1'), '\xE1');  // ß stays
  EXPECT_EQ(topstr("hELLO wORLD"), "Hello world");
  EXPECT_EQ(topstr(""), "");
  EXPECT_EQ(topallstr("HELLO WORLD"), "Hello World");
  EXPECT_EQ(topallstr("mcDONALD"), "mcDonald");
  EXPECT_EQ(topallstr("\x99STERREICH"), "\x99sterreich");  // Österreich
  EXPECT_EQ(topallstr("GRO\xE1" "ES"), "Gro\xE1" "Es");   // ß separates words

  std::string s = "Gr\x94\xE1" "e \x87" "a";  // Größe ça
  upstring(s);
  EXPECT_EQ(s, "GR\x99\xE1" "E \x80" "A");
  lostring(s);
  EXPECT_EQ(s, "gr\x94\xE1" "e \x87" "a");
  EXPECT_EQ(upper437("Gr\x94\xE1" "e \x87" "a"), "GR\x99\xE1" "E \x80" "A");
  EXPECT_EQ(lower437("GR\x99\xE1" "E \x80" "A"), "gr\x94\xE1" "e \x87" "a");
  EXPECT_EQ(asciiupper('a'), 'A');
  EXPECT_EQ(asciiupper('\x84'), '\x84');  // �: A-Z only
  EXPECT_EQ(asciilower('Z'), 'z');
  EXPECT_EQ(asciilower('\x8E'), '\x8E');
  // Accented letters without a capital of their own lose the accent.
  EXPECT_EQ(fileuppercase("\x83\x85\xA0"), "AAA");
  // The counter is an int because a char could never reach 256. Bytes that lowcase437 leaves alone
  // are skipped.
  for (int c = 0; c < 256; ++c) {
    // Lower-casing a capital and upper-casing it again gives it back.
    char ch = static_cast<char>(c);
    if (lowcase437(ch) != ch) {
      EXPECT_EQ(upcase437(lowcase437(ch)), ch) << c;
    }
  }

  s = "Gr\x94\xE1" "e";
  ukonvstr(s, 10);
  EXPECT_EQ(s, "Groesse");
  s = "Gr\x94\xE1" "e";
  // The second argument limits the expanded result: ö already takes two places, so four characters
  // end at Groe.
  ukonvstr(s, 4);
  EXPECT_EQ(s, "Groe");
  s = "\x8E\x99\x9A\x90\x82\x84\x81";
  ukonvstr(s, 99);
  EXPECT_EQ(s, "AeOeUeEeaeue");
}

TEST(Strings, CodePageTables)
{
  EXPECT_EQ(isotoibm("\xC4\xD6\xDC\xE4\xF6\xFC\xDF" "abc"), "\x8E\x99\x9A\x84\x94\x81\xE1" "abc");
  EXPECT_EQ(isotoibm("\x80\x81\xA0"), "\x80\xB1 ");
  // Tab survives while control 0x01 turns into a space; line-drawing bytes become plain - and |.
  EXPECT_EQ(ibmtoiso("\x8E\x84\xE1\x09\x01\x15\xC4\xB3"), "\xC4\xE4\xDF\x09 \xA7-|");
  // Every code page 437 letter that ISO-8859-1 has comes back unchanged.
  for (int c = 0x80; c < 0x100; ++c) {
    uint8_t iso = ibm2isotab[c];
    // 0xD7 and 0xF7 are the times and division signs, not letters. The reverse table starts at
    // 0x80, hence the offset in the lookup.
    if (iso >= 0xC0 && iso != 0xD7 && iso != 0xF7 && c < 0xA6) {
      EXPECT_EQ(iso2ibmtab[iso - 0x80], c) << c;
    }
  }
  std::string mac = "\x80\x8A\xA7";
  mac2ibm(mac.data(), mac.size());
  EXPECT_EQ(mac, "\x8E\x84\xE1");
  EXPECT_EQ(decoderot13string("Hello, World!"), "Uryyb, Jbeyq!");
  EXPECT_EQ(decoderot13string(decoderot13string("Zz09\x84")), "Zz09\x84");
}

TEST(Strings, Codes)
{
  EXPECT_EQ(b30(0), "00000");
  EXPECT_EQ(b30((1 << 30) - 1), "+++++");
  EXPECT_EQ(b30(-1), "+++++");  // bits above 29 are ignored
  // Each digit holds six bits, so five digits cover 30. 36 fits in the last digit, while 64
  // carries into the next and gives 00010.
  EXPECT_EQ(b30(36), "0000$");
  EXPECT_EQ(b30(64), "00010");
  EXPECT_TRUE(creditcardok("4111 1111 1111 1111"));
  // The two numbers differ only in the check digit: their Luhn sums are 70 and 67, and only a
  // multiple of ten passes.
  EXPECT_TRUE(creditcardok("79927398713"));
  EXPECT_FALSE(creditcardok("79927398710"));
}

TEST(Strings, MailAddressInALine)
{
  const std::string line = "Write to <joe.doe@example.com>.";
  EXPECT_EQ(mailstring(line, false), "joe.doe@example.com");
  // With true the line comes back without the address; with false the address alone, or the whole
  // line if there is none.
  EXPECT_EQ(mailstring(line, true), "Write to <>.");
  EXPECT_EQ(mailstring("mail: ._joe@host.de_. now", false), "joe@host.de");
  EXPECT_EQ(mailstring("no address", false), "no address");
  EXPECT_EQ(mailstring("@", false), "@");
  EXPECT_EQ(mailstring("\x84joe@x", false), "joe@x");
}

TEST(Strings, UrlInALine)
{
  struct Case {
    const char* line;
    bool found;
    int x, y;
  };
  const Case cases[] = {
      {"see www.example.com.", true, 5, 20},
      {"see www.exa.mple.com, more", true, 5, 21},
      {"a www.x.de b http://y.de/", true, 14, 26},
      {"mailto:joe@x.de", true, 1, 16},
      {"nothing here", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 proves that a miss really sets both to 0.
    int x = -1, y = -1;
    EXPECT_EQ(findurl(c.line, x, y), c.found) << c.line;
    EXPECT_EQ(x, c.x) << c.line;
    EXPECT_EQ(y, c.y) << c.line;
  }
}

TEST(Strings, PathsAndLists)
{
  EXPECT_EQ(fitpath("C:\\A\\B.TXT", 20), "C:\\A\\B.TXT");
  const std::string longpath = "C:\\DUNRIK\\SOME\\DEEP\\DIR\\FILE.TXT";
  std::string fitted = fitpath(longpath, 20);
  // Exactly 20 characters: 8 from the front, 3 dots and the 9 of \FILE.TXT. A name too long by
  // itself loses its beginning instead.
  EXPECT_EQ(fitted, "C:\\DUNRI...\\FILE.TXT");
  EXPECT_EQ(fitpath("C:\\DIR\\AVERYLONGFILENAME.TXT", 12), "...ENAME.TXT");
  // A Linux path keeps its own separator around the dots.
  EXPECT_EQ(fitpath("/home/user/.dunrik/SEND/exists.MSG", 20), "/home/.../exists.MSG");
  EXPECT_EQ(excludetrailingpathdelimiter("C:\\X\\"), "C:\\X");
  EXPECT_EQ(excludetrailingpathdelimiter("C:\\X"), "C:\\X");
  EXPECT_TRUE(ispathdelimiter("a\\b", 2));
  EXPECT_FALSE(ispathdelimiter("a\\b", 4));
  EXPECT_FALSE(ispathdelimiter("a\\b", 0));

  // tamrixexepath is global, so it is restored below for later tests.
  std::string saved = tamrixexepath;
  tamrixexepath = "/opt/dunrik/bin/dunrik.exe";
  EXPECT_EQ(progpath(), "/opt/dunrik/bin/");
  EXPECT_EQ(progname(), "dunrik");
  tamrixexepath = saved;

  // The last blank separates c from the empty final item; nothing is appended after the last item.
  EXPECT_EQ(stringlisttostring({"a", "b c", ""}), "a b c ");
  EXPECT_EQ(stringlisttostring({}), "");

  auto file = std::filesystem::temp_directory_path() / "dunrik_strings_test.txt";
  stringlistsavetofile({"one", "two"}, file.string());
  // Binary mode keeps the CR LF pairs as written, including the one after the last line.
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "one\r\ntwo\r\n");
  std::filesystem::remove(file);
  EXPECT_THROW(stringlistsavetofile({"x"}, "/nonexistent-dir/x.txt"), std::ios_base::failure);
}

}  // namespace dunrik
