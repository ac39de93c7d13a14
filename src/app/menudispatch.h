// One table of what the menu entries run. A menu entry is its number
// (menu × 16 + item, as the menu texts give it); each unit that owns a
// dialog registers it here for its entries, and the menu frame runs the
// chosen entry from this table.
//
// The table is global and lives for the run; the actions are kept by value.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace dunrik {

using MenuAction = std::function<void()>;

struct MenuEntryAction {
  std::int32_t entry;
  MenuAction run;
};

// Registers the action of one entry, or of several; a later registration of
// an entry replaces the earlier one.
void registermenuentry(std::int32_t entry, MenuAction run);
void registermenuentries(std::initializer_list<MenuEntryAction> entries);
// Whether an action is registered for the entry.
bool menuentryregistered(std::int32_t entry);
// Runs the entry's action: true; false (and a debug line naming the entry)
// when the entry has none yet.
bool runmenuentry(std::int32_t entry);
// Tests: an empty table.
void resetmenuentries();

}  // namespace dunrik
