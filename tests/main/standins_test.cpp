// The program's start-up wiring leaves no null implementation in force
// where the program has its own: every interface the floors above answer
// gets the program's, every main-menu entry and every hot key of the
// browser's views reaches an installed command.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "app/appscreen.h"
#include "app/colours.h"
#include "netcall/terminal.h"
#include "ui/menu.h"
#include "../browser/commands_fixture.h"
#include "app/toolkit.h"
#include "app/upcalls.h"
#include "app/startup.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/upcalls.h"
#include "browser/reader.h"
#include "browser/smallcommands.h"
#include "browser/writing.h"
#include "config/lists/fieldchecks.h"
#include "config/upcalls.h"
#include "main/install.h"
#include "msgbase/viewstate.h"
#include "netcall/automsg.h"
#include "netcall/netcalldriver.h"
#include "netcall/timinglist.h"
#include "netcall/upcalls.h"
#include "nodelist/nodelistcfg.h"
#include "platform/keys_console.h"
#include "send/upcalls.h"
#include "ui/menu_entries.h"
#include "../browser/routinesfake.h"

namespace dunrik::test {
namespace {

// Whether the seam holds another implementation than its null one.
template <class Null, class I>
bool replaced(const Seam<I>& seam)
{
  return dynamic_cast<Null*>(seam.current()) == nullptr;
}

class StandinsInstall : public ::testing::Test {
 protected:
  void SetUp() override { resetall(); }
  void TearDown() override { resetall(); }
};

// Fido addresses checked in the dialogs take the zone of the default Fido
// server, not a fixed one.
TEST_F(StandinsInstall, DialogsTakeTheDefaultZone)
{
  installprogramhooks();
  const std::uint16_t saved = defaultzone;
  defaultzone = 3;
  std::string adr = "240/5";
  EXPECT_TRUE(testbossnode(adr));
  EXPECT_EQ(adr, "3:240/5");
  defaultzone = saved;
}

// The composer learns from the browser whether the list of automatic
// messages is the view in front (no deferred sending then).
TEST_F(StandinsInstall, TheComposerSeesTheListOfAutomaticMessages)
{
  installprogramhooks();
  for (const int32_t mode : {0, 10, 20}) {
    aktdispmode = mode;
    EXPECT_EQ(send::sendlists->autoactive(), mode == 20) << mode;
  }
  aktdispmode = 0;
}

// The menu sees the view in front (main entry 3 is off in the list of
// automatic messages), terminal mode the port table and the menu colours.
TEST_F(StandinsInstall, TheMenuAndTheTerminalAskTheProgram)
{
  installprogramhooks();
  aktdispmode = 20;
  EXPECT_EQ(menuanswers->aktdispmode(), 20);
  aktdispmode = 0;
  EXPECT_EQ(menuanswers->aktdispmode(), 0);
  comn[1].igcd = true;
  EXPECT_TRUE(terminalanswers->comignorecd(2));
  EXPECT_FALSE(terminalanswers->comignorecd(1));
  EXPECT_FALSE(terminalanswers->comignorecd(9));
  comn[1].igcd = false;
  col.colmenu[0] = 0x1e;
  EXPECT_EQ(terminalanswers->menucolor(), 0x1e);
}

TEST_F(StandinsInstall, EveryInterfaceHasTheProgramsImplementation)
{
  installprogramhooks();
  const std::pair<const char*, bool> seams[] = {
      {"appstartup", replaced<NullAppStartup>(appstartup)},
      {"appnetcalls", replaced<NullAppNetcalls>(appnetcalls)},
      {"appdialogs", replaced<NullAppDialogs>(appdialogs)},
      {"appterminal", replaced<NullAppTerminal>(appterminal)},
      {"basescreen", replaced<NullBaseScreen>(basescreen)},
      {"baseshell", replaced<NullBaseShell>(baseshell)},
      {"ncdialogs", replaced<NullNetcallDialogs>(ncdialogs)},
      {"ncmaintenance", replaced<NullNetcallMaintenance>(ncmaintenance)},
      {"sendlists", replaced<send::NullSendLists>(send::sendlists)},
      {"sendsteps", replaced<send::NullSendSteps>(send::sendsteps)},
      {"cfgbrowser", replaced<NullConfigBrowser>(cfgbrowser)},
      {"menuanswers", replaced<NullMenuAnswers>(menuanswers)},
      {"appscreenanswers", replaced<NullAppScreenAnswers>(appscreenanswers)},
      {"terminalanswers", replaced<NullTerminalAnswers>(terminalanswers)},
  };
  for (const auto& [name, other] : seams) EXPECT_TRUE(other) << name;
  // A reset brings the null implementations back.
  resetall();
  EXPECT_NE(dynamic_cast<NullBaseScreen*>(basescreen.current()), nullptr);
  EXPECT_NE(dynamic_cast<NullNetcallMaintenance*>(ncmaintenance.current()), nullptr);
  EXPECT_NE(dynamic_cast<send::NullSendLists*>(send::sendlists.current()), nullptr);
  EXPECT_NE(dynamic_cast<NullAppStartup*>(appstartup.current()), nullptr);
  EXPECT_NE(dynamic_cast<NullAppDialogs*>(appdialogs.current()), nullptr);
}

// The browser on the fixture base with the program's wiring, every
// installed command swapped for a recorder, so that a key or a menu entry
// shows which command it reached, or that it reached none installed.
class StandinsWalk : public Commands {
 protected:
  void SetUp() override
  {
    Commands::SetUp();
    installprogramhooks();
    for (const std::string& name : browsercommandnames())
      installbrowsercommand(name, [this, name](View&, const CmdArgs&) { reached.insert(name); });
    fakeroutines().notinstalled_ = [this](View&, const std::string& call) { missing.insert(call); };
  }
  void TearDown() override
  {
    multi3 = nullptr;
    Commands::TearDown();
    resetall();
  }
  // Runs view dm (through the first board for a message view) and then
  // key k alone.
  void playkey(int8_t dm, const taste& k)
  {
    again();
    std::vector<taste> keys = dm == kViewMessages ? browserkeys("<Down><Enter>") : std::vector<taste>{};
    keys.push_back(k);
    playkeys(keys, [dm] { select(dm == kViewMessages ? kViewBoards : dm); });
  }
  std::set<std::string> reached, missing;
};

TEST_F(StandinsWalk, EveryMenuEntryReachesAnInstalledCommand)
{
  // Entries the browser carries out itself: quit, the mark list, unmark,
  // the automatic messages' view, the view's help and macro list.
  const std::set<std::int32_t> own = {0x018, 0x056, 0x057, 0x106, 0x291, 0x296};
  std::vector<std::int32_t> codes;
  for (const MenuCommand& m : kMenuCommands)
    for (int item = m.from; item <= m.to; ++item) {
      // Items past 15 are the long extra menu's, four places on.
      const std::int32_t code = item > 15 ? 0x1000 + m.menu * 16 + item - 4 : m.menu * 16 + item;
      if (!own.count(code)) codes.push_back(code);
    }
  std::size_t i = 0;
  std::vector<std::string> silent;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() != taste("x")) return plainhotkeys(v);
    reached.clear();
    const std::size_t before = missing.size();
    menucommand(v, codes[i]);
    if (reached.empty() && missing.size() == before) silent.push_back(hex(codes[i], 3));
    ++i;
  };
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>" + std::string(codes.size(), 'x')));
  EXPECT_EQ(i, codes.size());
  EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
  EXPECT_TRUE(silent.empty()) << testing::PrintToString(silent);
}

