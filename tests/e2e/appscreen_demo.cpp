// A small program on the real terminal for the application-screen script
// test: it loads the menu texts from the resource file named by its first
// argument, the colour file from the directory named by its second, builds
// the main screen at the terminal's size and follows the terminal's
// resizes. F10 or a menu letter runs the menu bar and shows the chosen
// number in row 5; "q" ends.
#include <cstdio>
#include <string>

#include "app/appscreen.h"
#include "app/colours.h"
#include "base/settings.h"
#include "base/resource.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"

using namespace dunrik;

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: appscreen_demo RESOURCEFILE COLOURDIR\n");
    return 2;
  }
  openresource(argv[1]);
  for (int i = 0; i <= 42; ++i) menu[i] = getres2(10, i);
  menu[2] = "Zusatz," + getres2(10, 100) + "," + getres2(10, 101);
  freeres();
  ownpath = std::string(argv[2]) + "/";
  defaultcolors();
  readcolors();
  setcolors();

  std::string error;
  if (!startterminalscreen(error)) {
    std::fprintf(stderr, "appscreen_demo: %s\n", error.c_str());
    return 2;
  }
  initinoutunit();
  initkeysunit();
  initwindwunit();
  sysgetmaxscreensize(screenlines, screenwidth);
  startup = false;
  showscreen();
  installappscreenresize();
  auto status = [] {
    attrtxt(7);
    fwrt(1, 2, "appscreen demo: F10 menu, q end ");
  };
  status();
  for (;;) {
    taste t;
    get(t, curoff);
    if (t == "q") break;
    if (t == taste("\0\x44", 2) || (t.size() == 1 && t[0] != ' ')) {
      const std::int32_t r = getmenu(0, t, 0, 0);
      attrtxt(7);
      fwrt(1, 5, "menu result: " + std::to_string(r) + "      ");
      if (quit) break;
    }
    status();
  }
  stopterminalscreen();
  closeresource();
  std::puts("appscreen_demo: normal end");
  return 0;
}
