// The first-server dialog typed through, the user-name command and the
// envelope-address checks of client servers.
#include "config/lists/firstbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "app/config.h"
#include "app/startchecks.h"
#include "base/strings.h"
#include "config/lists/fieldchecks.h"
#include "config_fixture.h"
#include "msgbase/viewstate.h"
#include "ui/keyloop.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::chars;
using test::operator+;

// The length is given because the key starts with a NUL byte: built from a plain C string, it
// would end there and come out empty.
const taste f2{"\0\x3c", 2};

// Binary mode keeps carriage returns, which the check of DUNRIK2.CFG below searches for. A file
// that cannot be opened gives an empty string, so a search for text in it fails.
std::string slurp(const std::string& p)
{
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs each test with the fixture's directory as the working directory, which relative names such
// as uucp.scr depend on. realboxes starts out true for the first-server dialog; the tests of the
// user-name command and the envelope addresses switch it off themselves.
class FirstBox : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    test::ConfigUi::SetUp();
    realboxes = true;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldcwd = cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);  // the program directory is the working directory
  }
  void TearDown() override
  {
    // The working directory belongs to the whole process, so it must be restored for later tests.
    // EXPECT rather than ASSERT, because an early return here would skip the base TearDown.
    EXPECT_EQ(chdir(oldcwd.c_str()), 0);
    test::ConfigUi::TearDown();
  }
  std::string oldcwd;
};

// Keys that pick entry n (0 = the first) of the net-type field's list
// and move on to the server name (the pick keeps the cursor in the field).
std::vector<taste> nettype(int n)
{
  // nettype(2) yields F2, down, down, Enter, Enter: the first Enter picks the entry, the second
  // leaves the field.
  return std::vector<taste>{f2} + std::vector<taste>(n, keydown) + std::vector<taste>{keycr, keycr};
}

