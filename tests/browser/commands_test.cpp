// The main menu of the browser: every entry code and the routine and
// arguments it reaches, the commands the browser runs itself, F4, and the
// enable bits.
#include "browser/smallcommands.h"
#include "commands_fixture.h"
#include "ui/menu.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

// One play() run feeds the whole table: the key handler turns each "x" into the next menu code and
// stores what menucommand() did, and the results are compared only after the run. Both lists
// therefore stay in table order, and a new entry needs nothing but its row.
TEST_F(Commands, EveryMenuCodeReachesItsRoutine)
{
  // The last hex digit is the item and the digits before it the menu: 0x2a4 is item 4 of menu 42,
  // and 0x2b1 would be menu 43, which is out of range. The two program calls with a leading 0x1000
  // arrive as list 4 with the item unchanged (0x102f gives 15), while menu 2 counts from item 5
  // (0x025 gives 1, 0x02f gives 11).
  struct Case {
    int32_t code;
    const char* call;  // "" none
    // Expected state of menurestart after the command, that is, whether the menu is to come up
    // again.
    bool mr;
  };
  // In the message view of /DUNRIK/TALK (view 10, read mode 0).
  const Case cases[] = {
      {0x011, "tamrixinfo", false}, {0x015, "terminal(true)", false}, {0x016, "dosshell", false},
      {0x017, "telnet", false},
      {0x021, "kalender", false}, {0x022, "filearcviewer()", false}, {0x025, "prog_call(0, 1)", false},
      {0x02f, "prog_call(0, 11)", false}, {0x1021, "prog_call(4, 1)", false}, {0x102f, "prog_call(4, 15)", false},
      {0x03b, "msgdirect", false}, {0x031, "", false},
      {0x041, "unversandt(true, true)", false}, {0x042, "unversandt(true, false)", false},
      {0x043, "unversandt(false, false)", false}, {0x044, "uv_stat", false}, {0x045, "zeige_unversandt", false},
      {0x051, "suche(Full-text search, , )", false}, {0x052, "suche(Search in subjects, Betreff, )", false},
      {0x053, "suche(Search by sender, Absender, )", false}, {0x054, "suche(Special search, *, )", false},
      {0x055, "suchewiedervorlage", false}, {0x058, "suche(Search by message id, MsgID, )", false},
      {0x063, "path_config", false}, {0x065, "modemconfig", false}, {0x066, "druckconfig", false},
      {0x068, "editfkeys(0)", true}, {0x069, "cfgsave", false},
      {0x071, "reorg_stat(false, false)", false}, {0x072, "packall(false)", false},
      {0x073, "breorg(false, false)", false}, {0x074, "breorg(true, false)", false},
      {0x075, "breorg(true, true)", false}, {0x076, "dupekill(false)", false}, {0x078, "changepollbox", false},
      {0x091, "cfgcolors", false}, {0x092, "brett_config", false}, {0x093, "nachrichtenanzeigecfg", false},
      {0x094, "uniedit(4)", true}, {0x095, "menuconfiganzeigezeilen", true}, {0x096, "miscanzeigecfg", false},
      {0x097, "shell(zconfig.exe, 200, 1)", true}, {0x098, "accessibilityoptions", false},
      {0x0a1, "readpuffer", false}, {0x0a2, "readfremdpuffer", false}, {0x0a3, "importuserliste", false},
      {0x0a4, "importbrettliste", false}, {0x0a6, "importyuppiebase", false},
      {0x0c1, "extrakt(1, 10, 0)", false}, {0x0c2, "uudecode", false}, {0x0c3, "extrakt(2, 10, 0)", false},
      {0x0c4, "extrakt(4, 10, 0)", false}, {0x0c5, "extrakt(3, 10, 0)", false}, {0x0c7, "mimedecode", false},
      {0x0e1, "msgall(1, 10, 0)", false}, {0x0e5, "msgall(5, 10, 0)", false}, {0x0e9, "msgall(9, 10, 0)", false},
      {0x0ef, "", false},  // no item 15 in the menu: nothing runs
      {0x0f1, "einzelnetcall()", false}, {0x0f2, "autotiming(0, true, false, false, 1)", false},
      {0x0f3, "anrufstat", false}, {0x0f4, "netcall_at(, )", false},
      {0x0f5, "netcall(true, , false, true, false)", false}, {0x0f6, "netcall(false, , false, false, false)", false},
      {0x0f8, "autotiming(0, true, false, true, 1)", false}, {0x0f9, "editnetcalldat", false},
      {0x0fb, "autotiming(0, false, false, false, 1)", false}, {0x0fc, "uniedit(1)", false},
      {0x102, "unisel(1, true, )", false}, {0x105, "unisel(4, true, )", false}, {0x107, "edittext", false},
      {0x108, "unisel(5, true, )", false},
      {0x111, "memstat", false}, {0x112, "reorg_stat(true, false)", false}, {0x113, "databasestat", false},
      {0x115, "gruppenstat", false}, {0x116, "multistat(0)", false}, {0x117, "multistat(1)", false},
      {0x11a, "fragstat", false}, {0x121, "modemconfig", false}, {0x124, "modemconfig", false},
      {0x131, "mapsbrettliste(0)", false}, {0x132, "mapsdelbrett(A/DUNRIK/TALK)", false},
      {0x133, "mapscommands(1)", false}, {0x134, "mapscommands(0)", false}, {0x136, "mapsreadlist", false},
      {0x137, "mapsreadfile", false},
      {0x141, "fs_command(, 1)", false}, {0x142, "fs_command(SENDEN, 0)", false},
      {0x144, "fs_command(HILFE, 0)", false}, {0x145, "fs_command(, 2)", false},
      {0x146, "fs_command(SERVICE, 0)", false},
      {0x151, "weiterleit(1, true)", false}, {0x152, "weiterleit(7, true)", false},
      {0x153, "weiterleit(2, true)", false}, {0x154, "weiterleit(3, true)", false},
      {0x156, "empfang_bestaetigen()", false}, {0x157, "cancelmessage", false}, {0x158, "ersetzemessage", false},
      {0x159, "weiterleit(4, true)", false}, {0x15a, "weiterleit(5, true)", false},
      {0x15b, "pm_archiv(false)", false},
      {0x161, "modibetreff", false}, {0x162, "modiempfdatum", false}, {0x163, "modirot13", false},
      {0x164, "moditext", false}, {0x165, "modityp", false}, {0x166, "modigelesen", false},
      {0x167, "modihighlite", false},
      {0x171, "editfkeys(1)", true}, {0x173, "editfkeys(3)", true}, {0x174, "uniedit(2)", true},
      {0x181, "xlistoptions", false}, {0x182, "editoptions", false}, {0x183, "shelloptions", false},
      {0x184, "arcoptions", false}, {0x185, "pmcoptions", false}, {0x186, "pgp_options", false},
      {0x1a1, "gebuehrenzaehler(true)", false}, {0x1a2, "gebuehrenzaehler(false)", false},
      {0x1b1, "fs_command(FILES, 0)", false}, {0x1b2, "fs_readlist(true)", false},
      {0x1b3, "fs_readlist(false)", false},
      {0x1c1, "options", false}, {0x1c2, "ui_options", false}, {0x1c3, "listoptions", false},
      {0x1c4, "msgoptions", false}, {0x1c6, "netcalloptions", false}, {0x1c9, "editpassword", false},
      {0x1ca, "_setlanguage", false}, {0x1cb, "terminaloptions", false}, {0x1cc, "adroptions", false},
      {0x1cd, "editor_options", false}, {0x1ce, "vieweroptions", false},
      {0x1d1, "reorgbrettindex", false}, {0x1d2, "_alphabrettindex", false},
      {0x1e1, "uniedit(5)", false}, {0x1e2, "manualdiff", false}, {0x1e3, "setshrinknodelist", false},
      {0x1e4, "nodelistindex", false}, {0x1e6, "nodestatistik", false}, {0x1e7, "nodelistbrowser", false},
      {0x1e8, "nodelistseek", false},
      {0x1f1, "fidorequest(, )", false}, {0x1f4, "netcall(true, , false, false, true)", false},
      {0x1f6, "fidooptions", false},
      {0x201, "readfidolist", false}, {0x202, "delfidolist", false}, {0x203, "fidoseekfile", false},
      {0x211, "bezugneuaufbau", false}, {0x212, "bezugreadmids", false}, {0x213, "reorg_stat(true, true)", false},
      {0x214, "bd_setzen(true)", false},
      {0x241, "exportub(true)", false}, {0x242, "exportub(false)", false}, {0x243, "msgall(8, 10, 0)", false},
      {0x244, "screenshot", false},
      {0x251, "netoptions", false}, {0x252, "sizeoptions", false}, {0x253, "netenable", false},
      {0x261, "addfileechos", false}, {0x262, "removefileechos", false}, {0x263, "filescancommands(true)", false},
      {0x264, "filescanreadlist", false}, {0x265, "filescanreadfile", false},
      {0x266, "filescancommands(false)", false},
      {0x271, "uniedit(3)", true}, {0x272, "uniedit(6)", true}, {0x273, "editfile(FEIERTAG.DAT, 979)", true},
      {0x274, "gebuehroptions", true},
      {0x281, "pgp_requestkey", false}, {0x282, "pgp_importkey(false)", false},
      {0x283, "pgp_decodemsg(false)", false}, {0x284, "pgp_decodemsg(true)", false}, {0x286, "pgp_editkey", false},
      {0x287, "pgp_removeid", false},
      {0x292, "hilfealt", true}, {0x293, "do_help(2)", true}, {0x294, "do_help(3)", true},
      {0x295, "do_help(13)", true}, {0x298, "showaboutdialog", true},
      {0x2a1, "do_help(1010)", true}, {0x2a2, "do_help(12)", true}, {0x2a3, "do_help(30100)", true},
      {0x2a4, "do_help(11)", true},
      // The bar itself, menus outside 1..42, items without a command.
      {0x000, "", false}, {0x00f, "", false}, {0x2b1, "", false}, {0x035, "", false}, {0x1f2, "", false},
  };
  std::vector<std::string> got;
  std::vector<bool> restarted;
  std::size_t i = 0;
  // Keys other than "x" go on to the normal handler, which the opening Down and Enter need to get
  // into the message view.
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() != taste("x")) return plainhotkeys(v);
    // The calls pile up over the whole run, so a case is judged by the growth of the list and not
    // by its content.
    const std::size_t before = browsercalls.size();
    // Cleared before each command, or a true left by one entry would count for the next one that
    // does not set it.
    menurestart = false;
    menucommand(v, cases[i++].code);
    // Two or more calls give a text that no row expects, so an entry that runs a second routine
    // fails even if its last call is the right one.
    got.push_back(browsercalls.size() == before     ? ""
                  : browsercalls.size() == before + 1 ? browsercalls.back()
                                                      : "several calls");
    restarted.push_back(menurestart);
  };
  // The string holds exactly one "x" per row, which keeps i inside cases. A false result means
  // that no command ended the browser; Quit, tested below, gives true.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>" + std::string(std::size(cases), 'x')));
  // Has to stop the test on a mismatch, because the loop below uses the same index for got,
  // restarted and cases.
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t n = 0; n < got.size(); ++n) {
    SCOPED_TRACE(testing::Message() << std::hex << cases[n].code);
    EXPECT_EQ(got[n], cases[n].call);
    EXPECT_EQ(restarted[n], cases[n].mr);
  }
}

