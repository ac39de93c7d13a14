/*
 * Defines the hot-key variables of five views and tables that lead from a view to its keys and
 * their defaults. Both come from the same macro lists, so a key added to a list gets its variable,
 * its table entry and its reset together.
 */
#include "app/hotkeys.h"
#include "base/resets.h"

namespace dunrik {

#define DUNRIK_HOTKEY_DEFINE(name, def) char name = def;
DUNRIK_HOTKEYS_BOARDS(DUNRIK_HOTKEY_DEFINE)
DUNRIK_HOTKEYS_USERS(DUNRIK_HOTKEY_DEFINE)
DUNRIK_HOTKEYS_MESSAGES(DUNRIK_HOTKEY_DEFINE)
DUNRIK_HOTKEYS_AUTOMSG(DUNRIK_HOTKEY_DEFINE)
DUNRIK_HOTKEYS_READER(DUNRIK_HOTKEY_DEFINE)
#undef DUNRIK_HOTKEY_DEFINE
char k1_o = 'O';
char k1_sb = 'B';

namespace {

// Stores the variable's address, so a change through the table changes the key itself.
#define DUNRIK_HOTKEY_ENTRY(name, def) {&name, def},
const HotKeyDef kBoards[] = {DUNRIK_HOTKEYS_BOARDS(DUNRIK_HOTKEY_ENTRY)};
const HotKeyDef kUsers[] = {DUNRIK_HOTKEYS_USERS(DUNRIK_HOTKEY_ENTRY)};
const HotKeyDef kMessages[] = {DUNRIK_HOTKEYS_MESSAGES(DUNRIK_HOTKEY_ENTRY)};
const HotKeyDef kAutomsg[] = {DUNRIK_HOTKEYS_AUTOMSG(DUNRIK_HOTKEY_ENTRY)};
const HotKeyDef kReader[] = {DUNRIK_HOTKEYS_READER(DUNRIK_HOTKEY_ENTRY)};
#undef DUNRIK_HOTKEY_ENTRY

}  // namespace

// A view outside 0 to 4 gives an empty span, so loops over it do nothing.
std::span<const HotKeyDef> hotkeyline(int view)
{
  switch (view) {
    case 0: return kBoards;
    case 1: return kUsers;
    case 2: return kMessages;
    case 3: return kAutomsg;
    case 4: return kReader;
    default: return {};
  }
}

void resethotkeys()
{
  for (int v = 0; v < kHotKeyViews; ++v)
    for (const HotKeyDef& k : hotkeyline(v)) *k.key = k.def;
  // These two are in none of the tables, so the loop misses them.
  k1_o = 'O';
  k1_sb = 'B';
}

namespace {

const ResetRegistration registeredreset{"app/hotkeys", resethotkeys};

}  // namespace

}  // namespace dunrik
