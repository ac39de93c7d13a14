/*
 * Keeps the list of copy recipients, lets the user edit it, and stores named distribution lists in
 * a text file. In that file a line in brackets opens a list, and its members follow up to the next
 * such line. edit_cc works on a copy of the entries: cc_testempf checks and completes each field,
 * cc_test1 controls which fields are open, and on confirmation list names are replaced by their
 * members and the result is sorted. The list routines read the whole file, change the lines in
 * memory and write it back through replacelines. Entries are counted from 1 throughout.
 */
#include "send/copylist.h"

#include <algorithm>
#include <fstream>

#include "app/files.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "send/sendforms.h"
#include "send/upcalls.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

SendState sendstate;
CopyListState ccstate;

namespace {

const char* const kBadge = "dwcc";
const char* const kVerteilFile = "VERTEIL.DAT";

std::string verteilpath() { return ownpath + kVerteilFile; }

std::string cut79(const std::string& s) { return s.size() > ccmaxlen ? s.substr(0, ccmaxlen) : s; }

bool isheader(const std::string& s) { return is_vname(s); }

// Without surrounding blanks only: the internal form of a list starts with
// a control character that must stay.
std::string trimblanks(const std::string& s)
{
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The lines of "VERTEIL.DAT" without their line ends; false when it cannot
// be read.
bool readlines(std::vector<std::string>& lines)
{
  // Cleared before the file is opened, so a caller that ignores the result works with no lines
  // when there is no file yet.
  lines.clear();
  std::ifstream in(dospath(verteilpath()), std::ios::binary);
  if (!in) return false;
  std::string l;
  while (std::getline(in, l)) {
    // The file is opened in binary mode, which leaves the carriage return of a CR LF line end in
    // place.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return true;
}

// The lines without list name (and without its members).
std::vector<std::string> withoutlist(const std::vector<std::string>& lines, const std::string& name)
{
  // stricmp yields true for equal strings here, so the first loop copies up to the name. Members
  // are skipped up to the next bracketed line, and from there on everything is kept, including a
  // second list of the same name.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < lines.size() && !stricmp(lines[i], name)) out.push_back(lines[i++]);
  if (i < lines.size()) {
    ++i;
    while (i < lines.size() && !isheader(lines[i])) ++i;
    if (i < lines.size() && !lines[i].empty()) out.push_back(lines[i]);
    if (i < lines.size()) ++i;
    while (i < lines.size()) out.push_back(lines[i++]);
  }
  return out;
}

// Tries a dotted name in three forms: "/a.b.c", then "/a/b.c", then "/a/b/c". Only a hit rewrites
// s, and bbase then stands on the board found, which cc_testempf relies on when it reads the
// stored name.
bool boardseek(std::string& s)
{
  if (seekboardname("A" + s)) return true;
  const std::size_t dot = s.find('.');
  if (dot == std::string::npos) return false;
  std::string v = s;
  v[dot] = '/';
  if (!seekboardname("A" + v)) {
    std::replace(v.begin(), v.end(), '.', '/');
    dbseek(bbase, 1, "A" + upper437(v));
  }
  if (dbfound()) s = v;
  return dbfound();
}

std::uint8_t servernt(const std::string& server)
{
  std::uint8_t nt = 0;
  if (server.empty()) return 0;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(server));
    if (dbfound()) nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  });
  return nt;
}

// The net type hint: shown once per editor session when the entry's
// server does not fit the sending server or a server of the list.
void checkadressntisvalid(const std::string& s)
{
  std::string server;
  if (seekuser(s)) server = dbreadstr(ubase, "pollbox");
  if (server.empty()) {
    if (seekboardname("A" + s)) server = dbreadstr(bbase, "pollbox");
  }
  if (server.empty() || !isbox(server)) return;
  const std::uint8_t nt = servernt(server);
  bool incompatible = !ntadrcompatible(nt, ccstate.cc_nt);
  // Entries without a known server say nothing about compatibility and are passed over.
  for (int i = 0; i <= std::min(sendstate.cc_anz, ccmaxanz); ++i)
    if (!sendstate.ccm[i].server.empty() && !ntadrcompatible(nt, sendstate.ccm[i].ccnt)) incompatible = true;
  if (incompatible && !ccstate.hinweisgegeben) {
    pushhp(8091);
    hinweis(getres(623));
    pophp();
    ccstate.hinweisgegeben = true;
  }
}

