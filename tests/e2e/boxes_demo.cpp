// A small program on the real terminal for the boxes script test: with the
// resource file named by its first argument and the directory named by its
// second, it asks a yes/no question, opens the file selector on that
// directory, shows a timed error box of 3 seconds (logged to ERRORS.LOG in
// the directory) and a mini menu, and writes each answer in row 2.
#include <cstdio>
#include <string>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/screen.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/fileselector.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"

using namespace dunrik;

namespace {

void answer(const std::string& text)
{
  attrtxt(7);
  fwrt(1, 2, text + std::string(70 - std::min<std::size_t>(text.size(), 70), ' '));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: boxes_demo RESOURCEFILE DIRECTORY\n");
    return 2;
  }
  openresource(argv[1]);
  const std::string dir = argv[2];
  logpath = dir + "/";
  defaultcolors();
  setcolors();
  installappboxes();
  fsb_info = true;
  fsb_shadow = true;

  std::string error;
  if (!startterminalscreen(error)) {
    std::fprintf(stderr, "boxes_demo: %s\n", error.c_str());
    return 2;
  }
  initinoutunit();
  initkeysunit();
  initwindwunit();
  sysgetmaxscreensize(screenlines, screenwidth);
  attrtxt(7);
  clrscr();
  fwrt(1, 1, "boxes demo");

  const bool yes = readjn("Delete the old buffers", true);
  answer(std::string("question: ") + (yes ? "yes" : "no"));
  selcol();
  const std::string chosen = fsbox(screenlines / 2 - 5, dir + "/*.*", "", "", true, false, false);
  normattr = 7;
  invattr = 0x70;
  answer("chosen: " + chosen);
  tfehler("The line is busy", 3);
  answer("timed error closed");
  const int m = minisel(0, 0, "Mode", "^All,^Unread,^New", 1);
  answer("menu: " + std::to_string(m));
  taste t;
  get(t, curoff);

  stopterminalscreen();
  closeresource();
  std::puts("boxes_demo: normal end");
  return 0;
}
