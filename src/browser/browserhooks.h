// What the browser needs of units that are not built yet: the hot keys of
// the views, reading a message, the quick search, the reply tree, the
// netcall of an immediate call, the read-mode indicator, the board's read
// mark and the line of an automatic message. Each is a hook; its stand-in
// says "not built yet" in a box (or, for what runs by itself on every
// turn or exit, only in the debug log) and records the call in
// browsercalls, so that tests see what would have run. The unit that
// builds the routine installs it; resetbrowserhooks() puts the stand-ins
// back.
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
  // Reads the message under the cursor (table positioned on it).
  Hook<void(View& v)> read_msg;
  // Quick search: a character or Backspace for the search text.
  Hook<void(View& v, char c)> suchchar;
  // The reply tree: rebuilt from the current message (bs.replytree), and
  // the tree text of one line.
  Hook<void(const std::string& betreff)> bezbaum;
  Hook<std::string(int32_t ofs, int32_t pos, const std::string& absender, const std::string& betreff)>
      baumblatt;
  // Netcall to a server (or, with crash, a node address) at once.
  Hook<void(const std::string& box, bool crash)> netcall;
  // The read-mode indicator beside the key help of the board list.
  Hook<void()> show_lesemode;
  // A message view of a board is left: its unread mark follows its
  // messages.
  Hook<void(const std::string& brett)> setbrettgelesen;
  // The list line of the current AUTOMSG row.
  Hook<std::string()> autoshow;
  // The main menu's enable bits for the view in front.
  Hook<void(View& v)> enabledisable;
};
extern BrowserHooks browserhooks;

// The names of the stand-ins that ran, in order (tests read and clear it).
extern std::vector<std::string> browsercalls;

// A stand-in's box: "not built yet" and the name; also logged and
// recorded.
void notbuiltbox(const std::string& name);
// A stand-in that runs without being asked for: logged and recorded only.
void notbuiltquiet(const std::string& name);

void resetbrowserhooks();

}  // namespace dunrik
