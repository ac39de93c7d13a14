#include "app/menuframe.h"

#include "app/appscreen.h"
#include "app/infoboxes.h"
#include "app/startpassword.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "ui/cursor.h"
#include "ui/helpkeys.h"
#include "ui/keyloop.h"
#include "ui/menu.h"

namespace dunrik {

Hook<bool(std::int32_t entry)> menuentryhook([](std::int32_t entry) {
  debuglog("start", "menu entry " + hex(entry, 3) + ": no dialog yet", 2);
  return false;
});

namespace {

const taste keyf10{"\0\x44", 2};

// The help menu's pages (Keys, Menus, Usage) and those of its Special menu.
struct HelpEntry {
  std::int32_t entry;
  std::uint16_t page;
};
constexpr HelpEntry kHelpEntries[] = {
    {0x293, 2}, {0x294, 3}, {0x295, 13}, {0x2a1, 1010}, {0x2a2, 12}, {0x2a3, 30100}, {0x2a4, 11},
};

}  // namespace

void runmenuentry(std::int32_t entry)
{
  for (const HelpEntry& h : kHelpEntries)
    if (h.entry == entry) {
      do_help(h.page);
      return;
    }
  switch (entry) {
    case kMenuInfo: tamrixinfo(); break;
    case kMenuQuit: quit = true; break;
    case kMenuPassword: editpassword(); break;
    case kMenuAbout: showaboutdialog(); break;
    case kMenuLastHelpPage: hilfealt(); break;
    default: menuentryhook(entry); break;
  }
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