bool allzconnectnames() { return ntzonly() && !smallnames; }

}  // namespace

// A single "[" does not pass, as the same character would have to be "]" too; "[]" does.
bool is_vname(const std::string& s) { return !s.empty() && s.front() == '[' && s.back() == ']'; }

// Turns what was typed into the stored form of a recipient and offers to create an unknown one.
// The steps build on each other: a list name gets its internal form, blanks around '@' go, a name
// without '@' is tried as a pseudonym, and only then is it looked up as user or board. False keeps
// the field from being accepted, though s may already have changed.
bool cc_testempf(std::string& s)
{
  if (trim(s).empty()) {
    if (ccstate.ccte_nobrett) {
      errsound();
      return false;
    }
    return true;
  }
  if (is_vname(s)) {
    if (!sel_verteiler) {
      rfehler(2250);
      return false;
    }
    s = vert_long(s);
  }
  std::size_t at = s.find('@');
  if (at != std::string::npos) {
    s = trimblanks(s.substr(0, at)) + "@" + trimblanks(s.substr(at + 1));
  } else {
    bool accepted = false;
    withtable("PSEUDOS", [&](DB d) {
      dbseek(d, 1, upper437(s));
      if (dbfound()) {
        s = dbreadstr(d, "langname");
      } else {
        const std::size_t colon = s.find(':');
        // "+SERVER:board" is accepted without looking for the board, provided the server is known.
        // A colon at position 2 or later ensures that the server name is not empty.
        if (!s.empty() && s[0] == '+' && colon != std::string::npos && colon >= 2 &&
            isbox(s.substr(1, colon - 1))) {
          accepted = true;
          return;
        }
        if (s.empty() || s[0] != '/') s = "/" + s;
      }
    });
    if (accepted) return true;
  }
  // Searched again because a pseudonym may have put an address in place of a name without '@'.
  at = s.find('@');
  const bool vert = !s.empty() && s[0] == '\x04';
  if (at != std::string::npos && !vert && ntzonly() && s.find('.', at) == std::string::npos) s += ".ZER";

  const bool board = at == std::string::npos;
  bool found;
  if (board) {
    if (ccstate.ccte_nobrett) {
      rfehler(2251);
      return false;
    }
    found = boardseek(s);
  } else {
    found = seekuser(s);
  }
  bool ok;
  if (found) {
    ok = true;
    // The stored spelling replaces the typed one. A board's name in the table starts with its type
    // letter, which entries do not carry.
    s = board ? dbreadstr(bbase, "brettname").substr(1) : dbreadstr(ubase, "username");
    if (!s.empty() && s[0] == '\x04') s = vert_name(s);
  } else {
    if (!board && !sendlists->testmailstring(s, 255)) {
      if (vert) s = vert_name(s);
      return false;
    }
    std::string q = getres2(2202, board ? 2 : 1) + ": " + s.substr(0, 33);
    if (s.size() > 33) q += "..";
    q += " - " + getres2(2202, 3);
    ok = readjn(q, true);
    if (ok) {
      if (board) {
        int32_t n = 0;
        makebrett(s.substr(1), n, defaultbox, ntboxnetztyp(defaultbox), false);
      } else {
        addnewuser(s, defaultbox);
        if (!ccstate._userautocreate && !sendlists->modiuser(false)) {
          // The user has been added before the dialog opens, so giving up there means deleting the
          // row again.
          if (seekuser(s)) dbdelete(ubase);
          ok = false;
        }
      }
      aufbau = true;
    }
  }
  if (!sendstate.forcebox.empty()) checkadressntisvalid(s);
  return ok;
}

