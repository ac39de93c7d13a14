// The point, connection, miscellaneous and sysop topics of the server
// editor: the point-data forms per net type against screen snapshots, the
// UUCP protocol switches, the modem refusal, the client transport with
// "SERVERS.DAT", the external client started with the server file as one
// argument, and what the miscellaneous and sysop forms store.
#include "config/servers/pointtopics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/strings.h"
#include "config/servers/misctopics.h"
#include "ui/maske.h"
#include "../platform/scratch.h"
#include "servertopics_fixture.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

class PointTopics : public test::TopicsUi {
 protected:
  static BoxRec defaults(int nt)
  {
    BoxRec b;
    defaultboxpar(static_cast<std::uint8_t>(nt), &b);
    return b;
  }
  static std::vector<taste> yes() { return chars(std::string(1, yesno[0])); }
  static std::vector<taste> no() { return chars(std::string(1, yesno[1])); }
  static std::vector<taste> enters(int n) { return std::vector<taste>(static_cast<std::size_t>(n), keycr); }
  // Edit, the topic downs entries below the first, then the form's keys
  // and OK of the list; the screen before the first form key in seen.
  BoxRec run(int nt, const BoxRec& b, int downs, const std::vector<taste>& form, int script = 0,
             const std::string& fn = "SRV")
  {
    clearboxes();
    addserver("SRV", nt, b, "karl", fn);
    withtable("BOXEN", [&](DB d) {
      dbgotop(d);
      dbwriteint(d, "Script", script);
    });
    edb_pos = 1;
    runlistseeing(chars("e") + enters(0) + std::vector<taste>(static_cast<std::size_t>(downs), keydown) +
                      keys({keycr}) + form + chars("o"),
                  static_cast<std::size_t>(downs) + 2);
    return bfgof(fn, static_cast<std::uint8_t>(nt));
  }
  std::string golden(const std::string& name) const
  {
    return std::string(DUNRIK_TEST_DATA) + "/config/" + name;
  }
  std::string screentext() const
  {
    std::string s;
    for (const std::string& r : seen) s += r + "\n";
    return s;
  }
};

// The point-data form of each net type shows its own field set.
TEST_F(PointTopics, PointDataFieldSetsPerNetType)
{
  // Every packer of the defaults is at hand.
  std::filesystem::create_directory(dir + "/bin");
  for (const char* p : {"pkzip", "pkunzip", "freeze", "gzip", "bzip2", "compress"}) {
    std::ofstream(dir + "/bin/" + p).close();
    std::filesystem::permissions(dir + "/bin/" + p, std::filesystem::perms::owner_all);
  }
  const test::EnvGuard path("PATH", dir + "/bin");
  for (int nt : {0, 2, 30, 40}) {
    SCOPED_TRACE(nt);
    BoxRec b = defaults(nt);
    b.passwort = "SECRET";
    run(nt, b, 0, keys({keyesc}));
    const std::string file = golden("pointdata_" + std::to_string(nt) + ".txt");
    if (std::getenv("DUNRIK_UPDATE_GOLDEN") != nullptr) std::ofstream(file, std::ios::binary) << screentext();
    std::ifstream f(file, std::ios::binary);
    std::stringstream want;
    want << f.rdbuf();
    EXPECT_EQ(screentext(), want.str());
    EXPECT_EQ(screentext().find("SECRET"), std::string::npos);
  }
}

// An RFC/UUCP point on a modem line: G on and g off stores "G"; all off
// keeps the form open (the last protocol error) until Esc.
TEST_F(PointTopics, UucpProtocolSwitches)
{
  BoxRec b = defaults(40);
  b.conn_mode = 1;
  b.uuprotos = "teg";
  b.sizenego = true;
  b.uparcer = b.downarcer = b.unfreezer = b.ungzipper = b.unbzipper = "sh";
  // Login, password, point, mode, phone; packers, unpackers, switches and
  // sizes: 17 fields before G (host, port, t and e are off on a modem).
  BoxRec after = run(40, b, 0, enters(17) + yes() + keys({keycr}) + no() + keys({test::TopicsUi::ctrlenter}));
  EXPECT_EQ(after.uuprotos, "G");
  EXPECT_TRUE(errors.empty());
  // Esc on the changed form asks first: yes.
  after = run(40, b, 0, enters(17) + keys({keycr}) + no() + keys({test::TopicsUi::ctrlenter, keyesc}) + chars("y"));
  EXPECT_EQ(after.uuprotos, "teg");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), 909);
}

