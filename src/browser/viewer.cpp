// External viewers: the program of the MIMETYP table for an extension or
// a MIME type, run on a copy of the file that carries the extension the
// program expects. The file name reaches the command line through the
// child's environment (repfile), never as shell text.
#include <filesystem>

#include "app/extprog.h"
#include "app/files.h"
#include "app/winshell.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/reader.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/mouse.h"

namespace dunrik {

namespace {

// The extensions that may run code when opened; the user is asked first.
const char* const kDangerous = ".EXE.COM.BAT.BTM.CMD.PIF.LNK.INF.REG.";

// Index 1 is searched with the upper-cased type. The record found is compared again because a seek
// may stop on another entry; on a hit mimebase stays there and getfrommimetype() reads its fields.
bool seekmimetype(const std::string& mimetype)
{
  const std::string key = fnupper(mimetype);
  dbseek(mimebase, 1, key);
  return !dbbof(mimebase) && !dbeof(mimebase) && fnupper(dbreadnstr(mimebase, mimeb_typ)) == key;
}

// Whether the extension (with its dot) is one of the list's, a list of
// extensions each with its dot in front (".TXT.ASC"); whole extensions
// only, letter case ignored.
bool inlist(const std::string& extension, const std::string& list)
{
  if (extension.size() < 2 || extension[0] != '.') return false;
  const std::string want = fnupper(extension.substr(1));
  std::size_t p = 0;
  // Each dot opens an item that runs to the next dot. With .TXT.ASC and ASC wanted, the first pass
  // cuts out TXT, the second starts at index 4 and matches. Empty items, as after the closing dot
  // of kDangerous, are skipped.
  while ((p = list.find('.', p)) != std::string::npos) {
    const std::size_t e = list.find('.', p + 1);
    const std::string item = list.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
    if (!item.empty() && fnupper(trim(item)) == want) return true;
    p = p + 1;
  }
  return false;
}

// ext must bring its own dot, since the parts are simply joined; an empty ext leaves the name
// without one.
std::string withext(const std::string& fn, const std::string& ext)
{
  std::string dir, name, oldext;
  fsplit(fn, dir, name, oldext);
  return dir + name + ext;
}

}  // namespace

void removeexecbits(const std::string& fn)
{
  // An error lands in ec and is dropped, so a file system that refuses the change does not stop
  // the viewer with an exception.
  std::error_code ec;
  using std::filesystem::perms;
  std::filesystem::permissions(dospath(fn), perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::remove, ec);
}

// Both fields are cleared first, so an extension without an entry leaves no program behind. On a
// hit fext keeps the caller's spelling, dot included.
void TMessageViewer::getfromextension(const std::string& extension)
{
  fprog.clear();
  fext.clear();
  if (extension.size() < 2) return;
  const std::string key = fnupper(extension.substr(1));
  dbseek(mimebase, 2, key);
  if (!dbfound() || dbeof(mimebase) || fnupper(dbreadnstr(mimebase, mimeb_extension)) != key) return;
  fprog = dbreadnstr(mimebase, mimeb_programm);
  fext = extension;
}

void TMessageViewer::getfrommimetype(const std::string& mimetype)
{
  if (mimetype.empty()) return;
  bool hit = seekmimetype(mimetype);
  if (!hit) {
    const std::size_t slash = mimetype.find('/');
    hit = seekmimetype((slash == std::string::npos ? mimetype : mimetype.substr(0, slash + 1)) + "*");
  }
  if (!hit) return;
  fprog = dbreadnstr(mimebase, mimeb_programm);
  const std::string ext = dbreadnstr(mimebase, mimeb_extension);
  fext = ext.empty() ? "" : "." + ext;
}

void TMessageViewer::viewfile(const std::string& filename, bool fileattach)
{
  std::string fn1;
  std::string orgfn = filename;
  if ((!validfilename(filename) || existf(filename)) && !fext.empty() &&
      filename.find('.') != std::string::npos)
    orgfn = withext(filename, fext);
  if (!fileattach) {
    // The copy needs a name that differs from the source, is valid and has no space; otherwise a
    // temporary name with the wanted extension takes its place.
    if (fnupper(orgfn) == fnupper(filename) || !validfilename(orgfn) || orgfn.find(' ') != std::string::npos)
      orgfn = withext(temps(static_cast<int32_t>(_filesize(filename)) + 5000), fext.empty() ? ".tmp" : fext);
    if (copyfile(filename, orgfn)) {
      fn1 = orgfn;
      removeexecbits(fn1);
    }
  }
  const std::string prog = fprog;
  orgfn = fn1.empty() ? filename : fn1;
  std::string parfn = orgfn;
  if (!fileattach && delviewtmp) {
    std::string t = temps(static_cast<int32_t>(_filesize(filename)) + 5000);
    _era(t);
    std::string dir, name, ext;
    fsplit(t, dir, name, ext);
    // A temporary name ABCD1234.TMP gives TMP-1234.TMP. The block below then puts the extension of
    // orgfn back on, because the program may depend on it.
    parfn = dir + "TMP-" + rightstr(name + ext, 8);
  }
  {
    std::string dir, name, ext;
    fsplit(orgfn, dir, name, ext);
    parfn = withext(parfn, ext);
  }
  if (fnupper(parfn) != fnupper(orgfn)) movefile(orgfn, parfn);
  CommandValues values;
  const std::string cmd = repfile(prog, dospath(parfn), values);
  const bool background = dwwinshell(cmd, parfn, 600, 1, fileattach);
  // After a background start the program may still need the file, so the copy stays. An empty fn1
  // means that no copy was made, and then nothing is erased.
  if (!background && !fileattach && !fn1.empty()) _era(parfn);
}

// The lists are asked in a fixed order: viewer_lister selects the internal viewer, viewer_save
// keeps the program without a question, and only then does kDangerous count. Any answer but the
// first button replaces the program with viewer_scanner.
void testviralextension(const std::string& extension, TMessageViewer& viewer)
{
  if (extension.empty()) return;
  if (inlist(extension, viewer_lister)) {
    viewer.useinternal();
    return;
  }
  if (inlist(extension, viewer_save)) return;
  if (!inlist(extension, kDangerous)) return;
  int32_t x = 0, y = 0;
  diabox(45, 6, "", x, y);
  mwrt(x + 2, y + 1, getres(2443));
  mwrt(x + 2, y + 2, getres(2444));
  taste t;
  const int32_t nr = readbutton(x + 2, y + 4, 2, getres(107), 2, true, t);
  closebox();
  if (nr != 1) viewer.fprog = viewer_scanner;
}

}  // namespace dunrik