bool cc_test1(std::string& s)
{
  const std::int32_t f = fieldpos();
  // The range check protects ccused, which is indexed by field number.
  if (f >= 1 && f <= ccmaxanz) ccstate.ccused[f] = !trim(s).empty();
  set_cce();
  return true;
}

// Opens the fields up to one behind the last used one. With entries in 1 and 3, fields 1 to 4 are
// open, so the gap can still be filled; with none, only field 1 is.
void set_cce()
{
  int last = 0;
  for (int i = 1; i <= ccmaxanz; ++i)
    if (ccstate.ccused[i]) last = i;
  for (int i = 1; i <= ccmaxanz; ++i) setfieldenable(i, i == 1 || i <= last + 1);
}

// A bubble sort over positions 1 to cc_anz that ends after a pass without a swap. Equal keys never
// change places.
void sortccs(ccl& cc, std::int32_t cc_anz)
{
  const auto key = [](const std::string& e) {
    std::string k = upper437(e);
    // Character 0xFF puts entries with a server prefix behind the others. When ccstate.pm is set,
    // a leading blank brings boards to the front.
    if (!k.empty() && k[0] == '+') k[0] = '\xFF';
    if (ccstate.pm && !e.empty() && e[0] == '/') k = " " + k;
    return k;
  };
  const std::int32_t n = std::min<std::int32_t>(cc_anz, ccmaxanz);
  for (std::int32_t end = n; end > 1; --end) {
    bool swapped = false;
    for (std::int32_t i = 1; i < end; ++i)
      if (key(cc[i + 1]) < key(cc[i])) {
        std::swap(cc[i], cc[i + 1]);
        swapped = true;
      }
    if (!swapped) break;
  }
}

// The caller's list and count change only when the mask is confirmed; after a break both are as
// before.
void edit_cc(ccl& cc, std::int32_t& cc_anz, bool& brk)
{
  ccstate.hinweisgegeben = false;
  ccstate._userautocreate = false;
  // The height follows the number of entries within limits: on 25 lines it lies between 6 and 12,
  // so 3 entries give 6 and 20 give 12. The inner max keeps the upper limit from falling below the
  // lower, which clamp requires.
  const std::int32_t h = std::clamp<std::int32_t>(cc_anz + 2, 6, std::max(6, screenlines - 13));
  ccl work = cc;
  std::int32_t x, y;
  diabox(62, h + 4, getres(2201), x, y);
  openmask(x + 1, x + 60, y + 2, y + 1 + h, false);
  const std::string chml = allzconnectnames() ? ">" : "";
  for (int i = 1; i <= ccmaxanz; ++i) {
    std::string label = std::to_string(i) + ".";
    label.insert(0, 4 - std::min<std::size_t>(4, label.size()), ' ');
    maddstring(2, i, label, work[i], 50, ccmaxlen, chml);
    mappcustomsel(picker(auto_empfsel), false);
    mset1func(cc_test1);
    msetvfunc(cc_testempf);
    ccstate.ccused[i] = !work[i].empty();
  }
  maskdontclear();
  for (int i = cc_anz + 2; i <= ccmaxanz; ++i) setfieldenable(i, false);
  wrt(x + 54, y + h + 3, " [F2] ");
  pushhp(600);
  // Both settings are global and serve other callers of the selection too, so they are put back
  // after the mask.
  const int olddefault = auto_empfsel_default;
  const bool oldshowscr = autoe_showscr;
  auto_empfsel_default = 2;
  autoe_showscr = true;
  readmask(brk);
  auto_empfsel_default = olddefault;
  autoe_showscr = oldshowscr;
  pophp();
  closemask();
  boxes::closebox();

  if (!brk) {
    cc_anz = 0;
    ccl list;
    // Copying only used fields closes gaps. List names are expanded next and sorting comes last,
    // because the expansion leaves the entries in mixed order.
    for (int i = 1; i <= ccmaxanz; ++i)
      if (ccstate.ccused[i]) list[++cc_anz] = work[i];
    expandverteiler(list, cc_anz);
    for (int j = cc_anz + 1; j <= ccmaxanz; ++j) list[j].clear();
    sortccs(list, cc_anz);
    cc = list;
  }
  // Outside the editor the flag stays set, so that cc_testempf shows no net type hint there.
  ccstate.hinweisgegeben = true;
  ccstate.cc_nt = 0;
}

