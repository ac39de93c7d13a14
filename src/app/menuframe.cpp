#include "app/menuframe.h"

#include "app/appscreen.h"
#include "app/infoboxes.h"
#include "app/startpassword.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/menu.h"

namespace dunrik {

Hook<bool(std::int32_t entry)> menuentryhook([](std::int32_t entry) {
  debuglog("start", "menu entry " + hex(entry, 3) + ": no dialog yet", 2);
  return false;
});

namespace {

const taste keyf10{"\0\x44", 2};

void runentry(std::int32_t entry)
{
  switch (entry) {
    case kMenuInfo: tamrixinfo(); break;
    case kMenuQuit: quit = true; break;
    case kMenuPassword: editpassword(); break;
    case kMenuAbout: showaboutdialog(); break;
    default: menuentryhook(entry); break;
  }
}

}  // namespace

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
      if (entry > 0) runentry(entry);
    }
  }
}

}  // namespace dunrik
