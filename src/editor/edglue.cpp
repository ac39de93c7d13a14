// The editor's entries of the application: the signature with its size
// warning, any text file, the notepad, the settings of the options menu,
// and putting the internal editor into the application's hooks.
#include <algorithm>
#include <string>

#include "app/boxes.h"
#include "app/extprog.h"
#include "app/filehelpers.h"
#include "app/runstate.h"
#include "app/startchecks.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "editor/edconfig.h"
#include "editor/edfile.h"
#include "editor/parstore.h"
#include "editor/ted.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"

namespace dunrik::editor {

namespace {

// The first line of a file without its line end; empty when it has none.
std::string firstline(const std::string& fn)
{
  std::string text;
  if (readfile(fn, text) != ReadResult::ok) return {};
  const std::size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// The warning of a long signature; true when it is to be edited again.
bool signaturewarning()
{
  const int n = std::clamp(ival(getres2(2501, 1)), 2, 4);
  int x = 0, y = 0;
  msgbox(51, n + 6, getres2(2501, 0), x, y);
  const std::string limit = std::to_string(kMaxSignatureBytes);
  for (int i = 2; i <= n; ++i) wrt(x + 2, y + i - 1, reps(getres2(2501, i), limit));
  wrt(x + 2, y + n, getres2(2501, n + 1));
  const std::string buttons = getres2(2501, 6);
  freeres();
  errsound();
  taste retkey;
  const int button = readbutton(x + 2, y + n + 2, 2, buttons, 1, true, retkey);
  closebox();
  return button == 1;
}

}  // namespace

void sigedit(const std::string& datei)
{
  do {
    editfile(datei, false, false, false, 1, false);
    if (_filesize(datei) <= kMaxSignatureBytes || firstline(datei) == "-*-") return;
  } while (signaturewarning());
}

void edittext()
{
  std::string name = keepedname ? editname : sendpath + "*.*";
  bool useclip = true;
  pushhp(11607);
  const bool ok = readfilename(getres(2502), name, true, useclip);
  pophp();
  if (!ok) return;
  if (!useclip) {
    if (name.find_first_of("\\/:") == std::string::npos) name = sendpath + name;
    editname = name;
  }
  editfile(name, false, false, false, 0, false);
  if (useclip) writeclipfile(name);
}

void notepad()
{
  tedstate.doautosave = true;
  const std::uint8_t attr = textattr;
  savecursor();
  pushhp(54);
  editfile("NOTEPAD", false, false, false, 0, false);
  pophp();
  // An external editor leaves the flag set: it must not reach the next
  // internal edit of another file.
  tedstate.doautosave = false;
  restcursor();
  textattr = attr;
}

bool editor_options()
{
  EdConfig c;
  readedconfig(edconfigfile, c);
  bool brk = false;
  editcfgfunc(c, brk);
  if (!brk) {
    tedstate.tedconfig = c;
    edsetconfig(c);
    if (!writeedconfig(edconfigfile, c)) fehler(getres2(2503, 14));
  }
  menurestart = brk;
  return brk;
}

}  // namespace dunrik::editor