TEST_F(PointTopics, StoredValuesOfThePointForms)
{
  const bool all[6] = {true, true, true, true, true, true};
  const bool gonly[6] = {false, false, false, true, false, false};
  EXPECT_EQ(uuprotostring(all, true), "Ggzf");
  EXPECT_EQ(uuprotostring(all, false), "teGgzf");
  EXPECT_EQ(uuprotostring(gonly, false), "g");
  struct Aka {
    const char* list;
    const char* want;
  } const akas[] = {
      {"OWN OTHER", "OTHER"},     {"OTHER own", "OTHER"},   {"A OWN B", "A B"},
      {"OWNER OTHER", "OWNER OTHER"}, {"XOWN", "XOWN"},     {"", ""},
  };
  for (const Aka& a : akas) EXPECT_EQ(dropownaka(a.list, "OWN"), a.want) << a.list;
  for (std::uint8_t m : {1, 2, 3}) EXPECT_EQ(connmodeof(connmodename(m)), m);
  EXPECT_EQ(connmodeof("nonsense"), 1);
}

// A Fido point: the point number becomes the point name, the node switch
// value 4 of the row's script, and the own name leaves the AKA list.
TEST_F(PointTopics, FidoPointStoresNumberNodeAndAkas)
{
  BoxRec b = defaults(30);
  b.conn_mode = 1;
  b.additionalservers = "SRV";
  b.uparcer = b.downarcer = "sh";
  BoxRec after = run(30, b, 0, field("7") + keys({test::TopicsUi::ctrlenter}), 1);
  EXPECT_EQ(rowstr("SRV", "pointname"), "7");
  EXPECT_EQ(after.pointname, "7");
  EXPECT_EQ(after.additionalservers, "");
  EXPECT_EQ(rowint("SRV", "Script"), 1);
}

TEST_F(PointTopics, ModemFormOnlyForModemLines)
{
  BoxRec b = defaults(30);
  b.conn_mode = 2;
  run(30, b, 1, {});
  ASSERT_EQ(fehlers.size(), 1u);
  EXPECT_EQ(fehlers[0], getres2(921, 13));
  // Client server: the port field's digit is stored.
  b = defaults(41);
  b.bport = 1;
  b.baud = 9600;
  // Connect wait to modem init (min. cps is open for Zmodem), then the port;
  // the fields with the program's overflow marks and pick arrows.
  masksetarrowspace(true);
  masksetmausarrows(true);
  const BoxRec after = run(41, b, 3, enters(9) + field("COM3") + keys({test::TopicsUi::ctrlenter}));
  EXPECT_EQ(after.bport, 3);
  // The unit follows the speed field's pick arrow, clear of it.
  int unitrows = 0;
  for (const std::string& r : seen) unitrows += r.find("9600 \x19 " + getres2(921, 12)) != std::string::npos;
  EXPECT_EQ(unitrows, 1);
}

TEST_F(PointTopics, ServersDatSections)
{
  std::string many = "[NNTP]\n";
  for (int i = 1; i <= 25; ++i) many += "news" + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    std::vector<std::string> want;
  } const cases[] = {
      {"comments and blanks skipped", "[POP3]\n# c\n; c\n\n  pop.a  \npop.b\n[SMTP]\nsmtp.a\n", "POP3",
       {"pop.a", "pop.b"}},
      {"header with more letters", "[smtp servers]\nsmtp.a\n", "SMTP", {"smtp.a"}},
      {"no section", "[POP3]\npop.a\n", "NNTP", {}},
      {"at most 20", many, "NNTP", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir + "/SERVERS.DAT") << c.file;
    const std::vector<std::string> got = readserversdat(c.section);
    if (std::string(c.what) == "at most 20") {
      ASSERT_EQ(got.size(), 20u);
      EXPECT_EQ(got.back(), "news20");
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
  std::filesystem::remove(dir + "/SERVERS.DAT");
  EXPECT_TRUE(readserversdat("POP3").empty());
}

// The news limit shows in KB and goes back times 1024; the note box
// after the form waits for a key.
TEST_F(PointTopics, TransportNewsLimit)
{
  for (auto [stored, shown, saved] : {std::tuple{512000, "500", 512000}, {1000, "0", 0}}) {
    SCOPED_TRACE(stored);
    BoxRec b = defaults(41);
    b.clientnewsmaxlen = stored;
    const BoxRec after = run(41, b, 1, keys({test::TopicsUi::ctrlenter, keycr}));
    std::string value;
    for (const std::string& r : seen)
      if (const std::size_t at = r.find(getres2(920, 126)); at != std::string::npos)
        value = trim(r.substr(at + getres2(920, 126).size(), 4));
    EXPECT_EQ(value, shown);
    EXPECT_EQ(after.clientnewsmaxlen, saved);
  }
}

// A program named as the external configuration runs with the server's
// file name in place of "$CONFIG", as one argument also where the
// command quotes the placeholder.
TEST_F(PointTopics, ExternalClientGetsTheServerFileAsOneArgument)
{
  std::filesystem::create_directory(dir + "/CLIENT");
  const std::string record = dir + "/args.txt";
  {
    std::ofstream s(dir + "/CLIENT/STUB.BAT");
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << record << "'\n";
  }
  std::filesystem::permissions(dir + "/CLIENT/STUB.BAT", std::filesystem::perms::owner_all);
  BoxRec b = defaults(41);
  b.clientpath = "CLIENT\\";
  const BoxRec after = run(41, b, 2, field("STUB.BAT \"$CONFIG\" x"));
  std::ifstream f(record);
  std::stringstream got;
  got << f.rdbuf();
  EXPECT_EQ(got.str(), "[SRV]\n[x]\n");
  EXPECT_EQ(after.clientexterncfg, "STUB.BAT \"$CONFIG\" x");
}

// A command line that starts with "start" runs the rest of the line, and
// is stored as it was typed.
TEST_F(PointTopics, AStartedProgramRunsTheRestOfTheLine)
{
  std::filesystem::create_directory(dir + "/CLIENT");
  const std::string record = dir + "/args.txt";
  {
    std::ofstream s(dir + "/CLIENT/stub");
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << record << "'\n";
  }
  std::filesystem::permissions(dir + "/CLIENT/stub", std::filesystem::perms::owner_all);
  BoxRec b = defaults(41);
  b.clientpath = "CLIENT\\";
  const test::EnvGuard path("PATH", dir + "/CLIENT:" + std::getenv("PATH"));
  const std::string line = "START stub $CONFIG y";
  const BoxRec after = run(41, b, 2, field(line));
  std::ifstream f(record);
  std::stringstream got;
  got << f.rdbuf();
  EXPECT_EQ(got.str(), "[SRV]\n[y]\n");
  EXPECT_EQ(after.clientexterncfg, line);
}

TEST_F(PointTopics, ExternalWithoutClientDirectoryReturnsToTheClientTopic)
{
  BoxRec b = defaults(41);
  b.clientpath = "MISSING\\";
  // The error, then the pushed keys reopen the editor on the client topic.
  run(41, b, 2, keys({keyesc}));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], 951);
}

