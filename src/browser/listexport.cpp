// Board and user lists: import from and export to plain text.
//
// An export is written beside its target under a temporary name and takes
// the target's name only when every line and the close succeeded, so a
// failed export never leaves a truncated list in place of an old one.
#include "browser/listexport.h"

#include <cstdio>
#include <fstream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/filehelpers.h"
#include "app/language.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/keyhelp.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

std::string asciiupper(std::string s)
{
  // Converts a to z only; other bytes, umlauts included, reach the user search unchanged.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Reads the lines of a text file into f; false when it cannot be opened.
template <class F>
bool eachline(const std::string& fn, F f)
{
  std::ifstream in(dospath(fn), std::ios::binary);
  if (!in) return false;
  std::string s;
  while (std::getline(in, s)) {
    // The file is opened in binary mode, so lines ending in CR LF still carry the CR. A last line
    // without a line end is delivered as well.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    f(s);
  }
  return true;
}

std::string pad80(const std::string& s)
{
  // Cuts or fills to exactly 80 characters, so a comment begins at column 81 whatever the length
  // of the name.
  std::string r = s.substr(0, 80);
  r.resize(80, ' ');
  return r;
}

// The entry line: the name, and with comments wanted and a comment
// present, the name in 80 columns followed by the comment.
std::string komform(DB d, int kommentar, bool exkom, const std::string& s)
{
  if (!exkom) return s;
  const std::string k = dbreadnstr(d, kommentar);
  return k.empty() ? s : pad80(s) + k;
}

std::string groupheading(int32_t ab)
{
  return std::string(60, ' ') + "(" + getres2(2715, 11) + std::to_string(ab) + ")";
}

}  // namespace

// Passes each line to makebrett together with the running count n, which is not changed here. A
// file that cannot be opened gives 0, the same as a file with nothing to add.
int32_t importbrettfile(const std::string& fn, const std::function<void(int32_t n)>& show)
{
  int32_t n = 0;
  const uint8_t nt = ntboxnetztyp(defaultbox);
  eachline(fn, [&](const std::string& line) {
    makebrett(line, n, defaultbox, nt, true);
    if (show) show(n);
  });
  dbflush(bbase);
  aufbau = true;
  return n;
}

int32_t importuserfile(const std::string& fn, bool adrb, const std::function<void(int32_t n)>& show)
{
  int32_t n = 0;
  eachline(fn, [&](const std::string& raw) {
    const std::string line = trim(raw);
    // Headings, blank lines and anything else without an '@' are passed over silently. Names
    // already in the user table are skipped too, so n counts only users really added.
    if (line.find('@') == std::string::npos) return;
    dbseek(ubase, 1, asciiupper(line));
    if (dbfound()) return;
    ++n;
    addnewuser(line, defaultbox);
    // Relies on addnewuser leaving ubase on the new record.
    if (!adrb) dbwritenint(ubase, ub_adrbuch, 0);
    if (show) show(n);
  });
  dbflush(ubase);
  aufbau = true;
  return n;
}

