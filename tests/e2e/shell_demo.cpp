// A small program on the real terminal for the program runner's script
// test: a screen of numbered lines; "r" runs the command given as the
// second argument through the runner (screen cleared, a key awaited after
// the program), Esc ends and prints the program's exit code. The first
// argument names the resource file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/extprog.h"
#include "base/resource.h"
#include "base/settings.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"
#include "demo_start.h"

using namespace dunrik;

int main(int argc, char** argv)
{
  if (argc < 3) return 2;
  openresource(argv[1]);
  if (!test::startdemoscreen("shell_demo")) return 2;
  m2t = false;
  _maus = false;
  ownpath = std::filesystem::current_path().string() + "/";
  textattr = 0x1e;
  clrscr();
  for (int y = 1; y <= 25; ++y) wrt(3, y, "Hauptbild Zeile " + std::to_string(y));
  long rc = -1;
  for (;;) {
    taste t;
    get(t, curoff);
    if (t == "\x1b") break;
    if (t == "r") {
      shellwaitkey = true;
      rc = runshell(argv[2], 0, 1);
    }
  }
  stopterminalscreen();
  std::printf("exit code: %ld\n", rc);
  return 0;
}
