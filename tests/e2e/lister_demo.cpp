// A small program on the real terminal for the viewer's script test: a text
// of 10,000 numbered lines in a viewer over the whole screen, with search
// on; Esc ends it and writes the viewer's last search text to standard
// output. The first argument names the resource file; F1 opens the help
// file of its language (beside it) on page 1, whose Ctrl+D prints to the
// file named by the second argument.
#include <cstdio>
#include <string>

#include "base/resource.h"
#include "base/settings.h"
#include "platform/system.h"
#include "ui/helpkeys.h"
#include "base/settings.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/helpstack.h"
#include "ui/helpview.h"
#include "ui/lister.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"
#include "demo_start.h"

using namespace dunrik;

int main(int argc, char** argv)
{
  if (argc < 2) return 2;
  openresource(argv[1]);
  if (!test::startdemoscreen("lister_demo")) return 2;
  initlisterunit();
  textattr = 0x07;
  clrscr();
  const std::string res = argv[1];
  docdir = res.substr(0, res.find_last_of('/') + 1);
  fnproc[0][1] = hilfe;
  pushhp(1);
  if (argc > 2) {
    druckprog = argv[2];  // the printer is this file plus the port number
    drucklpt = 1;
    druckinit.clear();
    druckexit.clear();
  }
  std::string found;
  {
    TLister li(1, 80, 1, 25, 1, "/F1/S/");
    li.setheadertext("demo.txt");
    for (int i = 1; i <= 10000; ++i)
      li.addline("Zeile " + std::to_string(i) + (i == 7777 ? " mit dem Suchwort Zielmarke" : " der Probe"));
    li.show();
    found = li.suchstr;
  }
  releasehelp();
  stopterminalscreen();
  std::printf("search was: %s\n", found.c_str());
  return 0;
}