TEST_F(PointTopics, ExclusionPeriods)
{
  using P = std::array<std::string, 2>;
  struct Case {
    P in, want;
  } const cases[] = {
      {{"12:00", "  :  "}, {kFreeSlot, kFreeSlot}},
      {{"12:00", "13:30"}, {"12:00", "13:30"}},
      {{"1 :00", "13:30"}, {kFreeSlot, kFreeSlot}},
      {{kFreeSlot, kFreeSlot}, {kFreeSlot, kFreeSlot}},
  };
  for (const Case& c : cases) EXPECT_EQ(exclusionperiod(c.in), c.want) << c.in[0] << "-" << c.in[1];
}

// The netcall-of-all switch is value 2 of the row's script; other values
// stay.
TEST_F(PointTopics, MiscNetcallOfAllServers)
{
  struct Case {
    int script;
    std::vector<taste> sw;
    int want;
  } const cases[] = {{1, no(), 3}, {2 | 16, yes(), 16}, {2, keys({}), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    BoxRec b = defaults(0);
    b.o_passwort = "ONLINE";
    b.passwort = "OTHER";
    // Password, log, script; four periods; script; filters; substitutes;
    // the two replace switches, then the netcall-of-all switch.
    const BoxRec after =
        run(0, b, 4, enters(3 + 8 + 1 + 2 + 2 + 2) + c.sw + keys({test::TopicsUi::ctrlenter}), c.script);
    EXPECT_EQ(rowint("SRV", "Script"), c.want);
    EXPECT_EQ(after.passwort, "OTHER");  // two passwords: nothing copied
    // The switch and its label stay inside the box: its right frame follows.
    int framed = 0;
    for (const std::string& r : seen)
      if (const std::size_t p = r.find(getres2(924, 12)); p != std::string::npos)
        framed += r.find_first_of("\xb3\xba", p) != std::string::npos;
    EXPECT_EQ(framed, 1);
  }
}

// Sysop mode without both directories: error 971 and the form again;
// Esc keeps the old script and directories.
TEST_F(PointTopics, SysopModeNeedsBothDirectories)
{
  BoxRec b = defaults(0);
  b.sysopinp = "IN.DAT";
  b.sysopout = "";
  const BoxRec after = run(0, b, 5, yes() + keys({test::TopicsUi::ctrlenter, keyesc}), 16);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), 971), 1);
  EXPECT_EQ(rowint("SRV", "Script"), 16);
  EXPECT_FALSE(after.sysopmode);
  EXPECT_EQ(after.sysopinp, "IN.DAT");
  // Both given: stored, and the no-server switch off clears value 16.
  BoxRec done = run(0, b, 5, yes() + keys({keycr, keycr}) + field("OUT.DAT") + enters(3) + no() +
                                 keys({test::TopicsUi::ctrlenter}),
                    16 | 1);
  EXPECT_TRUE(done.sysopmode);
  EXPECT_EQ(done.sysopout, "OUT.DAT");
  EXPECT_EQ(rowint("SRV", "Script"), 1);
}

}  // namespace
}  // namespace dunrik
