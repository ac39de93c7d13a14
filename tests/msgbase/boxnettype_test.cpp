#include "msgbase/boxnettype.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "msgbase/hooks.h"
#include "msgformat/nettype.h"

namespace dunrik {
namespace {

class BoxNetType : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear()
  {
    resetsettings();
    resetmsgbasehooks();
  }
};

// ---------------------------------------------------------------------------
// Server functions, against a fake BOXEN table.

class NetTypeServers : public BoxNetType {
 protected:
  void SetUp() override
  {
    BoxNetType::SetUp();
    boxen = {
        {"ZERBOX", {0, "zer.domain", ""}},      {"OLDONE", {1, "", ""}},
        {"ZCBOX", {2, ".zc.de", ""}},          {"MAGIC", {3, "magic.net", ""}},
        {"PRONET", {4, ".pro", ""}},           {"FIDOBOX", {30, "fidonet", ""}},
        {"UUCPBOX", {40, "uucp.example", "gate.example"}},
        {"CLIENT", {41, "client.example", "unused.example"}},
        {"POP", {51, "pop.example", ""}},      {"ODD", {99, "odd.example", ""}},
        {"M\x8eUSE", {20, "maus.de", ""}},
    };
    msgbasehooks.boxenlookup.install([this](const std::string& name) -> std::optional<BoxenNetRecord> {
      asked.push_back(name);
      auto it = boxen.find(name);
      if (it == boxen.end()) return std::nullopt;
      return it->second;
    });
  }
  std::map<std::string, BoxenNetRecord> boxen;
  std::vector<std::string> asked;
};

TEST_F(NetTypeServers, NetTypeOfAServer)
{
  EXPECT_EQ(ntboxnetztyp("uucpbox"), 40);
  EXPECT_EQ(asked.back(), "UUCPBOX");
  EXPECT_EQ(ntboxnetztyp("M\x84use"), 20);  // ä in code page 437
  EXPECT_EQ(asked.back(), "M\x8eUSE");
  EXPECT_EQ(ntboxnetztyp("unbekannt"), 0);
  defaultbox = "Magic";
  EXPECT_EQ(ntboxnetztyp(""), 3);
  EXPECT_EQ(asked.back(), "MAGIC");
}

TEST_F(NetTypeServers, BinaryMessagesAtAServer)
{
  EXPECT_FALSE(ntbinarybox("FidoBox"));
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

TEST_F(BoxNetType, WithoutAFakeTheMessageBaseAnswers)
{
  // The hooks' fallbacks are the message base's own routines (the BOXEN
  // lookup against real tables: Schema.NetTypeHooksAnswerFromTables); with
  // MSGS not open the current message has net type 0.
  EXPECT_EQ(mbnetztyp(), 0);
}

TEST_F(BoxNetType, NetTypeOfTheCurrentMessage)
{
  int32_t field = 0;
  msgbasehooks.msgsnetztyp.install([&] { return field; });
  for (uint32_t f : {0x00000028u, 0x02000028u, 0xffffff33u, 0x00000100u}) {
    field = static_cast<int32_t>(f);
    EXPECT_EQ(mbnetztyp(), f & 0xff) << std::hex << f;
  }
}

}  // namespace
}  // namespace dunrik
