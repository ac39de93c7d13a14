// The hot keys of the views: which key reaches which command in which
// view and on which line, letters compared as typed or upper-cased, the
// letters the language file gives, and the read types of the reader.
#include "app/hotkeys.h"
#include "commands_fixture.h"
#include "routinesfake.h"

namespace dunrik::test {
namespace {

class HotKeys : public Commands {
 protected:
  // The calls of commands, without the quiet stand-ins that run on every
  // turn or exit.
  std::vector<std::string> commands() const
  {
    std::vector<std::string> r;
    for (const std::string& c : browsercalls)
      if (c != "show_lesemode" && c != "setbrettgelesen" && c != "autoshow" && c != "bezbaum" && c != "baumblatt")
        r.push_back(c);
    return r;
  }
};

struct Case {
  std::string keys;  // from the board list
  std::string call;  // "" none
};

// Board list lines: 1 "$/T=", 2 TALK, 3 SIZES, 4 "$/T-", 5 RFC ... 9 MAJA.
// User list (Tab): otto on line 1. Messages (Down Enter): Talk 01 on top.
const Case kCases[] = {
    // Board list.
    {"<Down>b", "brief_senden(false, false, false, 0)"},
    {"<Down>B", "brief_senden(false, false, true, 0)"},
    {"b", ""},  // a separator line
    {"<Down>i", "datei_senden(false, true)"},
    {"<Down>E", "datei_senden(false, false)"},
    {"a", "changebrettall"},
    {"L", "set_lesemode"},
    {"<Alt-L>", "set_lesemode"},
    {"<Down>+", "seek_brett(true)"},
    {"<Down>-", "seek_brett(false)"},
    {"u", "brett_suche"},
    {"<F6>", "makroliste(1)"},
    {"<F8>", "gopm"},
    {"<x06>", ""},  // board information only with the debug option
    // Extended board list.
    {"sh", "neues_brett"},
    {"s<Ins>", "neues_brett"},
    {"s<x08>", "mapsbrettliste(2)"},
    {"s<Down>l", "loeschbrett"},
    {"s<Down><Space><Del>", "multiloesch(false)"},
    {"s<Down>e", "brett_aendern"},
    {"s<Down><Space><Space>e", "multiedit(false)"},
    {"s<Down>a", "brett_aendern2"},
    {"sa", ""},  // not on a separator line
    {"s<Down>+", "add_haltezeit(1)"},
    {"s<Down>v", "_verknuepfen(true)"},
    {"s<Down><x14>", "bretttrennung"},
    {"s<Down>p", "movebretter"},
    {"s<Down>b", ""},
    {"su", ""},
    // User list.
    {"<Tab>b", "brief_senden(false, true, false, 0)"},
    {"<Tab>B", "brief_senden(false, true, true, 0)"},
    {"<Tab>i", "datei_senden(true, true)"},
    {"<Tab>e", "datei_senden(true, false)"},
    {"<Tab>r", "change_adressbuch"},
    {"<Tab>p", "edit_password(false)"},
    {"<Tab>#", "jump_adressbuch"},
    {"<Tab><x1c>", "next_adrbuch"},
    {"<Tab><Alt-G>", "next_adrbuch"},
    {"<Tab><Alt-U>", "usersuche(true)"},
    {"<Tab>u", "usermarksuche(false)"},
    {"<Tab><F6>", "makroliste(2)"},
    {"<Tab>sh", "neuer_user"},
    {"<Tab>s<Ins>", "neuer_user"},
    {"<Tab>sv", "neuer_verteiler"},
    {"<Tab>s<x14>", "usertrennung"},
    {"<Tab>s<x10>", "moveuser"},
    {"<Tab>sl", "loeschuser"},
    {"<Tab>s<Del>", "loeschuser"},
    {"<Tab>se", "user_aendern(false)"},
    {"<Tab>s+", "add_haltezeit(1)"},
    {"<Tab>s<x16>", "_verknuepfen(false)"},
    {"<Tab>au", "usermarksuche(true)"},   // in the list of all users
    {"<Tab>a#", ""},                      // the address-book groups only in view 1
    // Messages.
    {"<Down><Enter>k", "killit(true)"},
    {"<Down><Enter>i", "msg_info"},
    {"<Down><Enter>o", "showheader"},
    {"<Down><Enter><x15>", "user_aendern(true)"},
    {"<Down><Enter><x14>", "edit_password(true)"},
    {"<Down><Enter>v", "wiedervorlage"},
    {"<Down><Enter>,", "register_spam(false)"},
    {"<Down><Enter>.", "register_spam(true)"},
    {"<Down><Enter>g", "bezuege"},
    {"<Down><Enter>-", "bezuege"},
    {"<Down><Enter><Alt-B>", "betreffsuche"},
    {"<Down><Enter>#", "bezugsbaum"},
    {"<Down><Enter>M", "togglemessageidrequest"},
    {"<Down><Enter>m", ""},  // compared as typed
    {"<Down><Enter>r", "print_msg(true)"},
    {"<Down><Enter><x17>", "switch_weiterschalt"},
    {"<Down><Enter><x04>", "switchdatum"},
    {"<Down><Enter>a", "all_mode"},
    {"<Down><Enter><Alt-L>", "reset_lesemode"},
    {"<Down><Enter><Alt-R>", "weiterleit(4, true)"},
    {"<Down><Enter><Alt-A>", "weiterleit(5, false)"},
    {"<Down><Enter><Alt-P>", "pm_archiv(false)"},
    {"<Down><Enter><x06>", "datei_senden(true, false)"},
    {"<Down><Enter><Alt-U>", "usersuche(false)"},
    {"<Down><Enter>b", "_brief_senden(b)"},
    {"<Down><Enter>B", "_brief_senden(B)"},
    {"<Down><Enter>p", "_brief_senden(p)"},
    {"<Down><Enter>P", "_brief_senden(P)"},
    {"<Down><Enter>s", "spezialmenue"},
    {"<Down><Enter><F6>", "makroliste(3)"},
};

TEST_F(HotKeys, KeysReachTheirCommandsPerView)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    again();
    EXPECT_FALSE(play(kViewBoards, c.keys));
    const std::vector<std::string> got = commands();
    if (c.call.empty())
      EXPECT_TRUE(got.empty()) << got.front();
    else
      EXPECT_EQ(got, std::vector<std::string>{c.call});
  }
}

