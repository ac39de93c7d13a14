// Distribution-list records: the list form, a new list, and editing a
// list, whose renaming carries its members along in "VERTEIL.DAT".
#include <algorithm>
#include <fstream>

#include "app/boxes.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "msgformat/addresstext.h"
#include "platform/path.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

// Creating and editing a list both go through editverteiler, which works on the caller's copies,
// so the user base is written only after the form was confirmed and the name found free. A list
// name has two forms: vert_name's, shown in the form and compared with the section headers of the
// members file, and vert_long's, which is stored in the record. Editing writes the record first
// and then has renameverteiler carry the new name into the members file. Lookups by name move the
// database position, so the edited record's number is kept and gone back to.
constexpr int kListForm = 2703;
constexpr int kUserForm = 2701;
constexpr const char* kVerteilFile = "VERTEIL.DAT";

// The empty test has to come first, because front() and back() need at least one character.
bool isheader(const std::string& s) { return !s.empty() && s.front() == '[' && s.back() == ']'; }

std::string namechars()
{
  std::string c = range(32, 126);
  c.erase(std::remove(c.begin(), c.end(), '@'), c.end());
  return c + range(128, 175) + range(224, 254);
}

}  // namespace

// Puts the name into bracketed form and limits it to the field's 40 characters. "Team" becomes
// "[Team]"; a blank entry becomes "[]", which is shorter than three characters and is refused.
bool test_verteiler(std::string& s)
{
  s = trim(s);
  if (s.empty() || s.front() != '[') s = "[" + s;
  if (s.back() != ']') s += "]";
  if (s.size() < 3) {
    errsound();
    return false;
  }
  // Drops the closing bracket, keeps at most 39 characters and puts the bracket back, so a long
  // name is cut inside and still ends in "]".
  s = s.substr(0, std::min<std::size_t>(39, s.size() - 1)) + "]";
  return true;
}

bool vtestpollbox(std::string& s)
{
  if (!seekformbox(s)) {
    rfehler(2702);
    return false;
  }
  return true;
}

// The strings and adr carry the values in and the edits out. When brk comes back true the caller
// has to discard them all.
void editverteiler(const std::string& txt, std::string& name, std::string& komm, std::string& pollbox,
                   uint8_t& adr, bool& brk)
{
  name = vert_name(name);
  int32_t x = 0, y = 0;
  boxes::dialog(57, 7, txt, x, y);
  maddstring(3, 2, getres2(kListForm, 1), name, 40, 40, namechars());
  mhnr(610);
  msetvfunc(test_verteiler);
  maddstring(3, 4, getres2(kListForm, 2), komm, 30, 30, "");
  mhnr(422);
  maddstring(3, 6, getres2(kListForm, 3), pollbox, 15, 20, "");
  mhnr(612);
  mappcustomsel(boxselproc, false);
  msetvfunc(vtestpollbox);
  maddint(35, 6, getres2(kUserForm, 11), adr, 3, 2, 1, 99);
  mhnr(8069);
  readmask(brk);
  // After a cancel the name stays in vert_name's form; both callers return on brk without using
  // it.
  if (!brk) name = vert_long(name);
  enddialog();
}

bool newverteiler()
{
  std::string name, komm, box;
  uint8_t adr = 1;
  bool brk = false;
  editverteiler(getres(2704), name, komm, box, adr, brk);
  if (brk) return false;
  // The name is looked up before dbappend, so a name already taken leaves no half-filled record
  // behind.
  if (seekuser(name)) {
    rfehler(2704);
    return false;
  }
  dbappend(ubase);
  dbwritenstr(ubase, ub_username, name);
  dbwritenstr(ubase, ub_kommentar, komm);
  dbwritenstr(ubase, ub_pollbox, box);
  dbwritenint(ubase, ub_adrbuch, adr);
  dbwritenint(ubase, ub_codierer, 1);
  setuserflags(ubase, static_cast<uint8_t>(UserFlag::nofilter) | static_cast<uint8_t>(UserFlag::distlist));
  dbflush(ubase);
  aufbau = true;
  return true;
}

// Edits the record ubase stands on. False means cancelled or name taken, with nothing written; a
// members file that can't be rewritten is reported, but the result is still true because the
// record has changed.
bool modiverteiler()
{
  const int32_t rec = dbrecno(ubase);
  const std::string oldname = dbreadnstr(ubase, ub_username);
  std::string name = oldname;
  std::string komm = dbreadnstr(ubase, ub_kommentar);
  std::string box = dbreadnstr(ubase, ub_pollbox);
  auto adr = static_cast<uint8_t>(dbreadintn(ubase, ub_adrbuch));
  bool brk = false;
  editverteiler(getres(2705), name, komm, box, adr, brk);
  if (brk) return false;
  // stricmp is true for equal names. A change of case alone skips the lookup, which could
  // otherwise find this very record and report it as a duplicate.
  if (!stricmp(name, oldname)) {
    const bool exists = seekuser(name);
    // The lookup may have moved the position, so it is restored before either way out.
    dbgo(ubase, rec);
    if (exists) {
      rfehler(2704);
      return false;
    }
  }
  dbgo(ubase, rec);
  dbwritenstr(ubase, ub_username, name);
  dbwritenstr(ubase, ub_kommentar, komm);
  dbwritenstr(ubase, ub_pollbox, box);
  dbwritenint(ubase, ub_adrbuch, adr);
  dbflush(ubase);
  // This comparison is exact, unlike the one above, so a change of case also reaches the section
  // header.
  if (name != oldname && !renameverteiler(vert_name(oldname), vert_name(name)))
    rfehler1(2252, kVerteilFile);
  dbgo(ubase, rec);
  aufbau = true;
  return true;
}

// Renames the section header and leaves the member lines under it as they are. With sections [A] x
// and [B] y, renaming [A] to [B] leaves [B] x, whichever came first. A missing file or section
// counts as success.
bool renameverteiler(const std::string& oldname, const std::string& newname)
{
  const std::string fn = ownpath + kVerteilFile;
  std::ifstream in(dospath(fn), std::ios::binary);
  if (!in) return true;  // no file, no members to move
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The file is read in binary mode, so the carriage return is still there and would keep
    // isheader from seeing the closing bracket.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  in.close();
  // When only the case differs, old and new name match the same headers; without this flag a
  // second section of that name would be dropped as stale.
  const bool samename = stricmp(oldname, newname);
  std::vector<std::string> out;
  bool found = false, skipping = false;
  for (const std::string& l : lines) {
    if (isheader(l)) {
      skipping = false;
      if (!found && stricmp(l, oldname)) {
        found = true;
        out.push_back(newname);
        continue;
      }
      if (!samename && stricmp(l, newname)) {
        skipping = true;  // a stale section of the new name goes
        continue;
      }
    }
    if (!skipping) out.push_back(l);
  }
  // Without the old section the file stays untouched, even if a section of the new name was left
  // out of the collected lines.
  if (!found) return true;
  return replacelines(fn, out, 0600);
}

}  // namespace dunrik