// Every entry of the table runs the command it names with its arguments,
// the placeholders filled in, and nothing else; the long extra menu's
// items are its own four places on.
TEST_F(StandinsWalk, EveryTableEntryDispatchesToItsCommand)
{
  std::vector<std::string> calls;
  for (const std::string& name : browsercommandnames())
    installbrowsercommand(name, [&calls, name](View&, const CmdArgs& a) { calls.push_back(commandcall(name, a)); });
  // The browser's own entries and the command each starts with (none:
  // quit, the mark list, unmark, the automatic messages, the view keys).
  const std::map<std::string, std::string> own = {
      {"own:prog_call", "prog_call(%long, %i-4)"},
      {"own:search", "suche"},
      {"own:unsubscribe", "mapsdelbrett"},
      {"own:fidorequest", "fidorequest(, )"},
      {"own:crashcall", "netcall(true, , false, false, true)"},
      {"own:fidoseekfile", "fidoseekfile"},
  };
  struct Run {
    std::int32_t code;
    const MenuCommand* entry;
    int item;
    bool longmenu;
  };
  std::vector<Run> runs;
  for (const MenuCommand& m : kMenuCommands) {
    const std::string name = m.command;
    if (name.rfind("own:", 0) == 0 && !own.count(name)) continue;
    for (int item = m.from; item <= m.to; ++item) {
      const bool longmenu = item > 15;
      runs.push_back({longmenu ? 0x1000 + m.menu * 16 + item - 4 : m.menu * 16 + item, &m, item, longmenu});
    }
  }
  std::size_t i = 0;
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() != taste("x")) return plainhotkeys(v);
    const Run& r = runs[i++];
    SCOPED_TRACE(hex(r.code, 3));
    const MenuCommand& m = *r.entry;
    // The message-view entries want a message view.
    const int8_t dm = aktdispmode;
    if (m.flags & kMenuMessageView) aktdispmode = kViewMessages;
    calls.clear();
    menucommand(v, r.code);
    aktdispmode = dm;
    auto fill = [&](const std::string& a) {
      if (a == "%i") return std::to_string(r.item);
      if (a == "%i-1") return std::to_string(r.item - 1);
      if (a == "%i-4") return std::to_string(r.item - 4);
      if (a == "%long") return std::string(r.longmenu ? "4" : "0");
      if (a == "%dm") return std::to_string(int(aktdispmode));
      if (a == "%rd") return std::to_string(int(v.level().rdmode));
      return a;
    };
    std::string want;
    const std::string name = m.command;
    if (own.count(name)) {
      want = own.at(name);
      for (const char* p : {"%long", "%i-4"})
        if (const auto at = want.find(p); at != std::string::npos) want.replace(at, std::strlen(p), fill(p));
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.front().substr(0, want.size()), want);
    } else {
      CmdArgs args;
      for (const char* a : m.args)
        if (a) args.push_back(fill(a));
      EXPECT_EQ(calls, std::vector<std::string>{commandcall(name, args)});
    }
  };
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>" + std::string(runs.size(), 'x')));
  EXPECT_EQ(i, runs.size());
  EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
}

