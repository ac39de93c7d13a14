// The net topics of the server editor, typed through per net type: what
// each stores in the server's row and parameter file, the passwords shown
// as stars, the QWK extras with the converter's net-mail types and the
// board list.
#include "config/servers/nettopics.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/qwkcfg.h"
#include "base/resource.h"
#include "ui/maske.h"
#include "servertopics_fixture.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

class NetTopics : public test::TopicsUi {
 protected:
  // One server of net type nt with its parameter file b and row script;
  // Edit, the topic downs entries below the first, the form's keys, OK.
  BoxRec run(int nt, BoxRec b, int downs, const std::vector<taste>& form, int script = 0)
  {
    clearboxes();
    addserver("SRV", nt, b, "karl");
    withtable("BOXEN", [&](DB d) {
      dbgotop(d);
      dbwriteint(d, "Script", script);
    });
    edb_pos = 1;
    runlist(chars("e") + std::vector<taste>(static_cast<std::size_t>(downs), keydown) + keys({keycr}) + form +
            chars("o"));
    return bfgof("SRV", static_cast<std::uint8_t>(nt));
  }
  static std::vector<taste> yes() { return chars(std::string(1, yesno[0])); }
  static std::vector<taste> no() { return chars(std::string(1, yesno[1])); }
  static BoxRec defaults(int nt)
  {
    BoxRec b;
    defaultboxpar(static_cast<std::uint8_t>(nt), &b);
    return b;
  }
};