TEST_F(Commands, MenuCommandsOfTheBrowserItself)
{
  // The handler below holds this by reference, so each step sets the code first and then plays its
  // keys.
  int32_t code = 0;
  // Every "z" adds the view that is current at that moment. again() does not know this list, so
  // the steps clear it themselves.
  std::vector<int> views;
  std::string pushed;  // keys the command left in the buffer
  // "x" runs the chosen code, "z" notes the view, and everything else is handled as usual.
  fakeroutines().hotkeys_ = [&](View& v) {
    if (v.t() == taste("x")) {
      if (!bs.empty) v.gop();  // as the menu keys do
      menucommand(v, code);
      // Help, Contents answers with keys in the buffer. They are taken out here, still inside the
      // handler, because the running view would otherwise read and act on them.
      if (code == 0x291)
        while (keypressed()) pushed += readkey();
    } else if (v.t() == taste("z"))
      views.push_back(v.dispmode());
    else
      plainhotkeys(v);
  };
  // Dunrik, Quit.
  code = 0x018;
  EXPECT_TRUE(play(kViewBoards, "x"));
  EXPECT_TRUE(quit);
  again();
  // Search, Marked: an empty mark list is an error; else view 11 opens.
  code = 0x056;
  // The same entry is tried first without marks, where only the error may appear, and then with
  // one.
  EXPECT_FALSE(play(kViewBoards, "x"));
  EXPECT_TRUE(onscreen("No messages are marked."));
  again();
  // Space marks a message, Esc goes back to the boards and "x" opens the mark list. The first "z"
  // notes that list, the second the view that Esc returns to.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Space><Esc>xz<Esc>z"));
  EXPECT_EQ(views, (std::vector<int>{kViewMarked, kViewBoards}));
  views.clear();
  // Search, Unmark all.
  again();
  code = 0x057;
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Space><Space>x"));
  EXPECT_TRUE(marked.empty());
  // A search that found something opens the mark list.
  again();
  installbrowsercommand("suche", [](View&, const CmdArgs&) { bs.cmdok = true; });
  code = 0x052;
  EXPECT_FALSE(play(kViewBoards, "xz"));
  EXPECT_EQ(views, (std::vector<int>{kViewMarked}));
  views.clear();
  // Edit, Automatic messages: view 20.
  again();
  code = 0x106;
  EXPECT_FALSE(play(kViewBoards, "xz"));
  EXPECT_EQ(views, (std::vector<int>{kViewAutoMsgs}));
  views.clear();
  // Message, Change and Forward, Return receipt: only in the message views
  // (the board list has no message under the bar).
  for (const auto& [entry, call] : {std::pair<int32_t, const char*>{0x161, "modibetreff"},
                                    std::pair<int32_t, const char*>{0x156, "empfang_bestaetigen()"}}) {
    SCOPED_TRACE(call);
    again();
    code = entry;
    // Both entries reach their routine from the message view in the table test, so the board list
    // is what makes the difference. The message and the missing call are checked separately, since
    // a command could show the error and still run.
    EXPECT_FALSE(play(kViewBoards, "x"));
    EXPECT_TRUE(onscreen("This works in the message lists only."));
    EXPECT_FALSE(called(call));
  }
  // Help, Contents: the menu closes and the view's help opens.
  again();
  code = 0x291;
  EXPECT_FALSE(play(kViewBoards, "x"));
  // Escape, then the two-byte code of F1 (0 and 0x3b). The length 3 is needed because the string
  // would otherwise end at the zero byte, after Escape.
  EXPECT_EQ(pushed, std::string("\x1b\0\x3b", 3));
  // A file request leaves its node to be called at the next turn.
  again();
  // The routine hands its node back in bs.cmdtext, and the browser passes it on as the second
  // argument of netcall. In the table test the recorder leaves no node, so there the request stays
  // a single call.
  installbrowsercommand("fidorequest", [](View&, const CmdArgs&) { bs.cmdtext = "2:240/5"; });
  code = 0x1f1;
  EXPECT_FALSE(play(kViewBoards, "x"));
  EXPECT_TRUE(called("netcall(true, 2:240/5, false, false, true)"));
  // The crash call runs the crash list when it leaves one.
  again();
  // Replaces the recorder but writes the call in the same form, so called() still finds it. Only a
  // call without a node sets autocrash; one that names a node leaves it alone.
  installbrowsercommand("netcall", [](View&, const CmdArgs& a) {
    browsercalls.push_back(commandcall("netcall", a));
    if (a[1].empty()) autocrash = "CRASH.TMP";  // the crash call leaves its list
  });
  code = 0x1f4;
  EXPECT_FALSE(play(kViewBoards, "x"));
  EXPECT_TRUE(called("autotiming(1, false, true, false, 1)"));
  // The list is used up by the run: its name must be gone once autotiming has been called.
  EXPECT_TRUE(autocrash.empty());
  // A node found in the lists is called.
  again();
  installbrowsercommand("fidoseekfile", [](View&, const CmdArgs&) { bs.cmdtext = "2:240/5"; });
  code = 0x203;
  EXPECT_FALSE(play(kViewBoards, "x"));
  EXPECT_TRUE(called("netcall(true, 2:240/5, false, false, true)"));
  // Unsubscribing in the board list: the marked boards, else the one under the cursor.
  again();
  code = 0x132;
  // Without marks the routine gets the name of the board under the cursor. With a marked board, as
  // in the second run, the argument is empty. again() between the two also drops the first call,
  // which would otherwise still be found.
  EXPECT_FALSE(play(kViewBoards, "<Down>x"));
  EXPECT_TRUE(called("mapsdelbrett(A/DUNRIK/TALK)"));
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down><Space>x"));
  EXPECT_TRUE(called("mapsdelbrett()"));
}

