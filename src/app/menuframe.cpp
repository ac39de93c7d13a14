#include "app/menuframe.h"

#include "app/appscreen.h"
#include "app/infoboxes.h"
#include "app/menudispatch.h"
#include "app/startpassword.h"
#include "base/settings.h"
#include "ui/keys.h"
#include "ui/cursor.h"
#include "ui/helpkeys.h"
#include "ui/keyloop.h"
#include "ui/menu.h"

namespace dunrik {

namespace {


// The help menu's pages (Keys, Menus, Usage) and those of its Special menu.
struct HelpEntry {
  std::int32_t entry;
  std::uint16_t page;
};
constexpr HelpEntry kHelpEntries[] = {
    {0x293, 2}, {0x294, 3}, {0x295, 13}, {0x2a1, 1010}, {0x2a2, 12}, {0x2a3, 30100}, {0x2a4, 11},
};

}  // namespace

void registerframemenuentries()
{
  for (const HelpEntry& h : kHelpEntries) registermenuentry(h.entry, [page = h.page] { do_help(page); });
  registermenuentries({
      {kMenuInfo, tamrixinfo},
      {kMenuQuit, [] { quit = true; }},
      {kMenuPassword, editpassword},
      {kMenuAbout, showaboutdialog},
      {kMenuLastHelpPage, hilfealt},
  });
}

void menuframe()
{
  quit = false;
  while (!quit) {
    taste t;
    if (menurestart)
      t = keyf10;  // a dialog asked for the menu again
    else
      get(t, curoff);
    // Alt+letter arrives as Esc and the letter; a plain letter opens its
    // menu too, as the bar has no list to search yet.
    if (t == keyf10 || (t.size() == 1 && static_cast<unsigned char>(t[0]) > ' ')) {
      const std::int32_t entry = getmenu(0, t, 0, 0);
      if (entry > 0) runmenuentry(entry);
    }
  }
}

}  // namespace dunrik
