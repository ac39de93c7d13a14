/*
 * Checks what is derived from a server's row in the BOXEN table (its net type, whether it takes
 * binary messages, its domains) and the net type held in the current message record. One fixture
 * fills BOXEN with a server for each of several net types, and the lookups then go by server name.
 * An empty name stands for the default server, and an unknown name counts as net type 0.
 */
#include "msgbase/boxnettype.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "msgbase_testutil.h"
#include "msgformat/nettype.h"

namespace dunrik {
namespace {

using BoxNetType = MsgbaseTest;

// ---------------------------------------------------------------------------
// Server functions, against a BOXEN table of these servers.

class NetTypeServers : public BoxNetType {
 protected:
  void SetUp() override
  {
    BoxNetType::SetUp();
    // Each record gives net type, domain and boxdomain in that order. The names are in capitals
    // because the lookups seek in capitals.
    const std::map<std::string, BoxenNetRecord> boxen = {
        {"ZERBOX", {0, "zer.domain", ""}},      {"OLDONE", {1, "", ""}},
        {"ZCBOX", {2, ".zc.de", ""}},          {"MAGIC", {3, "magic.net", ""}},
        {"PRONET", {4, ".pro", ""}},           {"FIDOBOX", {30, "fidonet", ""}},
        {"UUCPBOX", {40, "uucp.example", "gate.example"}},
        {"CLIENT", {41, "client.example", "unused.example"}},
        {"POP", {51, "pop.example", ""}},      {"ODD", {99, "odd.example", ""}},
        {"M\x8eUSE", {20, "maus.de", ""}},
    };
    DB b = nullptr;
    dbopen(b, msgbasefile("BOXEN"), dbFlagIndexed);
    for (const auto& [name, rec] : boxen) {
      // dbappend makes the new row current, and the writes below fill that row.
      dbappend(b);
      dbwritestr(b, "boxname", name);
      dbwritestr(b, "dateiname", name);
      dbwriteint(b, "netztyp", rec.netztyp);
      dbwritestr(b, "domain", rec.domain);
      dbwritestr(b, "boxdomain", rec.boxdomain);
    }
    // The functions under test get a server name and not this handle, so the fixture gives the
    // table up before they run.
    dbclose(b);
  }
};

TEST_F(NetTypeServers, NetTypeOfAServer)
{
  // Looked up in capitals (code page 437: ä finds Ä).
  EXPECT_EQ(ntboxnetztyp("uucpbox"), 40);
  EXPECT_EQ(ntboxnetztyp("M\x84use"), 20);  // ä in code page 437
  EXPECT_EQ(ntboxnetztyp("unbekannt"), 0);
  // The default server's name goes through the same lookup in capitals, so "Magic" finds MAGIC.
  defaultbox = "Magic";
  EXPECT_EQ(ntboxnetztyp(""), 3);
}

TEST_F(NetTypeServers, BinaryMessagesAtAServer)
{
  EXPECT_FALSE(ntbinarybox("FidoBox"));
  // The switch decides for the Fido server alone; the other answers here follow from the net type.
  fidobin = true;
  EXPECT_TRUE(ntbinarybox("FidoBox"));
  EXPECT_TRUE(ntbinarybox("ZCBox"));
  EXPECT_FALSE(ntbinarybox("Magic"));
  EXPECT_TRUE(ntbinarybox("nirgends"));  // unknown server: net type 0
}

TEST_F(NetTypeServers, DomainsOfServers)
{
  struct Case {
    const char* box;
    const char* autodomain_own;
    const char* autodomain_other;
    const char* serverdomain;
  };
  // Own and other differ just for zcbox, where another user gets .invalid. The boxdomain counts
  // for net type 40 but not for 41, so client's "unused.example" must never appear. pronet and
  // fidobox have a domain in the table and still yield an empty one.
  const Case cases[] = {
      {"zerbox", ".ZER", ".ZER", ".ZER"},
      {"oldone", ".ZER", ".ZER", ".ZER"},
      {"zcbox", ".zc.de", ".invalid", ".zc.de"},
      {"magic", "", "", ""},                      // address form 1 has no domain field
      {"pronet", "", "", ""},                     // address form 7
      {"fidobox", "", "", ""},                    // address form 4
      {"uucpbox", "uucp.example", "uucp.example", "gate.example"},
      {"client", "client.example", "client.example", "client.example"},
      {"pop", "pop.example", "pop.example", "pop.example"},
      {"odd", "odd.example", "odd.example", "odd.example"},  // unknown net type: form 8
      {"unbekannt", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ntautodomain(c.box, true), c.autodomain_own) << c.box;
    EXPECT_EQ(ntautodomain(c.box, false), c.autodomain_other) << c.box;
    EXPECT_EQ(ntserverdomain(c.box), c.serverdomain) << c.box;
  }
  defaultbox = "UUCPBOX";
  EXPECT_EQ(ntautodomain("", false), "uucp.example");
  EXPECT_EQ(ntserverdomain(""), "gate.example");
}

TEST_F(BoxNetType, WithMsgsClosedTheCurrentMessageHasNetTypeZero)
{
  // With no open table there is no record to read, and the answer must be 0 without an attempt to
  // do so.
  closedatabases();
  EXPECT_EQ(mbnetztyp(), 0);
}

TEST_F(BoxNetType, NetTypeOfTheCurrentMessage)
{
  // Only the low byte is the net type: 0x02000028 gives 0x28 = 40 and 0x00000100 gives 0.
  // 0xffffff33 is negative once stored as int32_t and must still give 0x33 = 51, with no sign
  // carried over.
  for (uint32_t f : {0x00000028u, 0x02000028u, 0xffffff33u, 0x00000100u}) {
    addrec(10, 0, 0, 0, static_cast<int32_t>(f));
    EXPECT_EQ(mbnetztyp(), f & 0xff) << std::hex << f;
  }
}

}  // namespace
}  // namespace dunrik
