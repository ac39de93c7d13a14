/*
 * Compares the functions that answer questions about a net type, a number from 0 to 255, with
 * tables of expected answers. The yes/no predicates are checked against a tab-separated data file:
 * its rows are read into a matrix, the global settings are switched through a set of combinations,
 * and each function is called for each number. Functions with other results are compared with
 * lists written in the code. The settings and the server counts are global variables, so the
 * fixture resets them around each test.
 */
#include "base/settings.h"
#include "msgformat/nettype.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dunrik {
namespace {

// Tests here write to global settings. Resetting before and after means a test neither inherits
// values from an earlier one nor leaves its own behind, even when an assertion ends it early.
class NetType : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear()
  {
    resetsettings();
  }
};

// ---------------------------------------------------------------------------
// The capability matrix: every predicate of the capability table, every net
// type 0-255, under every combination of settings that can change an answer.

using Predicate = bool (*)(uint8_t);

// The keys must match the row names of the data file exactly, because the matrix test finds the
// functions through them. A predicate added here also needs a row there, and the other way round,
// or that test fails.
const std::map<std::string, Predicate>& predicates()
{
  static const std::map<std::string, Predicate> table = {
      {"ntzconnect", ntzconnect},         {"ntconv", ntconv},
      {"ntzdatum", ntzdatum},             {"ntzcablage", ntzcablage},
      {"ntbinary", ntbinary},             {"ntmime", ntmime},
      {"ntbinencode", ntbinencode},       {"ntdomainreply", ntdomainreply},
      {"ntrfccompatibleid", ntrfccompatibleid},
      {"ntmaf", ntmaf},                   {"ntpromaf", ntpromaf},
      {"ntquickmaps", ntquickmaps},       {"ntnude", ntnude},
      {"ntareamgr", ntareamgr},           {"ntnomaps", ntnomaps},
      {"ntmapsothers", ntmapsothers},     {"ntmapsbrettliste", ntmapsbrettliste},
      {"ntautozer", ntautozer},           {"ntgrossuser", ntgrossuser},
      {"ntgrossbrett", ntgrossbrett},     {"ntkleinbrett", ntkleinbrett},
      {"ntonline", ntonline},             {"ntnetcall", ntnetcall},
      {"ntonepw", ntonepw},               {"ntkomkette", ntkomkette},
      {"ntorigid", ntorigid},             {"ntempfbest", ntempfbest},
      {"ntmsg0", ntmsg0},                 {"ntnamespace", ntnamespace},
      {"ntbrettempf", ntbrettempf},       {"nteditbrettempf", nteditbrettempf},
      {"ntrealname", ntrealname},         {"ntrealumlaut", ntrealumlaut},
      {"ntheaderumlaut", ntheaderumlaut}, {"ntcancel", ntcancel},
      {"ntcancelpm", ntcancelpm},         {"ntersetzen", ntersetzen},
      {"ntpmreply", ntpmreply},           {"ntfollowup", ntfollowup},
      {"ntrfc", ntrfc},                   {"ntfidoform", ntfidoform},
      {"ntcrossam", ntcrossam},           {"ntcrosspm", ntcrosspm},
      {"ntextprot", ntextprot},           {"ntorigweiter", ntorigweiter},
      {"ntpmteledata", ntpmteledata},     {"ntamteledata", ntamteledata},
      {"ntsec", ntsec},                   {"ntoptiso", ntoptiso},
      {"ntibm", ntibm},                   {"ntpgp", ntpgp},
      {"ntgrosspw", ntgrosspw},           {"ntdwctl", ntdwctl},
      {"ntbrettebene", ntbrettebene},     {"ntbcc", ntbcc},
      // On a MSGS Netztyp field; a net type is such a field with no high bits.
      {"ntreplytoall", [](uint8_t nt) { return ntreplytoall(nt); }},
  };
  return table;
}

