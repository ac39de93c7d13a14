/*
 * Pins the charset name tables and the lookups over them against fixed expectations. The first
 * test walks the alias table itself; the others go through the functions that lead from alias to
 * canonical name, from name to enum value and back, and to and from the ZConnect and Fido
 * spellings. Unknown names raise no error: the canonical lookup hands them back as given and the
 * value lookup yields csUnknown.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dwlib/charsets/charset.h"

namespace dunrik {
namespace {

// Maps only a to z, so the result does not depend on the locale as std::toupper's would.
std::string asciiupper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

TEST(CharsetNames, AliasTableShape) {
  EXPECT_EQ(charsetaliascount, 860);
  std::set<std::string> canonicals, aliases;
  int katakana = 0;
  for (int i = 0; i < charsetaliascount; ++i) {
    std::string alias = charsetaliases[i].alias;
    EXPECT_EQ(alias, asciiupper(alias));
    canonicals.insert(charsetaliases[i].canonical);
    // The insert fails only for a repeated alias, and KATAKANA alone may repeat. With two such
    // entries the 860 rows hold 859 distinct aliases.
    if (!aliases.insert(alias).second) {
      EXPECT_EQ(alias, "KATAKANA");
    }
    if (alias == "KATAKANA") ++katakana;
  }
  EXPECT_EQ(canonicals.size(), 250u);
  EXPECT_EQ(katakana, 2);
  // Every canonical name maps to itself, whatever case it is given in.
  for (const auto& c : canonicals) {
    EXPECT_EQ(mimecharsetcanonicalname(c), c);
    EXPECT_EQ(mimecharsetcanonicalname(asciiupper(c)), c);
  }
  EXPECT_EQ(mimegetcharsetname(csUTF8), "UTF-8");
  EXPECT_EQ(mimegetcharsetname(csUnknown), "x-unknown");
  EXPECT_EQ(kMIMECharsetCount, 28);
}

TEST(CharsetNames, Canonicalisation) {
  struct {
    const char* name;
    const char* canonical;
  } cases[] = {
      {"latin1", "ISO-8859-1"},
      {"l1", "ISO-8859-1"},
      {"iso_8859-1:1987", "ISO-8859-1"},
      {"ISO1", "ISO-8859-1"},
      {"cp437", "IBM437"},
      {"Unicode", "UTF-16"},
      {"katakana", "iso-ir-13"},
      {"x0201", "JIS_X0201"},
      {"X-Foo", "X-Foo"},
      {" latin1", " latin1"},
      {"win-1252", "win-1252"},
      {"Windows-1252", "windows-1252"},
      {"ks_c_5601-1987", "iso-ir-149"},
      {"mac", "macintosh"},
      {"", ""},
  };
  // Blanks are not trimmed: latin1 with a leading space is unknown and comes back whole.
  for (const auto& c : cases) EXPECT_EQ(mimecharsetcanonicalname(c.name), c.canonical) << c.name;
}

TEST(CharsetNames, CharsetValues) {
  struct {
    const char* name;
    TMIMECharsets cs;
  } cases[] = {
      {"x-unknown", csUnknown}, {"", csUnknown},       {"utf-8", csUTF8},
      {"us", csASCII},          {"DIN_66003", csISO646DE}, {"latin-9", csISO8859_15},
      {"cp1255", csUnknown},  // no alias: only "windows-1255" itself
      {"windows-1255", csCP1255},
      // Code page 850 with the euro sign under all of its names.
      {"IBM858", csCP858},      {"cp858", csCP858},      {"IBM00858", csCP858},
      {"CCSID00858", csCP858},  {"CP00858", csCP858},    {"PC-Multilingual-850+euro", csCP858},
  };
  for (const auto& c : cases) EXPECT_EQ(mimegetcharsetfromname(c.name), c.cs) << c.name;
  // Needs csUnknown to lie above all real charsets, since every number below it is taken as one
  // with a name of its own.
  for (int cs = 0; cs < csUnknown; ++cs) {
    auto value = static_cast<TMIMECharsets>(cs);
    EXPECT_EQ(mimegetcharsetfromname(mimegetcharsetname(value)), value) << cs;
  }
  EXPECT_FALSE(isknowncharset("x-unknown"));
  EXPECT_TRUE(isknowncharset("us"));
  EXPECT_FALSE(isknowncharset("KOI8-R"));
}

TEST(CharsetNames, ZConnectNames) {
  struct {
    const char* mime;
    const char* zc;
  } cases[] = {
      {"latin2", "ISO2"},         {"ISO-8859-15", "ISO-8859-15"}, {"utf-16", "UNICODE"},
      {"ISO-8859-10", "ISO10"},   {"latin-8", "ISO14"},           {"ISO-8859-16", "ISO16"},
      {"cp437", "IBM437"},        {"X-Foo", "X-Foo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mimecharsettozc(c.mime), c.zc) << c.mime;
    // The way back ends at the canonical name, not at the spelling given: cp437 becomes IBM437 and
    // stays so.
    EXPECT_EQ(zccharsettomime(c.zc), mimecharsetcanonicalname(c.mime)) << c.zc;
  }
}

TEST(CharsetNames, FidoNames) {
  struct {
    const char* mime;
    const char* chrs;
  } out[] = {
      {"DIN_66003", "GERMAN 1"}, {"cp437", "IBMPC 2"},      {"UTF-8", "UTF-8 3"},
      {"swedish", "FINNISH 1"},  {"ISO-8859-14", "Latin-7 3"}, {"ISO646-CH", "SWISS 1"},
      {"iso646-ch", "iso646-ch 3"}, {"windows-1252", "windows-1252 3"}, {"X-Foo", "X-Foo 3"},
  };
  // ISO646-CH matches only in that case; iso646-ch falls through to the rule for other names,
  // which appends level 3.
  for (const auto& c : out) EXPECT_EQ(mimecharsettofido(c.mime), c.chrs) << c.mime;

  struct {
    const char* chrs;
    const char* mime;
  } in[] = {
      {"  ibmpc 2 ", "IBM437"},      {"LATIN-1 2", "ISO-8859-1"}, {"CP850", "IBM850"},
      {"LATIN-1 5", "LATIN-1 5"},    {"GERMAN 1", "ISO646-DE"},   {"IBMPC 2\r", "IBM437"},
      {"1", "1"},                    {" 2", "2"},
  };
  // Outer blanks and a trailing CR are stripped and case is ignored, yet a known word with an
  // unexpected level, as in LATIN-1 5, is returned whole.
  for (const auto& c : in) EXPECT_EQ(fidocharsettomime(c.chrs), c.mime) << c.chrs;
}

}  // namespace
}  // namespace dunrik