TEST_F(Commands, ArchivingRefusesAMessageOfAnInternalBoard)
{
  installsmallcommands();
  // "x" turns the message under the cursor into one of an internal board.
  fakeroutines().hotkeys_ = [this](View& v) {
    if (v.t() != taste("x")) return plainhotkeys(v);
    // Brings the message table to the line under the bar. Without it the change below would hit
    // whatever record happens to be current.
    v.gop();
    std::string b = dbreadnstr(mbase, mb_brett);
    // Only the first character of the board key, the kind of board, is changed; the rest stays, so
    // the key still has its usual form.
    b[0] = '$';
    dbwritenstr(mbase, mb_brett, b);
    dbflush(mbase);
  };
  // Taken before the keys are played, so that the last check shows that the refused archiving
  // neither added nor removed a message.
  const int32_t msgs = dbreccount(mbase);
  // The keys run out while the error box waits.
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter>x<Alt-P>"));
  EXPECT_TRUE(onscreen("Only private messages and board messages can be archived."));
  EXPECT_EQ(dbreccount(mbase), msgs);
}

TEST_F(Commands, F4RepeatsTheLastCommandWhileItIsEnabled)
{
  // Records only the first argument, in a form of its own; the check below therefore looks for the
  // prefix "extrakt" and not for a full call.
  installbrowsercommand("extrakt", [](View&, const CmdArgs& a) { browsercalls.push_back("extrakt " + a[0]); });
  struct Case {
    int32_t last;
    std::string keys;
    bool ran;
  };
  // The two codes differ in the board list: the enable test below expects item 1 of menu 12
  // (0x0c1) to be off in view 0 and item 3 (0x0c3) to be on. F4 has to follow those bits.
  const Case cases[] = {
      {0, "<Down><Enter><F4>", false},           // nothing chosen yet: the menu
      {0x0c1, "<Down><Enter><F4>", true},        // the message list allows it
      {0x0c1, "<F4>", false},                    // the board list does not: the menu
      {0x0c3, "<F4>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    again();
    // Set after again() and put back to 0 at the end, because this global outlives the test and
    // would give a later F4 something to repeat.
    lastmenusel = c.last;
    EXPECT_FALSE(play(kViewBoards, c.keys));
    EXPECT_EQ(std::any_of(browsercalls.begin(), browsercalls.end(),
                          [](const std::string& s) { return s.rfind("extrakt", 0) == 0; }),
              c.ran);
  }
  lastmenusel = 0;
}

TEST_F(Commands, ASettingsDialogReopensTheMenu)
{
  struct Case {
    bool leave;
    std::string keys;
    bool reopened;
  };
  // The first and third rows use the same keys, so only leaveconfig decides between them. The
  // second reaches the same command through lastmenusel, without a menu that could be reopened.
  const Case cases[] = {
      {true, "<F10><Right><Enter>x", false},   // not with "LeaveConfig"
      {false, "<F4>", false},                  // F4 repeats it without the menu
      {false, "<F10><Right><Enter>x", true},   // Extra menu: the menu again at that entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.leave ? " leave" : ""));
    again();
    resetmenus();
    // The literals are split after \xf9 because a hex escape takes in every hex digit that
    // follows; written together, the next digit would become part of the character.
    menu[0] = "Haupt,001^Dunrik\xf9" "1,008^Config\xf9" "6";
    menu[1] = "Dunrik,011^Info";
    menu[6] = "Config,068E^xtra menu,069^Save";
    leaveconfig = c.leave;
    lastmenusel = 0x068;
    EXPECT_FALSE(play(kViewBoards, c.keys));
    // Exactly one command may run. A reopened menu that took a leftover key, or ran its entry at
    // once, would raise the count to 2.
    EXPECT_EQ(std::count_if(browsercalls.begin(), browsercalls.end(),
                            [](const std::string& s) { return s == "editfkeys(0)" || s == "cfgsave"; }),
              1);
    // The caret marks the hot key and is not drawn, so "E^xtra menu" shows on the screen as "Extra
    // menu".
    EXPECT_EQ(onscreen("Extra menu"), c.reopened);
  }
  leaveconfig = false;
  lastmenusel = 0;
}

TEST_F(Commands, EnableBitsFollowViewListAndMessage)
{
  // The entries looked at, and per case '1' enabled, '0' disabled.
  const std::pair<int, int> entries[] = {{3, 1},  {3, 2},  {3, 4},  {21, 10}, {4, 1},  {4, 2},  {4, 3},
                                          {4, 5},  {7, 1},  {7, 9},  {12, 1},  {12, 3}, {12, 4}, {5, 6},
                                          {14, 3}, {16, 6}, {36, 3}, {40, 2},  {19, 6}, {27, 2}, {33, 3}};
  struct Case {
    int8_t dm;
    bool empty;
    int32_t unversandt;
    char typ;
    const char* brett;
    const char* want;
  };
  // Each digit belongs to the pair at the same place in entries. In view 10, going from unversandt
  // 0 to 1 turns digits 5 to 7 (items 1, 2 and 3 of menu 4) from 0 to 1; with type 'B' the first
  // of them stays 0, and with a "U" board digit 4 (item 10 of menu 21) goes to 0.
  const Case cases[] = {
      {0, false, 0, 'T', "", "110100011101001100001"},
      {0, true, 0, 'T', "", "100100011101001100001"},
      {1, false, 0, 'T', "", "100100011101001100001"},
      {2, true, 0, 'T', "", "100100011101001100001"},
      {10, false, 0, 'T', "A\x01", "111100011111001111111"},
      {10, false, 1, 'T', "A\x01", "111111111111001111111"},
      {10, false, 1, 'B', "A\x01", "111101111111001111111"},  // binary: not with the editor
      {10, false, 8, 'T', "A\x01", "111100011111001111111"},  // waiting for resubmission only
      {10, false, 1, 'T', "U\x01", "111011111111001111111"},  // a user's message: no forwarding again
      {10, true, 1, 'T', "", "100100011111001110001"},
      {11, false, 0, 'T', "", "111111100110000111110"},        // views 11 and 12 do not read the message
      {11, true, 0, 'T', "", "100100000110000110000"},
      {12, false, 0, 'B', "", "111111111011101111111"},
      {20, false, 0, 'T', "", "110100011101001000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.dm) << " empty " << c.empty << " unsent " << c.unversandt << " " << c.typ
                                    << " " << c.brett[0]);
    // All entries start enabled, so no case inherits a disabled bit from the one before.
    menable.fill(0);
    enabledisable(c.dm, c.empty, false, 0, c.brett, c.unversandt, c.typ);
    std::string got;
    // A set bit in menable means disabled, hence the reversed digits. The bit number is the item
    // number: item 10 of menu 21 is bit 10 of menable[21].
    for (const auto& [m, i] : entries) got += (menable[m] & (1u << i)) ? '0' : '1';
    EXPECT_EQ(got, c.want);
  }
  // The mark list: entry 3, 1 while one is open below; 5, 6 with marks.
  menable.fill(0);
  // Here three messages are marked, which enables item 6 of menu 5; the table cases pass 0 marks
  // and expect it disabled.
  enabledisable(10, false, true, 3, "A", 0, 'T');
  EXPECT_TRUE(menable[3] & (1u << 1));
  EXPECT_FALSE(menable[5] & (1u << 6));
  // menable is not cleared first: the bit set by the call above must be taken back, so the
  // function has to clear bits as well as set them.
  enabledisable(11, false, true, 3, "A", 0, 'T');
  EXPECT_FALSE(menable[3] & (1u << 1));
  // Entries the table does not name keep their state.
  menable[9] = 0x0006;
  enabledisable(0, false, false, 0, "", 0, 'T');
  // 0x0006 disables items 1 and 2 of menu 9, and both must still be disabled after the call.
  EXPECT_EQ(menable[9], 0x0006);
}

}  // namespace
}  // namespace dunrik::test