// The settings switches the answers depend on, by the names the matrix uses.
const std::map<std::string, bool*>& switches()
{
  // Holds pointers to the live globals, so writing through an entry changes what the predicates
  // see on their next call.
  static const std::map<std::string, bool*> table = {
      {"zc_mime", &zc_mime},
      {"smallnames", &smallnames},
      {"ombrelverkettung", &ombrelverkettung},
      {"adrpmonly", &adrpmonly},
      {"pgp_uucp", &pgp_uucp},
      {"pgp_fido", &pgp_fido},
      {"fidobin", &fidobin},
      {"zc_xposts", &zc_xposts},
  };
  return table;
}

// One combination of the switches, in the order of switches().
using SwitchState = std::map<std::string, bool>;

void apply(const SwitchState& state)
{
  // Writes only the switches named in the state. The states built by settingstates() name each
  // switch, so one call fully replaces the combination before it. An unknown name makes at()
  // throw.
  for (const auto& [name, value] : state) *switches().at(name) = value;
}

struct Matrix {
  std::vector<int> columns;  // -1 is "others"
  // Each row is a predicate name with its cells. Cell i belongs to columns[i], and readmatrix()
  // makes sure that both have the same length.
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
};

std::vector<std::string> splittabs(const std::string& line)
{
  std::vector<std::string> cells;
  std::istringstream in(line);
  // An empty cell between two tabs is kept, but one after the last tab is lost: "a\t\tb" gives
  // three cells and "a\t" only one. A row whose last cell is empty therefore comes out too short
  // and is refused by readmatrix().
  for (std::string cell; std::getline(in, cell, '\t');) {
    cells.push_back(cell);
  }
  return cells;
}

// The first line that is neither empty nor a comment is the header with the net type numbers; the
// lines after it are predicates. A missing file or a row of the wrong length throws, which fails
// the test instead of checking less.
Matrix readmatrix()
{
  std::ifstream in(std::string(DUNRIK_TEST_DATA) + "/nettype/capabilities.tsv");
  if (!in) {
    throw std::runtime_error("capabilities.tsv missing");
  }
  Matrix m;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    auto cells = splittabs(line);
    if (m.columns.empty()) {
      // Skips cell 0, which heads the column of predicate names.
      for (size_t i = 1; i < cells.size(); ++i) {
        m.columns.push_back(cells[i] == "others" ? -1 : std::stoi(cells[i]));
      }
      continue;
    }
    // The extra one is the name in front of the cells. Without this check a short row would be
    // indexed past its end later.
    if (cells.size() != m.columns.size() + 1) {
      throw std::runtime_error("capabilities.tsv: bad row " + cells[0]);
    }
    m.rows.emplace_back(cells[0], std::vector<std::string>(cells.begin() + 1, cells.end()));
  }
  return m;
}

// What a matrix cell says for the given settings.
bool expected(const std::string& cell, const SwitchState& s)
{
  if (cell == "1") return true;
  if (cell == "0") return false;
  // What is left is a switch name, or "!" and a switch name. For "!adrpmonly" the name is looked
  // up without its first character, and comparing with true inverts the value: switch on gives
  // false, switch off gives true.
  bool negate = cell[0] == '!';
  return s.at(cell.substr(negate ? 1 : 0)) != negate;
}

// Eight switches have 256 combinations; 18 are used: all off, all on, and for each switch the two
// states in which it alone differs from the rest. That is enough to expose a predicate that joins
// two switches where the table names one: "a or b" differs from "a" when b alone is on, and "a and
// b" differs when a alone is on.
std::vector<SwitchState> settingstates()
{
  std::vector<SwitchState> states;
  SwitchState off, on;
  for (const auto& [name, field] : switches()) {
    off[name] = false;
    on[name] = true;
  }
  states.push_back(off);
  states.push_back(on);
  for (const auto& [name, field] : switches()) {
    // Starts from a full copy, so that the state still names all the switches and apply() leaves
    // none at an old value.
    SwitchState one = off;
    one[name] = true;
    states.push_back(one);
    SwitchState allbutone = on;
    allbutone[name] = false;
    states.push_back(allbutone);
  }
  return states;
}

