// A small program on the real terminal for the editor's script test and
// benchmark: the editor's window over the whole screen shows the file named
// by the first argument (soft breaks joined, long paragraphs wrapped at the
// margin given as second argument, 0 for the configured one), read-only.
// PgDn and PgUp move a page, End and Home (also with Ctrl) to the end and the
// start of the text; Esc ends it and prints the number of display lines
// above the window.
//
// For bench/editor_vs_nano_vim.sh, which times typing into a long
// paragraph before the editing loop exists: with a third argument N the
// window starts at the display line that holds offset N of the first
// paragraph, the cursor on it, and a letter typed goes into the text at the
// cursor (the paragraph grows by the store's rule).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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

namespace {

void typechar(EdData& ed, char c)
{
  position pos;
  getposition(ed, pos);
  absatzp a = pos.absatz;
  if (!a || !fitsparagraph(a->size + 1)) return;
  const CharOffset at = std::min(pos.offset, a->size);
  a = resizeabsatz(ed, a, a->size + 1);
  std::memmove(a->cont() + at + 1, a->cont() + at, static_cast<std::size_t>(a->size - 1 - at));
  a->cont()[at] = c;
  ed.modified = true;
  // The cursor behind the new character, the window following it down.
  for (;;) {
    nodisplay(ed);
    for (Row r = 1; r <= ed.gl; ++r) {
      const disprow& d = ed.dl[static_cast<std::size_t>(r)];
      if (d.absatz != a) continue;
      const CharOffset end = advance(*a, d.offset, ed.rrand);
      if (at + 1 >= d.offset && (at + 1 < end || end >= a->size)) {
        ed.scy = r;
        ed.scx = at + 1 - d.offset + 1;
        return;
      }
    }
    if (scrollby(ed, 1) == 0) return;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) return 2;
  const std::int32_t margin = argc > 2 ? std::atoi(argv[2]) : 0;
  if (!test::startdemoscreen("editor_demo")) return 2;
  edinitdefaults(true);
  edp ed = edinit(1, 80, 1, 25, margin, true, 1, true);
  edloadfile(ed, argv[1], true, 1);
  const bool typing = argc > 3;
  if (typing) {
    const CharOffset at = std::atoi(argv[3]);
    ed->firstline = lineofoffset(*ed->root, at, ed->rrand);
    ed->startline = ed->firstline - 1;
    ed->scx = at - lineoffset(*ed->root, ed->firstline, ed->rrand) + 1;
  }
  for (;;) {
    display(*ed);
    showstat(*ed);
    gotoxy(ed->x + ed->scx - 1, ed->y + ed->scy);
    screenflush();
    taste t;
    _get(t);
    if (t == keyesc) break;
    if (typing && t.size() == 1 && static_cast<unsigned char>(t[0]) >= ' ') typechar(*ed, t[0]);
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