TEST_F(NetTopics, ZConnectAliasAndReplyTo)
{
  struct Case {
    const char* what;
    int script;
    std::vector<taste> keys;
    int wantscript;
    std::string replyto;
  } const cases[] = {
      // Reply-to, then the alias switch.
      {"alias on, value 32 cleared", 32 | 8 | 1, field("me@example.org") + yes() + keys({ctrlenter}), 4 | 8 | 1,
       "me@example.org"},
      {"alias off", 4, keys({keycr}) + no() + keys({ctrlenter}), 0, ""},
      {"Esc stores nothing", 4 | 32, keys({keyesc}), 4 | 32, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(2, defaults(2), 3, c.keys, c.script);
    EXPECT_EQ(rowint("SRV", "Script"), c.wantscript);
    EXPECT_EQ(rowstr("SRV", "ReplyTo"), c.replyto);
  }
}

TEST_F(NetTopics, FidoAreaManagerAndInternationalAddressing)
{
  BoxRec b = defaults(30);
  b.localintl = true;
  b.areapw = "AREAPW";
  // Area manager name, its password (shown as stars), "+", subject, intl.
  bool masked = false;
  play(chars("e") + keys({keydown, keydown, keydown, keycr}) + field("Areamgr") + keys({keycr, keycr, keycr}) + yes() +
           keys({ctrlenter}) + chars("o"),
       [&] {
         const int y = rowof(getres2(926, 4));
         if (y != 0 && row(y).find("******") != std::string::npos && row(y).find("AREAPW") == std::string::npos)
           masked = true;
       });
  clearboxes();
  addserver("SRV", 30, b, "karl");
  edb_pos = 1;
  unisel(kListBoxen, true, "");
  EXPECT_TRUE(masked);
  EXPECT_EQ(rowstr("SRV", "NameOMaps"), "Areamgr");
  const BoxRec after = bfgof("SRV", 30);
  EXPECT_FALSE(after.localintl);
  EXPECT_EQ(after.areapw, "AREAPW");
}

TEST_F(NetTopics, UucpBoardManagerKinds)
{
  struct Case {
    int bmtyp;
    std::vector<taste> kind;  // keys in the kind field
    int want;
    std::string shown;
  } const cases[] = {
      {0, {keycr}, 5, "manuell"},
      {2, {keycr}, 2, "GUP"},
      {1, keys({f2, keyhome, keydown, keydown, keydown, keycr, keycr}), 4, "Changesys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bmtyp);
    BoxRec b = defaults(40);
    b.bmtyp = static_cast<std::uint8_t>(c.bmtyp);
    std::string seen;
    // UUCP: point, modem, names, UUCP. Reply-to, then the kind.
    play(chars("e") + keys({keydown, keydown, keydown, keycr, keycr}) + c.kind + keys({keydown, keydown, keydown, keydown}) +
             yes() + keys({ctrlenter}) + chars("o"),
         [&] {
           const int y = rowof(getres2(928, 4));
           if (y != 0 && seen.empty()) seen = row(y);
         });
    clearboxes();
    addserver("SRV", 40, b, "karl");
    edb_pos = 1;
    unisel(kListBoxen, true, "");
    EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
    EXPECT_EQ(bfgof("SRV", 40).bmtyp, c.want);
    EXPECT_EQ(rowint("SRV", "Script"), 4);  // the alias switch
  }
}

TEST_F(NetTopics, InternetServersStoreTheirValuesWhole)
{
  struct Case {
    const char* what;
    int nt, downs;
    std::vector<taste> keys;
    std::function<void(const BoxRec&)> check;
  } const cases[] = {
      {"NNTP", 50, 1,
       field("news.example.org") + field("1190") + field("user") + field("pw") + field("1000000") + field("1000000"),
       [](const BoxRec& b) {
         EXPECT_EQ(b.nntp_ip, "news.example.org");
         EXPECT_EQ(b.nntp_port, 1190);
         EXPECT_EQ(b.nntp_id, "user");
         EXPECT_EQ(b.nntp_pwd, "pw");
         EXPECT_EQ(b.nntp_initialnewscount, 1000000);
         EXPECT_EQ(b.nntp_maxnews, 1000000);
       }},
      {"POP3", 51, 1,
       field("pop.example.org") + field("user") + field("pw") + yes() + keys({keycr}) + yes() +
           keys({keycr, keycr, keycr}) + field("100000"),
       [](const BoxRec& b) {
         EXPECT_EQ(b.pop3_ip, "pop.example.org");
         EXPECT_EQ(b.pop3_pwd, "pw");
         EXPECT_TRUE(b.pop3_clear);
         EXPECT_TRUE(b.pop3_apop);
         EXPECT_EQ(b.pop3_maxmailsize, 100000);
       }},
      {"SMTP", 51, 2, field("smtp.example.org") + field("user") + field("pw") + yes() + keys({keycr}) + yes() + keys({keycr}),
       [](const BoxRec& b) {
         EXPECT_EQ(b.smtp_ip, "smtp.example.org");
         EXPECT_EQ(b.smtp_id, "user");
         EXPECT_TRUE(b.smtp_secureloginmandatory);
         EXPECT_TRUE(b.smtpafterpop);
       }},
      {"IMAP", 52, 1, field("imap.example.org") + field("user") + field("pw") + keys({keycr}) + yes() + keys({keycr, keycr}),
       [](const BoxRec& b) {
         EXPECT_EQ(b.imap_ip, "imap.example.org");
         EXPECT_EQ(b.imap_pwd, "pw");
         EXPECT_TRUE(b.imap_onlynew);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(run(c.nt, defaults(c.nt), c.downs, c.keys));
  }
}

TEST_F(NetTopics, QwkBoardPrefixAloneOrWithTheConvertersSettings)
{
  // Without the settings file only the board prefix.
  EXPECT_EQ(run(31, defaults(31), 1, field("/QWK/") + keys({ctrlenter})).magicbrett, "/QWK/");
  // With it and the converter: its net-mail types and the boards of the
  // board list are offered.
  std::ofstream(dir + "/SRV.QFG") << "BBS: SRV\r\nNMT: 0\r\nNMA: old\r\nBEB: /OLD/\r\nMID: 2\r\n[brettstart]\r\nkeep\r\n";
  std::ofstream(dir + "/SRV.BL") << "  0 General talk\r\n 12 Netmail area\r\nxx skipped\r\n";
  std::ofstream(dir + "/dovek.exe") << "#!/bin/sh\necho '0 Fido netmail'\necho '7 Internet mail'\n";
  ASSERT_EQ(chmod((dir + "/dovek.exe").c_str(), 0700), 0);
  EXPECT_EQ(appqwkechos("SRV"), (std::vector<std::string>{"General talk", "Netmail area"}));
  const auto nmts = readnmta();
  ASSERT_EQ(nmts.size(), 2u);
  EXPECT_EQ(nmts[1], (std::pair<int, std::string>{7, "Internet mail"}));
  // Prefix, net-mail type (the second), net-mail board (the second); a
  // choice taken from a list stays in its field, Enter moves on.
  run(31, defaults(31), 1,
      field("/QWK/") + keys({f2, keyhome, keydown, keycr, keycr, f2, keyhome, keydown, keycr, ctrlenter}));
  QfgRec q;
  readqfg("SRV", q);
  EXPECT_EQ(q.nmt, 7);
  EXPECT_EQ(q.netecho, "Netmail area");
  EXPECT_EQ(q.bretter, "/QWK/");
}

}  // namespace
}  // namespace dunrik