TEST_F(HotKeys, TheLanguageFileGivesTheLetters)
{
  k0_b = 'x';
  EXPECT_FALSE(play(kViewBoards, "<Down>b"));
  EXPECT_TRUE(commands().empty());
  again();
  EXPECT_FALSE(play(kViewBoards, "<Down>x"));
  EXPECT_EQ(commands(), std::vector<std::string>{"brief_senden(false, false, false, 0)"});
}

TEST_F(HotKeys, ReadTypesOfTheReader)
{
  std::vector<std::pair<int, int>> reads;
  fakeroutines().read_msg_ = [&](View&) { reads.emplace_back(bs.readtype, bs.readparts); };
  EXPECT_FALSE(play(kViewBoards, "<Down><Enter><Enter><x0a><x12><x08>"));
  const std::vector<std::pair<int, int>> want = {
      {rmnormal, mpauto}, {rmnormal, mpnone}, {rmrot13, mpnone}, {rmhexdump, mpnone}};
  EXPECT_EQ(reads, want);
}

TEST_F(HotKeys, TheWriteKeyInAnEmptyBoardWritesFromTheBoardList)
{
  // 1/MAJA on line 9 is empty: "b" leaves it and writes to the board.
  EXPECT_FALSE(play(kViewBoards, "<End><Enter>b"));
  EXPECT_EQ(commands(), std::vector<std::string>{"brief_senden(false, false, false, 0)"});
  EXPECT_EQ(cursorline(0), 9);
}

TEST_F(HotKeys, AutomaticMessagesNewEntry)
{
  EXPECT_FALSE(play(kViewAutoMsgs, "h<Ins>e"));
  EXPECT_EQ(commands(), (std::vector<std::string>{"_auto_new", "_auto_new"}));
}

}  // namespace
}  // namespace dunrik::test
