// The help keys and the help box.
#include "ui/helpkeys.h"

#include "base/debug.h"
#include "base/printer.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/dosfile.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/helpview.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/relayout.h"
#include "ui/windows.h"
#include "base/resets.h"

namespace dunrik {

bool inithlp = false;
std::string helpfile;
std::uint8_t colhelp = 0x70;

namespace {

constexpr std::int32_t kBoxWidth = 58;

// The help viewer prints with Ctrl+D, framed by the printer's sequences.
void printsetup() { help_printable("\x04", printstring(druckinit), printstring(druckexit)); }

}  // namespace

void do_help(std::uint16_t n)
{
  if (!inithlp) {
    const std::string path = docdir + (helpfile.empty() ? getres(1) : helpfile);
    if (inithelp(path, 1, 1, false, true, true)) {
      inithlp = true;
    } else if (!helpopen()) {
      // A damaged file has shown its own box already.
      rfehler1(1, path);
      debuglog("dw1help", "Internal error: Die Datei " + path + " fehlt", 1);
      ioresult();
      return;
    }
  }
  // Centred like every other box, frame and inside in the help colour, as
  // high as the screen's size gives it.
  const auto open = [] {
    const std::int32_t height = (screenlines - 25) / 2 + 18;
    std::int32_t x = 0, y = 0;
    setrahmen(2);
    openbox(kBoxWidth, height, "", x, y, colhelp, colhelp);
    setrahmen(1);
    sethelppos(static_cast<std::uint16_t>(x + 3), static_cast<std::uint16_t>(y + 1),
               static_cast<std::uint16_t>((screenlines - 25) / 2 + 16));
  };
  open();
  const bool hk = hotkeys;
  hotkeys = false;
  {
    // A change of the screen's size lays the box out anew; the page goes
    // on where it was.
    RelayoutWatch sized;
    for (std::uint16_t page = n; ihs(page); page = 0) sized.reopen([] { boxes::closebox(); }, open);
  }
  hotkeys = hk;
  boxes::closebox();
  // A damaged file was closed by the viewer: open it again next time.
  if (!helpopen()) inithlp = false;
}

void hilfe()
{
  savecursor();
  printsetup();
  if (readmask_active() && mask_helpnr() > 0)
    do_help(static_cast<std::uint16_t>(mask_helpnr()));
  else
    do_help(helppage());
  restcursor();
}

void hilfealt()
{
  printsetup();
  do_help(0);
}

void resethelpkeys()
{
  resethelp();
  inithlp = false;
  helpfile.clear();
  colhelp = 0x70;
}

namespace {

const ResetRegistration registeredreset{"ui/helpkeys", resethelpkeys};

}  // namespace

}  // namespace dunrik