TEST_F(FirstBox, CreatesTheServerItsFileAndTheDefaults)
{
  struct Case {
    const char* what;
    std::vector<taste> keys;
    int nt;
    std::string box, user, file, maps, domain, mail, point;
  } const cases[] = {
      {"RFC/Client", std::vector<taste>{keycr} + chars("MyISP") + std::vector<taste>{keycr} +
                         chars("karl@mail.example.org") + std::vector<taste>{keycr},
       41, "MyISP", "karl", "MYISP", "changesys", ".example.org", "karl@mail.example.org", "mail"},
      {"RFC/Client, a host without dots in its name",
       std::vector<taste>{keycr} + chars("Prov") + std::vector<taste>{keycr} + chars("k.w@example.org") +
           std::vector<taste>{keycr},
       41, "Prov", "k.w", "PROV", "changesys", ".org", "k.w@example.org", "example"},
      {"ZConnect", nettype(3) + chars("box.de") + std::vector<taste>{keycr} +
                       chars("karl wolf") + std::vector<taste>{keycr},
       2, "box", "KARL_WOLF", "BOX", "MAPS", ".invalid", "", ""},
      {"Fido", nettype(2) + chars("2:240/5.1") + std::vector<taste>{keycr} +
                   chars("Karl Wolf") + std::vector<taste>{keycr},
       30, "2:240/5", "Karl Wolf", "02400005", "Areafix", "fidonet", "", ""},
      {"RFC/UUCP", nettype(1) + chars("uucp.host") + std::vector<taste>{keycr} +
                       chars("karl") + std::vector<taste>{keycr},
       40, "uucp", "karl", "UUCP", "changesys", "", "", ""},
  };
  // An empty script in the working directory; the RFC/UUCP case later expects its parameter file
  // to name UUCP.SCR.
  std::ofstream("uucp.scr") << "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leftovers of the previous case would satisfy the file checks at the end of the loop.
    // Removing a file that does not exist is no error.
    for (const char* f : {"DUNRIK.CFG", "DUNRIK2.CFG"}) fs::remove(dir + "/" + f);
    defaultbox.clear();
    deffidobox.clear();
    play(c.keys);
    withtable("BOXEN", [&](DB d) {
      get_first_box(d);
      EXPECT_EQ(dbreadint(d, "netztyp"), c.nt);
      EXPECT_EQ(dbreadstr(d, "boxname"), c.box);
      EXPECT_EQ(dbreadstr(d, "username"), c.user);
      EXPECT_EQ(dbreadstr(d, "dateiname"), c.file);
      EXPECT_EQ(dbreadstr(d, "NameOMaps"), c.maps);
      EXPECT_EQ(dbreadstr(d, "Domain"), c.domain);
      EXPECT_EQ(dbreadstr(d, "FQDN"), "");
      EXPECT_EQ(dbreadstr(d, "EMail"), c.mail);
      EXPECT_EQ(dbreadstr(d, "Pointname"), c.point);
    });
    // The screen's user line shows the new default server's address.
    std::string address, realname;
    // This has to come before the record is deleted below, since the address is that of the server
    // just created.
    EXPECT_TRUE(defaultboxaddress(address, realname));
    if (c.nt == 41) {
      EXPECT_EQ(address, c.mail);
    }
    // Empties the table again, so that the next case also creates a first server.
    withtable("BOXEN", [](DB d) {
      dbgotop(d);
      dbdelete(d);
    });
    // Every scripted key must have been used; keys left over would mean that the dialog ended
    // early.
    EXPECT_EQ(next, script.size());
    EXPECT_EQ(defaultbox, c.box);
    EXPECT_EQ(deffidobox, c.nt == 30 ? c.box : "");
    // The parameter file: private, and it names the user.
    struct stat st {};
    ASSERT_EQ(::stat(boxparfilename(c.file).c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bfg = slurp(boxparfilename(c.file));
    EXPECT_NE(bfg.find("Username=" + c.user), std::string::npos) << bfg;
    // Comparing two truth values tests both directions: the script is named for net type 40 and
    // absent for the others.
    EXPECT_EQ(bfg.find("UUCP.SCR") != std::string::npos, c.nt == 40);
    // The default server reaches the second configuration file; RFC/UUCP
    // saves the main one too.
    EXPECT_NE(slurp(dir + "/DUNRIK2.CFG").find("=" + c.box + "\r"), std::string::npos);
    EXPECT_EQ(fs::exists(dir + "/DUNRIK.CFG"), c.nt == 40);
  }
}

TEST_F(FirstBox, AnInvalidAddressGivesError908AndAFreshDialog)
{
  std::vector<int> rows;
  std::string namefield;
  const auto keys = std::vector<taste>{keycr} + chars("MyISP") + std::vector<taste>{keycr} + chars("karl") +
                    std::vector<taste>{keycr} +
                    // the error box, then the fresh dialog: its fields are empty again
                    std::vector<taste>{keycr, keycr} + chars("Other") + std::vector<taste>{keycr} +
                    chars("karl@example.org") + std::vector<taste>{keycr};
  play(keys, [&] {
    // Keys 0 to 11 fill the first form and key 12 closes the error box, so at the wait before key
    // 13 the fresh dialog is on screen. The row is found by its label.
    if (next == 13) namefield = row(rowof(trim(getres2(912, 13))));
  });
  withtable("BOXEN", [&](DB d) {
    get_first_box(d);
    // The refused attempt must leave no record behind.
    EXPECT_EQ(dbreccount(d), 1);
    EXPECT_EQ(dbreadstr(d, "boxname"), "Other");
  });
  EXPECT_EQ(errors, std::vector<int>{908});
  EXPECT_EQ(namefield.find("MyISP"), std::string::npos) << namefield;
  EXPECT_EQ(next, script.size());
}

TEST_F(FirstBox, EscCannotSkipIt)
{
  // Esc ends the form like Enter, with every field check run: an empty
  // server name is refused (919) and the cursor stays.
  play(std::vector<taste>{keyesc, keycr} + chars("Box") + std::vector<taste>{keyesc, keycr} + chars("karl@example.org") +
       std::vector<taste>{keyesc});
  withtable("BOXEN", [&](DB d) {
    get_first_box(d);
    EXPECT_EQ(dbreadstr(d, "boxname"), "Box");
  });
  // The first Esc meets the empty server name (919), the second the empty field after it (920).
  // The Enter after each closes the error box, and the last Esc completes the form.
  EXPECT_EQ(errors, (std::vector<int>{919, 920}));
}

// The cases share two records and build on each other: the refused commands at the end expect x
// and Real, left by the form case. A command without a name in parentheses empties the real name,
// as the second case shows after the first.
TEST_F(FirstBox, UserNames)
{
  addbox("ZCBOX", 2, "OLD");
  addbox("FIDO", 30, "Old Name");
  deffidobox = "FIDO";
  dispusername = true;
  realboxes = false;
  struct Case {
    std::string text;
    std::vector<taste> keys;
    std::string box, user, real;
    std::vector<int> errors;
  } const cases[] = {
      {"zcbox karl wolf (Karl Wolf)", {}, "ZCBOX", "karl wolf", "Karl Wolf", {}},
      {"  ZCBOX   kw  ", {}, "ZCBOX", "kw", "", {}},
      {"fido Karl Wolf", {}, "FIDO", "Karl Wolf", "", {}},
      // With the server alone a form asks; typing replaces the old names.
      {"zcbox", chars("x") + std::vector<taste>{keycr} + chars("Real") + std::vector<taste>{keycr}, "ZCBOX", "x",
       "Real", {}},
      // Esc throws the typed name away once its question says yes.
      {"zcbox", chars("y") + std::vector<taste>{keyesc, "y"}, "ZCBOX", "x", "Real", {}},
      {"", {}, "ZCBOX", "x", "Real", {916}},
      {"nobox karl", {}, "ZCBOX", "x", "Real", {918}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    errors.clear();
    play(c.keys);
    setusername(c.text);
    EXPECT_EQ(next, script.size());
    EXPECT_EQ(errors, c.errors);
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, c.box);
      // ASSERT leaves only this lambda, so the remaining cases still run.
      ASSERT_TRUE(dbfound());
      EXPECT_EQ(dbreadstr(d, "username"), c.user);
      EXPECT_EQ(dbreadstr(d, "realname"), c.real);
    });
  }
  // Set by the third case, in capitals; the later ones do not touch FIDO.
  EXPECT_EQ(highlightname, "KARL WOLF");  // FIDO is the default Fido server
  EXPECT_TRUE(aufbau);
}

