// The new-server wizard from the server list: a server of every net type
// the chooser offers (proposing the highlighted server's type), what it
// inherits from the highlighted server and what starts afresh, the Fido
// board prefixes by zone, and the refusals.
#include "config/servers/newserver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "config/servers/servernames.h"
#include "msgformat/nettype.h"
#include "servertopics_fixture.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;

// Plays the wizard as a sequence of keys typed into the server list, then checks what it left
// behind: the new row in the BOXEN table and the parameter file named by that row. A template
// server is put in first, so that the wizard has a highlighted server to inherit from. Its
// settings have recognisable values, and any that turn up in the new file must have been copied.
// Because the keys are sent blindly, each form has to match the fields the wizard shows for that
// net type.
class NewServer : public test::TopicsUi {
 protected:
  // "New", the chooser on entry n (0 RFC/Client, 1 RFC/UUCP, 2 Fido, 3
  // ZConnect), then the keys of the name form and "OK".
  void wizard(int n, const std::vector<taste>& form)
  {
    // Home puts the chooser on its first entry whatever type it proposed, so n downs reach entry
    // n. The first Enter takes the entry from the list and the second moves on from the field; the
    // closing "o" leaves the server list.
    runlist(chars("n") + keys({f2, keyhome}) + std::vector<taste>(static_cast<std::size_t>(n), keydown) +
            keys({keycr, keycr}) + form + chars("o"));
  }
  // The template: a ZConnect server whose parameter file holds settings
  // to carry over and credentials that must not.
  void addtemplate()
  {
    // Each credential gets its own text, so a failing comparison shows at once which one was
    // carried over.
    BoxRec b;
    defaultboxpar(2, &b);
    b.modeminit = "ATZ9";
    b.uparcer = "zip -q $UPFILE $PUFFER";
    b.areapw = "AREASECRET";
    b.filescanpw = "FSSECRET";
    b.nntp_id = "nuser";
    b.nntp_pwd = "npass";
    b.pop3_id = "puser";
    b.pop3_pwd = "ppass";
    b.smtp_id = "suser";
    b.smtp_pwd = "spass";
    b.imap_id = "iuser";
    b.imap_pwd = "ipass";
    b.clientmailinpass = "cpass";
    b.o_passwort = "online";
    b.passwort = "login";
    b.script = "my.scr";
    b.sysopmode = true;
    b.nntp_port = 5119;
    addserver("TPL", 2, b, "tpl");
  }
};

