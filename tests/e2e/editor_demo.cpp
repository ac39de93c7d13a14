// A small program on the real terminal for the editor's script test and
// benchmark: the editor's window over the whole screen shows the file named
// by the first argument (soft breaks joined, long paragraphs wrapped at the
// margin given as second argument, 0 for the configured one), read-only.
// PgDn and PgUp move a page, End and Home (also with Ctrl) to the end and the
// start of the text; Esc ends it and prints the number of display lines
// above the window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_start.h"
#include "editor/edconfig.h"
#include "editor/eddisplay.h"
#include "editor/edfile.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "platform/screen.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"

using namespace dunrik;
using namespace dunrik::editor;

int main(int argc, char** argv)
{
  if (argc < 2) return 2;
  const std::int32_t margin = argc > 2 ? std::atoi(argv[2]) : 0;
  if (!test::startdemoscreen("editor_demo")) return 2;
  edinitdefaults(true);
  edp ed = edinit(1, 80, 1, 25, margin, true, 1, true);
  edloadfile(ed, argv[1], true, 1);
  for (;;) {
    display(*ed);
    showstat(*ed);
    gotoxy(ed->x + ed->scx - 1, ed->y + ed->scy);
    screenflush();
    taste t;
    _get(t);
    if (t == keyesc) break;
    if (t == keypgdn) scrollby(*ed, ed->gl - 1);
    if (t == keypgup) scrollby(*ed, -(ed->gl - 1));
    if (t == keycend || t == keyend) windowtotextend(*ed);
    if (t == keychom || t == keyhome) {
      ed->firstpar = ed->root;
      ed->firstline = 1;
      ed->startline = 0;
    }
  }
  const LineCount above = ed->startline;
  edexit(ed);
  stopterminalscreen();
  std::printf("lines above: %d\n", above);
  return 0;
}
