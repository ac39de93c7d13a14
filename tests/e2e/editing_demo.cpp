// The editor on a real terminal with its editing loop, for the editing
// script test and the typing benchmark: the window over the whole screen
// edits the file named by the first argument (every paragraph wrapped at
// the margin given as second argument, 0 for the configured one) with the
// default callbacks, so Esc on a
// changed text asks on the status line whether to save. With a third and
// fourth argument P and N the cursor starts at offset N of paragraph P
// (from 0). With EDITDEMO_FIND set in the environment, find and replace
// take their search text from it and the replacement from
// EDITDEMO_REPLACE instead of asking. On the way out it prints the last
// token and whether the text was left modified.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_start.h"
#include "editor/edconfig.h"
#include "editor/ededit.h"
#include "editor/edfile.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "ui/terminal_session.h"

using namespace dunrik;
using namespace dunrik::editor;

int main(int argc, char** argv)
{
  if (argc < 2) return 2;
  const std::int32_t margin = argc > 2 ? std::atoi(argv[2]) : 0;
  if (!test::startdemoscreen("editing_demo")) return 2;
  edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  edp ed = edinit(1, 80, 1, 25, margin, false, 1, true);
  edloadfile(ed, argv[1], false, 2);
  if (const char* find = std::getenv("EDITDEMO_FIND")) {
    const char* repl = std::getenv("EDITDEMO_REPLACE");
    const std::string txt = find, repby = repl ? repl : "";
    ed->procs.findfunc = [txt](edp, std::string& t, bool& igcase) {
      t = txt;
      igcase = false;
      return true;
    };
    ed->procs.replfunc = [txt, repby](edp, std::string& t, std::string& r, bool& igcase) {
      t = txt;
      r = repby;
      igcase = false;
      return true;
    };
  }
  if (argc > 4) {
    absatzp p = ed->root;
    for (long i = std::atol(argv[3]); i > 0 && p->next; --i) p = p->next;
    EdLoop loop(*ed);
    loop.placecursor({p, static_cast<CharOffset>(std::atol(argv[4]))}, false);
  }
  const int token = ededit(ed);
  const bool modified = edmodified(ed);
  edexit(ed);
  stopterminalscreen();
  std::printf("token %d modified %d\n", token, modified ? 1 : 0);
  return 0;
}