TEST_F(NewServer, CreatesAServerOfEachOfferedNetType)
{
  // The RFC/Client case enters this directory in its form, so it is made before any wizard runs.
  ASSERT_TRUE(std::filesystem::create_directory(dir + "/CLIENT"));
  // RFC/UUCP: name, user (empty), comment, the real name where the net
  // type has one, domain, server domain, mail address.
  std::vector<taste> uucp = field("uucpbox") + keys({keycr, keycr});
  // A field more in the form needs an Enter more, or every later key would land one field too
  // early.
  if (ntrealname(40)) uucp = uucp + keys({keycr});
  uucp = uucp + keys({keycr, keycr}) + field("karl@mail.example.org") + keys({ctrlenter});
  struct Case {
    const char* what;
    int entry;
    std::vector<taste> form;
    std::string name;  // in capitals, as the index holds it
    int nt;
    // The Fido file name is net and node with four digits each: 240/5 gives 0240 and 0005, and the
    // zone is left out. In the two RFC cases no user is typed; it is the part of the mail address
    // before the "@".
    std::string user, file, maps, email;
  } const cases[] = {
      {"Fido", 2, field("2:240/5") + field("Karl Wolf") + keys({ctrlenter}), "2:240/5", 30, "Karl Wolf", "02400005",
       "Areafix", ""},
      {"ZConnect", 3, field("zbox") + chars("KARL") + keys({ctrlenter}), "ZBOX", 2, "KARL", "ZBOX", "MAPS", ""},
      {"RFC/UUCP: the user from the mail address", 1, uucp, "UUCPBOX", 40, "karl", "UUCPBOX", "changesys",
       "karl@mail.example.org"},
      {"RFC/Client", 0,
       field("MyISP") + keys({keycr}) + field("karl@mail.example.org") + keys({keycr, keycr, keycr}) +
           field("CLIENT\\") + field("client.sh $CONFIG") + keys({ctrlenter}),
       "MYISP", 41, "karl", "MYISP", "changesys", "karl@mail.example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearboxes();
    addtemplate();
    // Cleared after the template has been added, so the count of 1 below can only come from the
    // server the wizard creates.
    ntused.fill(0);
    wizard(c.entry, c.form);
    ASSERT_EQ(rowstr(c.name, "dateiname"), c.file);
    EXPECT_EQ(rowint(c.name, "netztyp"), c.nt);
    EXPECT_EQ(rowstr(c.name, "username"), c.user);
    EXPECT_EQ(rowstr(c.name, "NameOMaps"), c.maps);
    EXPECT_EQ(rowstr(c.name, "EMail"), c.email);
    // The parameter file holds passwords, so only its owner may read and write it.
    EXPECT_EQ(mode(c.file + ".BFG"), 0600);
    EXPECT_EQ(ntused[static_cast<std::size_t>(c.nt)], 1);
    const BoxRec b = bfgof(c.file, static_cast<std::uint8_t>(c.nt));
    EXPECT_EQ(b.username, c.user);
    EXPECT_EQ(b.clientmailinenv, c.email);
    if (c.nt == 41) {
      EXPECT_EQ(b.clientpath, "CLIENT\\");
      EXPECT_EQ(rowint(c.name, "Script"), 0);
    }
    if (c.nt == 30) {
      EXPECT_TRUE(b.emsienable);
      EXPECT_EQ(b.magicbrett, "/FIDO/");  // zone 2 keeps the net type's prefix
    }
  }
}

TEST_F(NewServer, InheritsTheTemplateButNoCredentialScriptOrSysopMode)
{
  addtemplate();
  wizard(3, field("zbox") + chars("KARL") + keys({ctrlenter}));
  const BoxRec b = bfgof("ZBOX", 2);
  EXPECT_EQ(b.modeminit, "ATZ9");
  EXPECT_EQ(b.uparcer, "zip -q $UPFILE $PUFFER");
  // The loop goes over pointers to the fields, so the copied record is checked field by field
  // without a line for each.
  for (const std::string* s : {&b.areapw, &b.filescanpw, &b.nntp_id, &b.nntp_pwd, &b.pop3_id, &b.pop3_pwd, &b.smtp_id,
                               &b.smtp_pwd, &b.imap_id, &b.imap_pwd, &b.clientmailinpass, &b.o_passwort, &b.script})
    EXPECT_EQ(*s, "");
  // The login password is not emptied like the others but set to the default, so the template's
  // "login" must not appear.
  EXPECT_EQ(b.passwort, defboxpasswort);
  EXPECT_FALSE(b.sysopmode);
  // The record keeps the name as typed, although the table is searched for it in capitals.
  EXPECT_EQ(b.boxname, "zbox");
  EXPECT_EQ(b.exclude[0][0], "  :  ");
}

TEST_F(NewServer, ProposesTheHighlightedServersNetType)
{
  BoxRec b;
  defaultboxpar(30, &b);
  b.areapw = "AREASECRET";
  addserver("2:240/5", 30, b, "", "02400005");
  // The chooser proposes Fido; Enter takes it.
  runlist(chars("n") + keys({keycr}) + field("2:240/7") + field("Otto") + keys({ctrlenter}) + chars("o"));
  ASSERT_EQ(rowint("2:240/7", "netztyp"), 30);
  EXPECT_EQ(rowstr("2:240/7", "dateiname"), "02400007");
  EXPECT_EQ(bfgof("02400007", 30).areapw, "");
}

TEST_F(NewServer, TheListShowsANewServerThatSortsBeforeThePage)
{
  addtemplate();
  const std::vector<taste> k = chars("n") + keys({keycr}) + field("aaa") + chars("KARL") + keys({ctrlenter});
  // k.size() marks the moment after the wizard's last key and before the closing "o", while the
  // list is still on the screen. Both names must be visible then, so the page has to move up to
  // the new first row without losing the old one.
  runlistseeing(k + chars("o"), k.size());
  EXPECT_TRUE(onscreen(" aaa "));
  EXPECT_TRUE(onscreen(" TPL "));
}

TEST_F(NewServer, RefusesATakenNameAndCreatesNothingOnEsc)
{
  addtemplate();
  struct Case {
    const char* what;
    // No case adds a row, so the same template serves all three rounds without being set up again.
    std::vector<taste> keys;
    std::vector<int> errors;
  } const cases[] = {
      {"a name another server has (any case)", chars("n") + keys({keycr}) + field("tpl") + chars("KARL") + keys({ctrlenter}),
       {921}},
      {"Esc in the chooser", chars("n") + keys({keyesc}), {}},
      {"Esc in the name form (its question says yes)", chars("n") + keys({keycr}) + chars("zbox") + keys({keyesc}) + chars("y"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    runlist(c.keys + chars("o"));
    EXPECT_EQ(errors, c.errors);
    // The one record is the template.
    withtable("BOXEN", [](DB d) { EXPECT_EQ(dbreccount(d), 1); });
    EXPECT_FALSE(exists("ZBOX.BFG"));
  }
}

TEST_F(NewServer, AFidoServerGetsTheBoardPrefixOfItsZone)
{
  // The zone is the number before the colon. Zone 2 and a name without a colon give an empty
  // prefix, which leaves the net type's own one in place, as the /FIDO/ check above shows.
  struct Case {
    std::string name, prefix;
  } const cases[] = {
      {"2:240/5", ""},           {"8:1/1", "/METRONET/"},   {"9:1/1", "/VIRNET/"},   {"10:1/1", "/BEATNET/"},
      {"16:1/1", "/ZyXELNET"},   {"21:100/5", "/GERNET/"},  {"23:1/1", "/InvisibleNet/"},
      {"52:1/1", "/GLOBALNET/"}, {"144:1/1", "/GAMESNET/"}, {"255:1/1", "/FDNET/"},  {"nozone", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fidozoneprefix(c.name), c.prefix) << c.name;
  addtemplate();
  // The same rule through the wizard: for zone 21 the net type's prefix is replaced. The file is
  // 01000005, from net 100 and node 5.
  wizard(2, field("21:100/5") + field("Karl") + keys({ctrlenter}));
  EXPECT_EQ(bfgof("01000005", 30).magicbrett, "/GERNET/");
}

TEST_F(NewServer, AnRfcUucpServerTakesTheScriptOnlyWhenItExists)
{
  // The round without the file comes first, so no uucp.scr from the other round can be lying
  // there.
  for (const bool script : {false, true}) {
    SCOPED_TRACE(script);
    clearboxes();
    addtemplate();
    if (script) touch("uucp.scr");
    std::vector<taste> form = field("uucp") + field("karl") + keys({ctrlenter});
    wizard(1, form);
    ASSERT_EQ(rowint("UUCP", "netztyp"), 40);
    // The template's own script, my.scr, must not appear in either round.
    EXPECT_EQ(bfgof("UUCP", 40).script, script ? "uucp.scr" : "");
  }
}

}  // namespace
}  // namespace dunrik