namespace {

// The members of list name among the lines of "VERTEIL.DAT", each cut to
// the length of an entry; cut collects the numbers of the lines cut.
std::vector<std::string> members(const std::vector<std::string>& lines, const std::string& name,
                                 std::vector<int>* cut = nullptr)
{
  std::vector<std::string> out;
  std::size_t l = 0;
  while (l < lines.size() && !stricmp(lines[l], name)) ++l;
  // If the name was not found, l is already past the end and the result is empty. Blank lines are
  // no members, and the numbers put in cut count from 1.
  for (++l; l < lines.size() && !isheader(lines[l]); ++l) {
    if (trim(lines[l]).empty()) continue;
    out.push_back(cut79(lines[l]));
    if (cut && lines[l].size() > ccmaxlen) cut->push_back(static_cast<int>(l) + 1);
  }
  return out;
}

// The names of members, as many as a box shows.
std::string membernames(const std::vector<std::string>& m)
{
  constexpr std::size_t kShown = 10;
  std::string s;
  for (std::size_t i = 0; i < m.size() && i < kShown; ++i) s += (i == 0 ? "" : ", ") + m[i];
  return m.size() > kShown ? s + ", ..." : s;
}

}  // namespace

// Replaces each list name by its members. Names not in the file stay as they are, and members that
// find no room are reported together at the end.
void expandverteiler(ccl& cc, std::int32_t& cc_anz)
{
  std::vector<std::string> lines;
  if (!readlines(lines)) return;
  std::vector<std::string> left;  // members without room
  int i = 1;
  while (i <= cc_anz) {
    if (is_vname(cc[i])) {
      std::size_t l = 0;
      while (l < lines.size() && !stricmp(lines[l], cc[i])) ++l;
      if (l < lines.size()) {
        for (const std::string& m : members(lines, cc[i])) {
          if (cc_anz < ccmaxanz - 1)
            cc[++cc_anz] = m;
          else
            left.push_back(m);
        }
        // The last entry fills the place of the name. From "[L]", "x" with members a and b come
        // "[L]", "x", "a", "b" and then "b", "x", "a". An empty list simply disappears.
        cc[i] = cc[cc_anz];
        cc[cc_anz--].clear();
        continue;  // the entry moved here is visited next
      }
    }
    ++i;
  }
  if (!left.empty()) fehler(reps(getreps2(2801, 1, std::to_string(left.size())), membernames(left)));
}

std::vector<std::string> verteiler_members(const std::string& name)
{
  std::vector<std::string> lines;
  if (!readlines(lines)) return {};
  return members(lines, name);
}

// Takes only as many members as cc can hold; verteiler_members returns the full list.
std::int32_t read_verteiler(const std::string& name, ccl& cc)
{
  debuglog(kBadge, "read_verteiler, verteilername: <" + name + ">", 5);
  for (auto& e : cc) e.clear();
  const std::vector<std::string> all = verteiler_members(name);
  std::int32_t n = 0;
  for (; n < ccmaxanz && n < static_cast<std::int32_t>(all.size()); ++n) {
    cc[n + 1] = all[static_cast<std::size_t>(n)];
    debuglog(kBadge, "read_verteiler,     cc^[" + std::to_string(n + 1) + "]: <" + cc[n + 1] + ">", 5);
  }
  debuglog(kBadge, "read_verteiler, Anz: " + std::to_string(n), 5);
  return n;
}