bool exportlist(const std::string& fn, const ExportOptions& o, const std::function<void(int32_t percent)>& progress)
{
  const std::string target = dospathnew(fn);
  const std::string tmp = target + ".$$$";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  // Line ends are written out because the file is binary. A short write clears ok, which ends the
  // loop and keeps the old target.
  const auto put = [&](const std::string& line) {
    const std::string s = line + "\r\n";
    if (std::fwrite(s.data(), 1, s.size(), f) != s.size()) ok = false;
  };
  // Combines the two options into one number: 0 neither, 1 box, 2 address-book group, 3 both. For
  // users it picks the index from the table below.
  const int sort = (o.sortadress ? 2 : 0) + (o.sortbox ? 1 : 0);
  DB d = o.user ? ubase : bbase;
  const uint16_t dbindex = dbgetindex(d);
  if (o.user) {
    static const uint16_t ix[] = {1, 3, 2, 4};
    dbsetindex(d, ix[sort]);
    dbgotop(d);
  } else if (sort == 1 || sort == 2) {
    dbsetindex(d, sort == 1 ? 4 : 2);
    dbgotop(d);
  } else {
    // Orders 0 and 3 both use the name index for boards. The search for "A" makes the export start
    // there, leaving out boards that sort before it.
    dbsetindex(d, 1);
    dbseek(d, 1, "A");
  }
  const int32_t cnt = dbreccount(d);
  int32_t n = 0, ab1 = -1;
  std::string sa1;
  while (!dbeof(d) && ok) {
    // Skipped records count as well, so the percentage follows the walk through the table and not
    // the lines written.
    if (progress) progress(cnt > 0 ? n * 100 / cnt : 0);
    if (o.user) {
      const std::string s = dbreadnstr(d, ub_username).substr(0, 80);
      const int32_t ab = dbreadintn(d, ub_adrbuch);
      const std::string sa = dbreadnstr(d, ub_pollbox).substr(0, 20);
      // Distribution lists and separator lines are not addresses and are left out; users in group
      // 0 only with onlyadress set.
      const bool skip = isdistlist(d) || s.compare(0, 4, std::string("\0$/T", 4)) == 0 ||
                        (o.onlyadress && ab == 0);
      if (!skip) {
        // Works because the index keeps the users of a group together. ab1 starts at -1, so the
        // first group gets its heading even if it is 0.
        if (o.sortadress && ab != ab1) {
          ab1 = ab;
          put(groupheading(ab));
        }
        // Box headings appear only when sorting by box alone. sa1 starts empty, so users without a
        // box at the top of the list get none.
        if (sort == 1 && sa != sa1) {
          sa1 = sa;
          put(std::string(60, ' ') + sa);
        }
        put(komform(d, ub_kommentar, o.exkom, s));
      }
    } else {
      // In the other orders ab equals the starting value of ab1, which suppresses group headings.
      const int32_t ab = sort == 2 ? dbreadintn(d, bb_gruppe) : -1;
      const std::string s = dbreadnstr(d, bb_brettname);
      if (s.compare(0, 3, "$/T") == 0) {
        if (sort == 1) put(std::string(40, s.size() > 3 ? s[3] : ' '));
      } else {
        if (ab != ab1) {
          ab1 = ab;
          put(groupheading(ab));
        }
        // Drops the type letter. The check for an empty name matters, as substr from position 1 of
        // an empty string throws.
        put(komform(d, bb_kommentar, o.exkom, s.substr(s.empty() ? 0 : 1, 79)));
      }
    }
    ++n;
    dbnext(d);
  }
  // Restored after a failed write as well, so the caller's list keeps its order.
  dbsetindex(d, dbindex);
  // Buffered data may be written only at this point, so an error in closing counts as a failed
  // export.
  if (std::fclose(f) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

namespace {

// The place of a count box on the screen.
struct CountBox {
  int32_t x = 0, y = 0;
};

void shownum(const CountBox& box, int32_t n, int column)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", n);
  attrtxt(col.colmboxhigh);
  wrt(box.x + column, box.y + 2, buf);
}

// Asks for the list file; fn and useclip as readfilename gives them.
bool askfile(const std::string& prompt, std::string& fn, bool& useclip)
{
  // Goes in as true and comes back with the user's choice, which then decides about dropclip.
  useclip = true;
  return readfilename(prompt, fn, true, useclip);
}

void dropclip(bool useclip, const std::string& fn)
{
  // Removes the file only when it stands for the clipboard; a file the user named is kept.
  if (useclip) std::remove(dospath(fn).c_str());
}

// Asks for the list file to import; false (after the error box for a
// missing file) when there is nothing to read.
bool askimport(int prompt, std::string& fn, bool& useclip)
{
  // The preset pattern makes the file prompt start with all files.
  fn = "*.*";
  if (!askfile(getres2(456, prompt), fn, useclip)) return false;
  if (existf(fn)) return true;
  fehler(getres2(456, 2));
  dropclip(useclip, fn);
  return false;
}

// The import's count box: text at column 3 of line 2.
CountBox countbox(int width, const std::string& text)
{
  CountBox box;
  msgbox(width, 5, "", box.x, box.y);
  attrtxt(col.colmbox);
  wrt(box.x + 3, box.y + 2, text);
  return box;
}

}  // namespace

void importbrettliste()
{
  std::string fn;
  bool useclip = false;
  if (!askimport(1, fn, useclip)) return;
  const CountBox box = countbox(30, getres2(456, 3));
  importbrettfile(fn, [&box](int32_t n) { shownum(box, n, 22); });
  closebox();
  dropclip(useclip, fn);
}

void importuserliste()
{
  std::string fn;
  bool useclip = false;
  if (!askimport(11, fn, useclip)) return;
  int32_t x = 0, y = 0;
  bool adrb = true, brk = false;
  dialog(38, 3, "", x, y);
  maddbool(3, 2, getres2(456, 12), adrb);
  readmask(brk);
  enddialog();
  if (brk) {
    // The clipboard's file already exists when the form opens, so cancelling must remove it too.
    dropclip(useclip, fn);
    return;
  }
  const CountBox box = countbox(34, getres2(456, 13));
  importuserfile(fn, adrb, [&box](int32_t n) { shownum(box, n, 26); });
  wkey(1, false);
  closebox();
  dropclip(useclip, fn);
}

void exportub(bool user)
{
  std::string fn;
  bool useclip = false;
  const std::string title = getres2(457, user ? 1 : 2);
  if (!askfile(title, fn, useclip)) return;
  if (!useclip && !validfilename(fn)) {
    fehler(getres2(457, 3));
    return;
  }
  ExportOptions o;
  o.user = user;
  int32_t x = 0, y = 0;
  bool brk = false;
  if (user) {
    o.sortadress = true;
    o.sortbox = usersortbox;
    o.onlyadress = true;
    dialog(43, 6, title, x, y);
    maddbool(2, 2, getres2(457, 7), o.sortadress);
    maddbool(2, 3, getres2(457, 8), o.sortbox);
    maddbool(2, 4, getres2(457, 9), o.onlyadress);
    maddbool(2, 6, getres2(457, 4), o.exkom);
  } else {
    o.sortbox = usersortbox;
    dialog(50, 5, title, x, y);
    // The two orders exclude each other.
    const auto other = [](int field) {
      return [field](std::string& s) {
        // Any answer but no in one field sets the other to no. Both may be no, which gives the
        // plain name order.
        if (_jn_.size() > 1 && s != std::string(1, _jn_[1])) setfield(field, std::string(1, _jn_[1]));
        return false;
      };
    };
    maddbool(2, 2, getres2(457, 7), o.sortadress);
    mset1func(other(2));
    maddbool(2, 3, getres2(457, 10), o.sortbox);
    mset1func(other(1));
    maddbool(2, 5, getres2(457, 4), o.exkom);
  }
  readmask(brk);
  enddialog();
  if (brk) {
    dropclip(useclip, fn);
    return;
  }
  // A bare name goes to extractpath; one with a drive or directory is used as typed, and the
  // clipboard's file keeps its own path.
  if (!useclip && fn.find(':') == std::string::npos && fn.find('\\') == std::string::npos &&
      fn.find('/') == std::string::npos)
    fn = extractpath + fn;
  const std::string label = getres2(457, user ? 5 : 6);
  const CountBox box = countbox(34, label);
  // Places the three digits inside the label, before its last two characters. A label of 20
  // characters covers columns 3 to 22, so the percentage stands at 18 to 20.
  const int32_t progcol = 3 + static_cast<int32_t>(label.size()) - 5;
  const bool ok = exportlist(fn, o, [&box, progcol](int32_t p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", p);
    attrtxt(col.colmboxhigh);
    wrt(box.x + progcol, box.y + 2, buf);
  });
  closebox();
  if (!ok) {
    dropclip(useclip, fn);
    rfehler1(107, fn);
    return;
  }
  // Reached only after a complete export, so a partial list does not get into the clipboard.
  if (useclip) writeclipfile(fn);
}

}  // namespace dunrik
