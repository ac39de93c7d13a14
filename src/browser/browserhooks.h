// What the browser needs of other units: reading a
// message, the reply tree, the netcall of an immediate call, the
// read-mode indicator, the board's read mark, the line of an automatic
// message, and every command of the menu and the hot keys that belongs to
// another unit (the command table below). Each is a hook that the program
// installs at start-up; its fallback says "hook not installed" in a box
// (or, for what runs by itself on every turn or exit, only in the debug
// log) and records the call in browsercalls, so that tests see what would
// have run. resetbrowserhooks() puts the fallbacks back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/hook.h"
#include "ui/keys.h"

namespace dunrik {

class View;

struct BrowserHooks {
  BrowserHooks();
  void reset();

  // The main menu for the key that opened it (F10, F4, or the letter of a
  // bar entry), with the view in front. Fallback: the menu engine and the
  // menu table (app/menudispatch.h).
  Hook<void(View& v, const taste& t)> menuopt;
  // The hot keys of the view (key v.t()). The fallback knows Enter on a
  // board or user (its messages), Tab in the board list (the user list)
  // and in the user lists (back), Enter on a message (read_msg); other
  // letters are a stand-in.
  using Hotkeys = std::function<void(View& v)>;
  Hook<void(View& v)> hotkeys;
  // Reads the message under the cursor (table positioned on it), as
  // bs.readtype says (rmnormal/rmrot13/rmhexdump) and with the part
  // choice bs.readparts (mpauto/mpmulti/mpnone).
  Hook<void(View& v)> read_msg;
  // Quick search: a character or Backspace for the search text.
  Hook<void(View& v, char c)> suchchar;
  // The reply tree: rebuilt from the current message (bs.replytree), and
  // the tree text of one line.
  Hook<void(const std::string& betreff)> bezbaum;
  Hook<std::string(int32_t ofs, int32_t pos, const std::string& absender, const std::string& betreff)>
      baumblatt;
  // The read-mode indicator beside the key help of the board list.
  Hook<void()> show_lesemode;
  // A message view of a board is left: its unread mark follows its
  // messages.
  Hook<void(const std::string& brett)> setbrettgelesen;
  // The list line of the current AUTOMSG row.
  Hook<std::string()> autoshow;
  // The main menu's enable bits for the view in front.
  Hook<void(View& v)> enabledisable;
  // A command of the table below that no unit has installed (the program
  // installs every one; tests leave some out): says so in a box; call is
  // the command as text, "name(arg, arg)".
  Hook<void(View& v, const std::string& call)> notinstalled;
  // The Ctrl or Shift key held when a message view was left (the cursor
  // then stays on its board or user).
  Hook<bool()> leavemodifier;
};

// Read types and part choices of read_msg (bs.readtype, bs.readparts).
inline constexpr int rmnormal = 0, rmrot13 = 1, rmhexdump = 2;
inline constexpr int mpauto = 0, mpmulti = 1, mpnone = 2;

// The commands of other units that the menu and the hot keys reach, by
// the name of their routine, each with its arguments as text ("true" and
// "false" for a flag). The unit that builds a routine installs it under
// its name; a name not installed goes to browserhooks.notinstalled. A table,
// not one hook each: the menu and the hot keys reach some 200 of them.
using CmdArgs = std::vector<std::string>;
using BrowserCommand = std::function<void(View& v, const CmdArgs& args)>;
void installbrowsercommand(const std::string& name, BrowserCommand run);
bool browsercommandinstalled(const std::string& name);
// Runs the command, or the fallback for a command not installed.
void runcommand(View& v, const std::string& name, const CmdArgs& args = {});
// The text a call records: "name" or "name(a, b)".
std::string commandcall(const std::string& name, const CmdArgs& args);
inline std::string arg(bool b) { return b ? "true" : "false"; }
inline std::string arg(int n) { return std::to_string(n); }
extern BrowserHooks browserhooks;

// The names of the fallbacks that ran, in order (tests read and clear it).
extern std::vector<std::string> browsercalls;

// The fallback of a hook or command that the program installs but a test
// may leave out: a box "hook not installed" and the name; also logged and
// recorded.
void hooknotinstalledbox(const std::string& name);
// The same for one that runs without being asked for: logged and recorded.
void hooknotinstalled(const std::string& name);
// The names of the installed commands.
std::vector<std::string> browsercommandnames();

// The fallbacks back, every installed command out of the table.
void resetbrowserhooks();

}  // namespace dunrik
