/*
 * Looks up each menu entry's callable by number in one map that the registering units fill
 * beforehand.
 */
#include "app/menudispatch.h"

#include <map>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resets.h"

namespace dunrik {

namespace {

std::map<std::int32_t, MenuAction>& table()
{
  // Built on first use, so registering during another unit's static initialisation finds the map
  // ready in any order of units.
  static std::map<std::int32_t, MenuAction> actions;
  return actions;
}

const ResetRegistration registeredreset{"app/menudispatch", resetmenuentries};

}  // namespace

void registermenuentry(std::int32_t entry, MenuAction run) { table()[entry] = std::move(run); }

void registermenuentries(std::initializer_list<MenuEntryAction> entries)
{
  for (const MenuEntryAction& e : entries) registermenuentry(e.entry, e.run);
}

bool menuentryregistered(std::int32_t entry) { return table().count(entry) != 0; }

bool runmenuentry(std::int32_t entry)
{
  const auto it = table().find(entry);
  // An entry registered with an empty function counts as missing here, since calling it would
  // throw.
  if (it == table().end() || !it->second) {
    debuglog("start", "menu entry " + hex(entry, 3) + ": no action registered", 2);
    return false;
  }
  // A copy: the action may register entries anew.
  const MenuAction run = it->second;
  run();
  return true;
}

void resetmenuentries() { table().clear(); }

}  // namespace dunrik