bool del_verteiler(const std::string& name)
{
  std::vector<std::string> lines;
  readlines(lines);
  return replacelines(verteilpath(), withoutlist(lines, name), 0600);
}

namespace {

// The old list is taken out and the new one appended, so a changed list moves to the end of the
// file. The empty line added last separates it from a later one.
bool writelist(const std::string& name, const ccl& cc, std::int32_t cc_anz, const std::vector<std::string>& more)
{
  std::vector<std::string> lines;
  readlines(lines);
  lines = withoutlist(lines, name);
  lines.push_back(name);
  for (int i = 1; i <= std::min(cc_anz, ccmaxanz); ++i) lines.push_back(cc[i]);
  lines.insert(lines.end(), more.begin(), more.end());
  lines.emplace_back();
  const bool ok = replacelines(verteilpath(), lines, 0600);
  if (!ok) rfehler1(2252, kVerteilFile);
  return ok;
}

}  // namespace

bool write_verteiler(const std::string& name, const ccl& cc, std::int32_t cc_anz)
{
  return writelist(name, cc, cc_anz, {});
}

// Edits the part of a list that fits the editor and writes it back with the rest behind it.
// Nothing is written after a break or when keepunreadlines refuses.
std::int16_t edit_verteiler(const std::string& name, bool& brk)
{
  ccl cc;
  std::int32_t n = read_verteiler(name, cc);
  // The editor holds 126 entries; the members behind them stay as they are.
  std::vector<std::string> lines;
  readlines(lines);
  std::vector<int> cut;  // members too long for an entry
  std::vector<std::string> more = members(lines, name, &cut);
  tellunreadlines(verteilpath(), cut);
  // Leaves only the members behind the first n. The min keeps the range valid should the second
  // reading of the file return fewer.
  more.erase(more.begin(), more.begin() + std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(more.size())));
  if (!more.empty()) hinweis(reps(getreps2(2801, 2, std::to_string(n)), std::to_string(more.size())));
  edit_cc(cc, n, brk);
  if (!brk && keepunreadlines(verteilpath(), cut)) writelist(name, cc, n, more);
  // Counts the members outside the editor too and is limited to what the return type can hold.
  return static_cast<std::int16_t>(std::min<std::size_t>(static_cast<std::size_t>(n) + more.size(), INT16_MAX));
}

// Moves cnt entries of sendstate.cc from sidx to didx. The places left behind keep their old text,
// so the caller has to clear the tail, and ccm has to be moved separately.
void cc_move(std::int32_t sidx, std::int32_t didx, std::int32_t cnt)
{
  if (sidx == didx || cnt <= 0) return;
  ccl& cc = sendstate.cc;
  // Only positions inside the list take part.
  cnt = std::min({cnt, ccmaxanz + 1 - sidx, ccmaxanz + 1 - didx});
  if (sidx < 1 || didx < 1 || cnt <= 0) return;
  // When the target overlaps the end of the source, copying starts at the back; going forward
  // would overwrite entries not yet copied.
  if (didx > sidx && didx < sidx + cnt)
    for (std::int32_t i = cnt - 1; i >= 0; --i) cc[didx + i] = cc[sidx + i];
  else
    for (std::int32_t i = 0; i < cnt; ++i) cc[didx + i] = cc[sidx + i];
}

// Clears the names only; cc_anz and the descriptions in ccm keep their values.
void cc_reset()
{
  for (int i = 1; i <= ccmaxanz; ++i) sendstate.cc[i].clear();
}

void resetcopylist()
{
  sendstate = SendState{};
  ccstate = CopyListState{};
}

namespace {
// Registers the reset during static initialisation, so no other code here has to call
// resetcopylist.
const ResetRegistration kReset("send/copylist", [] { resetcopylist(); });
}  // namespace

}  // namespace dunrik::send