TEST_F(FirstBox, EnvelopeAddresses)
{
  realboxes = false;
  std::vector<std::string> shown;
  // Collects the message texts, as the list check reports the offending address itself and not
  // just a number.
  fakescreen().fehler_ = [&](const std::string& t) { shown.push_back(t); };
  struct Case {
    std::string in;
    bool ok;
    std::string error;
  } const cases[] = {
      {"", true, ""},
      {"   ", true, ""},
      {"a@b.org", true, ""},
      {"a@b.org  c@d.de e@f.net", true, ""},
      {"a@b.org bad c@", false, "Invalid mail address: bad"},
      {"a@b.org @b.org", false, "Invalid mail address: @b.org"},
  };
  for (const Case& c : cases) {
    shown.clear();
    // A copy, so that the check below can show that the string comes back unchanged. Of several
    // bad entries only the first is reported, as with "bad c@".
    std::string s = c.in;
    EXPECT_EQ(multi_mailstring(s), c.ok) << c.in;
    EXPECT_EQ(s, c.in);
    EXPECT_EQ(shown, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error}) << c.in;
  }
  std::string fields[2] = {"", ""};
  openmask(1, 80, 1, 5, false);
  maddstring(1, 1, "In", fields[0], 20, 60, "");
  maddstring(1, 2, "Env", fields[1], 20, 60, "");
  // Names field 1 as the incoming server. An empty envelope address passes while that field is
  // empty and is refused with 970 once it holds a server.
  formfields.mailinserverfld = 1;
  std::string empty;
  EXPECT_TRUE(check_envelope(empty));
  setfield(1, "pop.example.org");
  EXPECT_FALSE(check_envelope(empty));
  EXPECT_EQ(errors, std::vector<int>{970});
  std::string bad = "bad";
  EXPECT_FALSE(check_envelope(bad));
  std::string good = "me@example.org";
  EXPECT_TRUE(check_envelope(good));
  closemask();
}

// The refusals cover a missing local part, a domain without a dot or with one at its end, a second
// @, and blanks, angle brackets or semicolons.
TEST_F(FirstBox, MailAddresses)
{
  const std::pair<const char*, bool> cases[] = {
      {"karl@box.zer", true},        {"k.m-x_y@sub.example.org", true}, {"@example.org", false},
      {"karl@localhost", false},     {"a@b@c.org", false},              {"karl wolf@example.org", false},
      {"karl@example.org.", false},  {"<karl@example.org>", false},     {"", false},
      {"k@example.org;rm", false},
  };
  for (auto [s, ok] : cases) EXPECT_EQ(ismailaddress(s), ok) << s;
}

}  // namespace
}  // namespace dunrik