TEST_F(StandinsWalk, EveryHotKeyOfTheViewsReachesAnInstalledCommand)
{
  std::vector<taste> keys;
  for (int c = 1; c < 0x7f; ++c)
    if (c != 0x1b) keys.emplace_back(1, static_cast<char>(c));
  // F1..F10 and their Shift, Ctrl and Alt forms; the Alt letters and the
  // cursor block.
  for (int scan : {59, 60, 61, 62, 63, 64, 65, 66, 67, 68})
    keys.push_back(taste{'\0', static_cast<char>(scan)});
  for (int scan = 84; scan <= 113; ++scan) keys.push_back(taste{'\0', static_cast<char>(scan)});
  for (int scan : {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48,
                   49, 50})
    keys.push_back(taste{'\0', static_cast<char>(scan)});
  for (const taste& k : {keyins, keydel, keyclft, keycrgt, keychom, keycend, keystab, keyctab})
    keys.push_back(k);
  // One automatic message, so that its view has a row to work on.
  DB autodb = nullptr;
  dbopen(autodb, msgbasefile("AUTOMSG"), dbFlagIndexed);
  dbappend(autodb);
  AutoRec ar;
  ar.datei = "GRUSS.TXT";
  ar.empf = "/DUNRIK/TALK";
  autowrite(autodb, ar);
  dbclose(autodb);
  for (int8_t dm : {kViewBoards, kViewUsersBook, kViewUsersByName, kViewMessages, kViewAutoMsgs})
    for (const taste& k : keys) {
      SCOPED_TRACE(testing::Message() << "view " << int{dm} << " key " << testing::PrintToString(k));
      playkey(dm, k);
    }
  EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
  // The sweep reached the commands of each kind of view.
  for (const char* name : {"brett_suche", "jump_adressbuch", "brief_senden", "_auto_post", "_auto_new"})
    EXPECT_TRUE(reached.count(name)) << name << " " << testing::PrintToString(reached);
}

// With the Scroll-Lock option and the lock on, Up and Down scroll the
// list under a bar that stays; otherwise the bar moves.
class StandinsScroll : public Commands {
 protected:
  void TearDown() override
  {
    scrolllock = false;
    conskeydecoder().setscrolllock(false);
    Commands::TearDown();
  }
};

TEST_F(StandinsScroll, ScrollLockScrollsUnderAFixedBar)
{
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>"));
  const std::string first = line(1, 1), second = line(2, 1);
  struct Case {
    bool option, lock;
    const char* keys;
    int bar;
    const std::string* top;
  };
  const Case cases[] = {
      {false, false, "<Down>", 2, &first},
      {true, false, "<Down>", 2, &first},
      {false, true, "<Down>", 2, &first},
      {true, true, "<Down>", 1, &second},
      {true, true, "<Down><Down><Up>", 1, &second},
      {true, true, "<Up>", 1, &first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    scrolllock = c.option;
    conskeydecoder().setscrolllock(false);
    // The lock goes on once the message list is open.
    fakeroutines().hotkeys_ = [&](View& v) {
      if (v.t() == taste("z"))
        conskeydecoder().setscrolllock(c.lock);
      else
        plainhotkeys(v);
    };
    EXPECT_FALSE(play(kViewBoards, std::string("<Down><Enter>z") + c.keys));
    EXPECT_EQ(cursorline(1), c.bar);
    EXPECT_EQ(line(1, 1), *c.top);
  }
}

}  // namespace
}  // namespace dunrik::test