TEST_F(NetType, EveryPredicateAnswersItsCapabilityTable)
{
  Matrix m = readmatrix();
  ASSERT_FALSE(m.columns.empty());
  ASSERT_EQ(m.columns.back(), -1) << "the last column stands for the other numbers";

  // Names met in the file. The loop proves that each row has a function, and the check at the end
  // of the test proves that each function has a row.
  std::map<std::string, bool> seen;
  std::set<std::string> wrong;
  for (const auto& [name, cells] : m.rows) {
    auto fn = predicates().find(name);
    ASSERT_NE(fn, predicates().end()) << "no function for " << name;
    seen[name] = true;
    // Checks the cells before they are evaluated, because expected() would throw on an unknown
    // switch name without telling which cell was at fault.
    for (const auto& cell : cells) {
      if (cell != "0" && cell != "1") {
        ASSERT_TRUE(switches().count(cell.substr(cell[0] == '!' ? 1 : 0))) << cell;
      }
    }
    for (const SwitchState& state : settingstates()) {
      apply(state);
      // The counter is an int, since a uint8_t would wrap from 255 to 0 and the loop would never
      // end.
      for (int nt = 0; nt < 256; ++nt) {
        // Begins with the "others" column, which the test has just required to be the last, and
        // moves to a listed column if the number has one. The inner loop stops before the last
        // column for that reason.
        size_t col = m.columns.size() - 1;
        for (size_t i = 0; i + 1 < m.columns.size(); ++i) {
          if (m.columns[i] == nt) col = i;
        }
        bool want = expected(cells[col], state);
        // Mismatches are collected instead of reported one by one, as a single broken predicate
        // could fail in 18 * 256 = 4608 calls. The set merges equal messages from different
        // states, and 20 entries are the limit.
        if (fn->second(static_cast<uint8_t>(nt)) != want && wrong.size() < 20) {
          wrong.insert(name + "(" + std::to_string(nt) + ") should be " +
                          (want ? "true" : "false") + " [" + cells[col] + "]");
        }
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  for (const auto& [name, fn] : predicates()) {
    EXPECT_TRUE(seen.count(name)) << name << " is not in the capability table";
  }
}

TEST_F(NetType, SettingsStartAtTheirDefaults)
{
  // Moves values away from their defaults first, so that the checks below prove that
  // resetsettings() writes them. Of the switches, zc_xposts is the one whose default is true.
  zc_xposts = false;
  fidobin = true;
  ntused[40] = 3;
  defaultbox = "X";
  resetsettings();
  EXPECT_TRUE(zc_xposts);
  EXPECT_FALSE(zc_mime || smallnames || ombrelverkettung || adrpmonly || pgp_uucp || pgp_fido || fidobin);
  // The counts have 100 places, so net types 100 to 255 must not be used as an index into them.
  EXPECT_EQ(ntused, (std::array<int32_t, 100>{}));
  EXPECT_EQ(defaultbox, "");
  // With the defaults a ZConnect server may crosspost and a Z-Netz alt one
  // writes user names in capitals.
  EXPECT_TRUE(ntcrossam(nt_zconnect));
  EXPECT_TRUE(ntgrossuser(nt_znetz));
}

// ---------------------------------------------------------------------------
// Functions with other results, over every net type: the listed numbers,
// and the answer for all the others.

template <typename T>
void checkall(const char* name, T (*fn)(uint8_t), const std::map<int, T>& listed, T others)
{
  for (int nt = 0; nt < 256; ++nt) {
    // A number missing from the list must give the value passed as others, so an answer that
    // changes for an unlisted net type fails as well.
    auto it = listed.find(nt);
    EXPECT_EQ(fn(static_cast<uint8_t>(nt)), it == listed.end() ? others : it->second)
        << name << "(" << nt << ")";
  }
}

TEST_F(NetType, ValueFunctionsOverEveryNetType)
{
  // The template argument is spelled out because the plain 1 at the end would be deduced as int
  // and clash with the uint8_t of the function.
  checkall<uint8_t>("ntmessageid", ntmessageid,
                    {{0, 1}, {2, 2}, {3, 2}, {4, 6}, {10, 1}, {11, 1}, {20, 3}, {30, 4},
                     {31, 1}, {40, 5}, {41, 5}, {50, 5}, {51, 5}, {52, 1}},
                    1);
  checkall<uint8_t>("ntdomaintype", ntdomaintype,
                    {{0, 0}, {1, 0}, {2, 5}, {3, 1}, {4, 7}, {5, 8}, {9, 8}, {10, 2}, {11, 2},
                     {20, 3}, {30, 4}, {31, 3}, {40, 6}, {41, 8}, {50, 8}, {51, 8}, {52, 8},
                     {90, 3}},
                    8);
  // 2147483647 is the largest int32_t and stands for no limit in practice; three net types have a
  // real limit of 40 or 60.
  checkall<int32_t>("ntbetrefflen", ntbetrefflen, {{0, 40}, {4, 40}, {3, 60}}, 2147483647);
  checkall<uint8_t>("ntboxnamelen", ntboxnamelen,
                    {{0, 8}, {2, 20}, {3, 10}, {4, 9}, {10, 15}, {11, 10}, {20, 8}, {30, 15},
                     {31, 15}, {40, 20}, {41, 20}, {50, 20}, {51, 20}, {52, 8}},
                    8);
  checkall<std::string>("ntdefaultdomain", ntdefaultdomain,
                        {{2, ".invalid"}, {4, ".pro"}, {30, "fidonet"}}, "");
  checkall<uint8_t>("ntrelogin", ntrelogin,
                    {{30, 0}, {31, 0}, {50, 0}, {51, 0}, {11, 1}, {40, 1}}, 2);
  checkall<bool>("ntdownarcpath", ntdownarcpath, {{2, true}, {30, true}}, false);
  checkall<bool>("ntfilename", ntfilename, {{2, true}, {40, true}, {41, true}}, false);
}

TEST_F(NetType, NamesOfTheFourteenNetTypesAndOfUnknownOnes)
{
  const std::map<int, std::string> names = {
      {0, "Z-Netz alt"}, {2, "ZConnect"},    {3, "MagicNET"},    {4, "ProNET"},
      {10, "QuickMail"}, {11, "GS-Mailbox"}, {20, "MausTausch"}, {30, "Fido"},
      {31, "QWK"},       {40, "RFC/UUCP"},   {41, "RFC/Client"}, {50, "NNTP"},
      {51, "POP3/SMTP"}, {52, "IMAP"}};
  for (int nt = 0; nt < 256; ++nt) {
    auto it = names.find(nt);
    // A number without a name still yields a printable text: "? " and the number, so 1 gives "?
    // 1".
    EXPECT_EQ(ntname(static_cast<uint8_t>(nt)),
              it == names.end() ? "? " + std::to_string(nt) : it->second);
  }
  EXPECT_EQ(ntname(1), "? 1");
}

// ---------------------------------------------------------------------------
// Edge cases.

TEST_F(NetType, EdgeCases)
{
  EXPECT_FALSE(ntzconnect(1));
  EXPECT_TRUE(ntconv(5));
  EXPECT_EQ(ntbetrefflen(nt_zconnect), 2147483647);
  EXPECT_EQ(ntdomaintype(41), 8);
  EXPECT_EQ(ntdomaintype(90), 3);
  EXPECT_EQ(grosschar(true), ">");
  EXPECT_EQ(grosschar(false), "");
}

// The upper three bytes must not matter. 0x00000200 has a low byte of 0 and answers like net type
// 0, although a 2 stands in the next byte. 0x00000129 ends in 0x29 = 41 and answers like 41.
TEST_F(NetType, MsgsFieldPredicatesLookAtTheLowByteOnly)
{
  struct Case {
    uint32_t field;
    bool replytoall;
    bool envelopes;
  };
  const Case cases[] = {
      {0x00000002, true, false},  {0x7f000002, true, false},  {0xffffff02, true, false},
      {0x00000200, false, false}, {0x01000014, false, true},  {0x00002834, false, true},
      {0xffffff33, true, true},   {0x00000129, true, true},   {0x00000000, false, false},
  };
  for (const Case& c : cases) {
    // The functions take a signed field, so 0xffffff02 arrives as a negative number and must still
    // be read as 2.
    int32_t field = static_cast<int32_t>(c.field);
    EXPECT_EQ(ntreplytoall(field), c.replytoall) << std::hex << c.field;
    EXPECT_EQ(ntenvelopes(field), c.envelopes) << std::hex << c.field;
  }
}

// Message ids and addresses are judged separately. Two equal numbers have compatible ids in each
// such row, but not always compatible addresses: 99 with itself gives true and false.
TEST_F(NetType, CompatibilityOfTwoNetTypes)
{
  struct Case {
    uint8_t n1, n2;
    bool mid, adr;
  };
  const Case cases[] = {
      {0, 0, true, false},   {1, 1, true, false},   {4, 4, true, false},
      {2, 40, true, true},   {3, 51, true, false},  {20, 52, false, true},
      {52, 52, true, true},  {3, 20, false, false}, {50, 41, true, true},
      {30, 2, false, false}, {2, 0, false, false},  {99, 99, true, false},
      {41, 52, true, true},  {51, 52, true, true},
  };
  for (const Case& c : cases) {
    // Tries the pair in both orders, because the answer may not depend on which net type comes
    // first.
    for (auto [a, b] : {std::pair{c.n1, c.n2}, std::pair{c.n2, c.n1}}) {
      EXPECT_EQ(ntmidcompatible(a, b), c.mid) << int(a) << "," << int(b);
      EXPECT_EQ(ntadrcompatible(a, b), c.adr) << int(a) << "," << int(b);
    }
  }
}

TEST_F(NetType, ServerCountsPerNetType)
{
  auto& used = ntused;
  // With no servers at all, ntzonly() already answers true; it turns false once a server of
  // another kind is counted.
  EXPECT_FALSE(ntbrettempfused());
  EXPECT_TRUE(ntzonly());
  used[0] = 4;  // Z-Netz alt servers only
  EXPECT_TRUE(ntzonly());
  EXPECT_FALSE(ntbrettempfused());
  used[20] = 1;
  EXPECT_FALSE(ntzonly());
  EXPECT_FALSE(ntbrettempfused());
  // Each of the four types is tried alone and set back to 0, so that an earlier one can't be the
  // reason for the answer. The server of type 20 is still counted and is known from the line above
  // not to cause it.
  for (int nt : {3, 4, 30, 31}) {
    used[nt] = 1;
    EXPECT_TRUE(ntbrettempfused()) << nt;
    used[nt] = 0;
  }
  used[20] = 0;
  // 99 is the last valid index of the counts, so this also shows that the search reaches their
  // end.
  used[99] = 1;
  EXPECT_FALSE(ntzonly());
}

TEST_F(NetType, AddressCheckAndNormalisationAreNotProvided)
{
  std::string addr = "user@example.org";
  // Both functions answer false, and the second must leave the caller's string as it was.
  EXPECT_FALSE(ntvalidaddress(nt_uucp, addr));
  EXPECT_FALSE(ntnormalizeaddress(nt_uucp, addr));
  EXPECT_EQ(addr, "user@example.org");
}

}  // namespace
}  // namespace dunrik
