// The server name forms: the fields each net type shows, the derivations
// of user name and domain from a mail address, and the "names" topics of
// the server editor with renames, the files that follow and the
// default-server marks.
#include "config/servers/servernames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startchecks.h"
#include "base/resource.h"
#include "base/settings.h"
#include "msgformat/nettype.h"
#include "servertopics_fixture.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

class ServerNames : public test::TopicsUi {
 protected:
  // Edit, entry downs+1 of the topic menu, the form's keys, then "OK".
  void edittopic(int downs, const std::vector<taste>& form)
  {
    edb_pos = 1;
    runlist(chars("e") + std::vector<taste>(static_cast<std::size_t>(downs), keydown) + keys({keycr}) + form +
            chars("o"));
  }
};

TEST_F(ServerNames, EachNetTypeShowsItsFields)
{
  // The labels of the optional fields: board manager, Fido name, domain,
  // server domain, mail address, FQDN.
  const int optional[] = {7, 4, 9, 10, 12, 11};
  struct Case {
    int nt;
    std::vector<int> shown;  // of the optional labels
  } const cases[] = {
      {0, {7}},          {2, {7, 9, 11}},        {3, {7, 9}},  {4, {7, 9}}, {20, {}},
      {30, {4, 9}},      {31, {}},               {40, {9, 10, 12, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nt);
    std::vector<int> shown;
    play({keyesc}, [&] {
      for (int line : optional)
        if (rowof(getres2(912, line)) != 0) shown.push_back(line);
      EXPECT_NE(rowof(getres2(912, c.nt == 30 ? 1 : 2)), 0);
      EXPECT_EQ(rowof(getres2(912, 8)) != 0, ntrealname(static_cast<std::uint8_t>(c.nt)));
    });
    NameValues v;
    bool brk = false;
    nameread(static_cast<std::uint8_t>(c.nt), v, "T", brk);
    EXPECT_TRUE(brk);
    std::vector<int> want;
    for (int line : optional)
      if (std::find(c.shown.begin(), c.shown.end(), line) != c.shown.end()) want.push_back(line);
    EXPECT_EQ(shown, want);
  }
}

TEST_F(ServerNames, AnRfcUucpServerTakesUserAndDomainFromTheMailAddress)
{
  // From the name field down to the mail address.
  const std::vector<taste> tomail(static_cast<std::size_t>(5 + (ntrealname(40) ? 1 : 0)), keydown);
  struct Case {
    const char* what;
    std::string user, domain, email;
    std::vector<taste> keys;
    std::vector<int> errors;
    bool brk;
    std::string wantuser, wantdomain;
  } const cases[] = {
      {"user and domain from the address", "", "", "karl@mail.example.org", {ctrlenter}, {}, false, "karl",
       ".example.org"},
      {"a user name stays", "otto", "", "karl@mail.example.org", {ctrlenter}, {}, false, "otto", ".example.org"},
      {"a domain stays", "", ".my.org", "karl@mail.example.org", {ctrlenter}, {}, false, "karl", ".my.org"},
      {"an invalid address: error 908, the form again", "", "", "karl", keys({ctrlenter}) + tomail +
           field("karl@example.org") + keys({ctrlenter}), {908}, false, "karl", ".org"},
      {"neither user nor address: the note, the form again", "", "", "", keys({ctrlenter, keyesc}), {940}, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    play(c.keys);
    NameValues v;
    v.name = "UB";
    v.user = c.user;
    v.domain = c.domain;
    v.email = c.email;
    bool brk = false;
    nameread(40, v, "T", brk);
    EXPECT_EQ(brk, c.brk);
    EXPECT_EQ(errors, c.errors);
    if (!c.brk) {
      EXPECT_EQ(v.user, c.wantuser);
      EXPECT_EQ(v.domain, c.wantdomain);
    }
  }
}

TEST_F(ServerNames, RenamingMovesTheFilesAndCarriesBothDefaultMarks)
{
  BoxRec b;
  defaultboxpar(30, &b);
  addserver("2:240/5", 30, b, "Karl", "02400005");
  touch("02400005.BL", "boards");
  defaultbox = deffidobox = "2:240/5";
  // Fido: point, modem, names.
  edittopic(2, field("2:240/6") + keys({ctrlenter}));
  EXPECT_EQ(rowstr("2:240/6", "dateiname"), "02400006");
  EXPECT_TRUE(exists("02400006.BFG"));
  EXPECT_TRUE(exists("02400006.BL"));
  EXPECT_FALSE(exists("02400005.BFG"));
  EXPECT_FALSE(exists("02400005.BL"));
  EXPECT_EQ(mode("02400006.BFG"), 0600);
  EXPECT_EQ(bfgof("02400006", 30).boxname, "2:240/6");
  EXPECT_EQ(defaultbox, "2:240/6");
  EXPECT_EQ(deffidobox, "2:240/6");
}

TEST_F(ServerNames, TheNamesTopicRenamesChecksAndCarriesTheMarks)
{
  struct Case {
    const char* what;
    std::string defbox, deffido;
    std::string newname;
    std::vector<int> errors;
    std::string row, file;            // the row (by name) and file name afterwards
    std::string wantdef, wantfido;
  } const cases[] = {
      // Only the case changes: no duplicate test, the default server
      // follows (compared ignoring case).
      {"case only", "zc", "", "ZC", {}, "ZC", "ZC", "ZC", ""},
      {"a name the other server has", "X", "", "other", {921}, "ZC", "ZC", "X", ""},
      // The default Fido server is compared exactly.
      {"the Fido mark in the same case", "X", "zc", "NEW", {}, "NEW", "NEW", "X", "NEW"},
      {"the Fido mark in another case", "X", "ZC", "NEW", {}, "NEW", "NEW", "X", "ZC"},
      {"both marks", "ZC", "zc", "NEW", {}, "NEW", "NEW", "NEW", "NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearboxes();
    errors.clear();
    addbox("zc", 2, "KARL");
    addbox("OTHER", 2, "KARL");
    withtable("BOXEN", [](DB d) {
      for (dbgotop(d); !dbeof(d); dbskip(d, 1)) dbwritestr(d, "NameOMaps", "MAPS");
    });
    BoxRec b;
    defaultboxpar(2, &b);
    writebox("ZC", &b);
    defaultbox = c.defbox;
    deffidobox = c.deffido;
    edb_pos = 1;
    // The list shows OTHER first; ZConnect: point, modem, names.
    runlist(keys({keydown}) + chars("e") + keys({keydown, keydown, keycr}) + field(c.newname) + keys({ctrlenter}) +
            chars("o"));
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(upper437(rowstr(c.row, "dateiname")), c.file);
    EXPECT_EQ(rowstr(c.row, "boxname"), c.errors.empty() ? c.newname : "zc");
    EXPECT_TRUE(exists(c.file + ".BFG"));
    EXPECT_EQ(defaultbox, c.wantdef);
    EXPECT_EQ(deffidobox, c.wantfido);
  }
}

TEST_F(ServerNames, InternetAndClientServersTakeTheirNamesFromTheMailAddress)
{
  addbox("NEWS", 50, "old");
  addbox("ISP", 41, "old");
  BoxRec b;
  defaultboxpar(41, &b);
  b.clientpath = "CLIENT\\";
  b.clientexec = "client.sh $CONFIG";
  writebox("ISP", &b);
  ASSERT_TRUE(std::filesystem::create_directory(dir + "/CLIENT"));
  // NNTP (the second row): the names topic first; the mail address is
  // the fourth field.
  runlist(keys({keydown}) + chars("e") + keys({keycr, keydown, keydown, keydown}) + field("karl@news.example.org") +
          keys({ctrlenter}) + chars("o"));
  EXPECT_EQ(rowstr("NEWS", "username"), "karl");
  EXPECT_EQ(rowstr("NEWS", "EMail"), "karl@news.example.org");
  EXPECT_EQ(bfgof("NEWS", 50).username, "karl");
  // RFC/Client: the client topic first; the mail address is the third.
  edittopic(0, keys({keydown, keydown}) + field("otto@mail.example.org") + keys({ctrlenter}));
  EXPECT_EQ(rowstr("ISP", "username"), "otto");
  EXPECT_EQ(rowstr("ISP", "Domain"), ".example.org");
  EXPECT_EQ(rowstr("ISP", "Pointname"), "mail");
  const BoxRec isp = bfgof("ISP", 41);
  EXPECT_EQ(isp.username, "otto");
  EXPECT_EQ(isp._domain, ".example.org");
  EXPECT_EQ(isp.pointname, "mail");
  EXPECT_EQ(isp.clientpath, "CLIENT\\");
}

TEST_F(ServerNames, TheClientPasswordShowsStars)
{
  ClientValues v;
  v.clientpass = "s3cret";
  bool seen = false;
  play({keyesc}, [&] {
    const int y = rowof(getres2(920, 97));
    ASSERT_NE(y, 0);
    EXPECT_NE(row(y).find("******"), std::string::npos) << row(y);
    EXPECT_EQ(row(y).find("s3cret"), std::string::npos);
    seen = true;
  });
  bool brk = false;
  _editclient(brk, v, "T");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(brk);
}

TEST(MailParts, PointNameAndDomain)
{
  struct Case {
    std::string email, point, domain;
  } const cases[] = {
      {"karl@mail.example.org", "mail", ".example.org"},
      {"karl@example", "example", ""},
      {"karl", "", ""},
      {"k@abcdefghijklmnopqrstuvwxyz0123.de", "abcdefghijklmnopqrstuvwxy", ".de"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mailpointname(c.email), c.point) << c.email;
    EXPECT_EQ(maildomain(c.email), c.domain) << c.email;
  }
}

}  // namespace
}  // namespace dunrik
