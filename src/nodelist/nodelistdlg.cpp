/*
 * Handles the user's side of the configured lists: taking in a new list, editing an entry,
 * rebuilding the index, shrinking the main nodelist and choosing a node by address or name. A new
 * list is preset from its name and content, completed in the edit dialog where needed, added to
 * the table and only then stored under the entry's file name. Shrinking runs a separate program on
 * the list file and can rebuild the index afterwards, which must be closed meanwhile. For the node
 * choice, getfaddress opens a mask whose field is checked by reqtestnode and can be filled by
 * nodeselproc, then looks the node up itself.
 */
#include "nodelist/nodelistdlg.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/archive.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "app/config.h"
#include "app/filehelpers.h"
#include "app/toolkit.h"
#include "app/unpack.h"
#include "base/fileio.h"
#include "base/uihooks.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/screenoutput.h"
#include "ui/helpstack.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace fs = std::filesystem;

// Selects the title of the box in nodeselproc and, when true, keeps it from sending keys;
// getfaddress clears it before offering the selection.
bool delfilelist = false;
// The program shrinknodelist starts; when empty, "dunrik" in the directory given by ownexedir.
std::string ownprogram;

namespace {

bool alldigits(const std::string& s)
{
  // The empty string is refused explicitly, because all_of is true for it; shrinkargs needs this
  // to reject "2:" or ":5".
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain file name: no directory, drive, control characters.
bool plainname(const std::string& name)
{
  return safeentryname(name) && name.find_first_of("\\:") == std::string::npos;
}

// The result has exactly w bytes. nodeselproc depends on it to find the address again in the
// chosen line.
std::string padcut(const std::string& s, std::size_t w)
{
  std::string r = s.substr(0, w);
  r.resize(w, ' ');
  return r;
}

// Enables the fields that only mean something with an update file, the
// three from fne_first on.
bool setfnlenable(std::string& s, std::int32_t fne_first)
{
  // Only lengths 0 and 1 matter: the fields change state when the first character appears or the
  // last one goes, and longer text leaves them alone.
  if (s.size() <= 1)
    for (std::int32_t i = fne_first; i < fne_first + 3; ++i) setfieldenable(i, !s.empty());
  return true;
}

// The format text of format n.
std::string formatname(int n) { return getres2(2128, n); }

// Runs prog with args (no shell), its output kept off the screen; the
// exit code, or -1 when it could not be started.
int runargv(const std::string& prog, const std::vector<std::string>& args)
{
  // The array holds pointers into prog and args, so both must stay unchanged until the spawn is
  // done; the null at the end is how the called program finds the end of its arguments.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(prog.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // In a session of its own: whatever it would ask never reaches the
  // terminal (it may run during a netcall).
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not search PATH, so prog has to be a real
  // path.
  const int err = ::posix_spawn(&pid, prog.c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  // A signal may interrupt the wait; without the repetition the child's exit code would be lost.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal gives 128 plus its number, as in a shell: signal 9 gives 137. That
  // is never 0, so callers see a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A stored file list "*.FL" in the Fido directory.
bool hasfilelists()
{
  // With the error code, a directory that cannot be opened yields an empty loop, and the answer is
  // false.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fidofile(""), ec))
    if (fnupper(e.path().extension().string()) == ".FL") return true;
  return false;
}

}  // namespace

void pl_formatdetect(const std::string& fn, std::uint8_t& format, std::uint16_t& zone)
{
  // Only the plain nodelist format is refined; one already set to something else stays.
  if (format != nlNodelist) return;
  std::ifstream f(fn, std::ios::binary);
  std::string line;
  for (int n = 0; n < 200 && format == nlNodelist && std::getline(f, line); ++n) {
    if (line.rfind("Boss,", 0) == 0) {
      format = nlPointBoss;
    } else if (line.rfind("Point,", 0) == 0) {
      format = nlPointNodes;
      // The zone is preset here only; "Boss," lines name their own.
      zone = defaultzone;
    }
  }
}

// True means the entry is complete, false that the user should still see it in editnlentry. The
// name is compared as it stands, so it has to come in upper case, as newnodeentry passes it.
bool presetnodeentry(const std::string& name, const std::string& fn, TNodeListItem& it)
{
  it = TNodeListItem{};
  it.flistfile = name;
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // An extension of one to three digits is an issue number: "NODELIST.123" becomes "NODELIST.###"
  // with number 123.
  if (alldigits(ext) && ext.size() <= 3) {
    it.fnumber = static_cast<int32_t>(ival(ext));
    it.flistfile = name.substr(0, dot + 1) + "###";
    it.fdodiff = true;
  }
  it.fformat = nlNodelist;
  if (it.flistfile == "NODELIST.###") {
    it.fupdatefile = "NODEDIFF.###";
    it.fupdatearc = "NODEDIFF.Z##";
    return true;
  }
  if (it.flistfile == "POINTS24.###") {
    it.fupdatefile = "PR24DIFF.###";
    it.fupdatearc = "PR24DIFF.Z##";
    it.fformat = nlPointHost;
    it.fzone = 2;
    return true;
  }
  if (fnupper(ext) == "PVT") {
    it.fupdatefile = name;
    it.fformat = nlPointNode;
    it.fdelupdate = true;
    FidoAdr fa;
    // Without an address in the file the entry keeps the point format, and the dialog asks for the
    // address.
    if (!findfidoaddress(fn, fa)) return false;
    it.fzone = fa.zone, it.fnet = fa.net, it.fnode = fa.node;
    return true;
  }
  pl_formatdetect(fn, it.fformat, it.fzone);
  return false;
}

bool newnodeentry()
{
  HelpPage hp(931);
  std::string fn = "*.*";
  bool useclip = false;
  if (!readfilename(getres2(1019, 10), fn, true, useclip)) return false;
  if (!existf(fn)) {
    rfehler1(22, fitpath(shownpath(fn), 40));
    return false;
  }
  const std::string path = dospath(fn);
  std::string entry;  // the list's name in the archive, as it is spelled there
  const std::int8_t typ = arctype(path);
  const bool archive = typ != 0;
  if (archive) {
    // The first entry names the list; a FILE_ID.DIZ in front is stepped over. An archive that
    // yields no name falls back to its own file name below.
    ArchRec ar;
    openarchive(path, typ, ar);
    if (!ar.ende && fnupper(ar.name) == "FILE_ID.DIZ") arcnext(ar);
    if (!ar.ende) entry = ar.name;
    closearchive(ar);
  }
  if (entry.empty()) entry = fs::path(path).filename().string();
  // Cut to 12 characters, the length of an 8.3 name. The uncut entry is checked as well, because
  // it is appended to the path of the unpacking directory.
  const std::string name = fnupper(entry).substr(0, 12);
  // The name becomes a file in the Fido directory.
  if (!plainname(name) || !plainname(entry)) {
    fehler(getreps2(2130, 2, name));
    return false;
  }
  // Compared with the current names, issue number included, so another issue of a configured list
  // is not caught here.
  for (long i = 0; i < nodelist->count(); ++i)
    if (fnupper(nodelist->getfilename(i)) == name) {
      rfehler(1009);
      return false;
    }
  std::string file = path;
  // The list is unpacked beside the Fido directory's files, not among
  // them: it joins them under the entry's name only once the entry is
  // added, and a cancelled entry leaves nothing there.
  std::optional<UnpackDir> unpacked;
  if (archive) {
    unpacked.emplace(dospath(fidopath));
    if (unpacked->path.empty()) {
      fehler(getreps2(1600, 9, dospath(fidopath)));
      return false;
    }
    if (!uniextract(path, unpacked->path, entry)) return false;
    file = dospath(unpacked->path + "/" + entry);
  }
  TNodeListItem it;
  if (!presetnodeentry(name, file, it)) {
    bool brk = false;
    editnlentry(it, brk);
    if (brk) return false;
  }
  // The list is kept under its current name, so that a number of fewer
  // than three digits still names the file the index reads.
  nodelist->add(it);
  // add has sorted the table, so the new entry may stand anywhere and is searched by name and
  // number.
  long n = -1;
  for (long i = 0; i < nodelist->count(); ++i)
    if (nodelist->getitem(i).flistfile == it.flistfile && nodelist->getitem(i).fnumber == it.fnumber) n = i;
  const std::string target = fidofile(nodelist->getfilename(n));
  std::error_code ec;
  bool ok = true;
  // If the chosen file already is the target, copying it onto itself is skipped. A target that
  // does not exist yet makes equivalent return false, and the copy goes ahead.
  if (!fs::equivalent(file, target, ec)) {
    // An unpacked file may be moved, with a copy as second try; a file the user picked is only
    // copied and stays where it was.
    ok = archive ? movefile(file, target) || filecopy(file, target) : filecopy(file, target);
  }
  if (!ok) {
    // The table cannot remove a single entry, so it is emptied and refilled with all the others,
    // to undo the add.
    std::vector<TNodeListItem> keep;
    for (long i = 0; i < nodelist->count(); ++i)
      if (i != n) keep.push_back(nodelist->getitem(i));
    nodelist->clearitems();
    for (TNodeListItem& k : keep) nodelist->add(std::move(k));
    return false;
  }
  if (it.flistfile == "NODELIST.###") shrinknodelist(false);
  return true;
}

void editnlentry(TNodeListItem& nlitem, bool& brk)
{
  // A new entry with format 0 would have no text, so the clamp shows the first format.
  std::string fmt = formatname(std::clamp<int>(nlitem.fformat, 1, 5));
  std::string zone;
  // One field serves for either a zone or a full address, depending on the format. Zone 0 of a
  // nodelist is shown blank.
  switch (nlitem.fformat) {
    case nlNodelist: zone = nlitem.fzone == 0 ? "" : strs(nlitem.fzone); break;
    case nlPointNode:
      zone = strs(nlitem.fzone) + ":" + strs(nlitem.fnet) + "/" + strs(nlitem.fnode);
      break;
    case nlPointBoss: break;
    default: zone = strs(nlitem.fzone); break;
  }
  std::string upd = nlitem.fupdatefile, arc = nlitem.fupdatearc, proc = nlitem.fprocessor;
  bool dodiff = nlitem.fdodiff, delupd = nlitem.fdelupdate;
  // With the loop this allows the printable ASCII characters except the blank and the double
  // quote.
  std::string chars = ">!";
  for (char c = '#'; c <= '~'; ++c) chars += c;

  std::int32_t x = 0, y = 0;
  dialog(ival(getres2(2127, 0)), 14, getres2(2127, 2), x, y);
  maddtext(3, 2, getres2(2127, 5), 0);
  maddtext(21, 2, nlitem.flistfile, col.coldiahigh);
  maddtext(39, 2, getres2(2127, 6), 0);
  maddtext(47, 2, nlitem.flistfile.find("###") != std::string::npos ? formi(nlitem.fnumber, 3) : "", col.coldiahigh);
  maddstring(3, 4, getres2(2127, 7), fmt, 15, 20, "");
  for (int i = 1; i <= 5; ++i) mappsel(true, formatname(i));
  mhnr(940);
  maddstring(3, 5, getres2(2127, 8), zone, 15, 15, "0123456789:/");
  mhnr(940);
  maddstring(3, 7, getres2(2127, 9), upd, 12, 12, chars);
  std::int32_t fne_first = 0;
  mset1func([&fne_first](std::string& s) { return setfnlenable(s, fne_first); });
  mhnr(940);
  maddstring(3, 8, getres2(2127, 10), arc, 12, 12, chars);
  mhnr(940);
  maddstring(3, 10, getres2(2127, 11), proc, 28, 40, "");
  mhnr(940);
  // The lambda above holds fne_first by reference and therefore sees the value set here, although
  // it was installed earlier.
  fne_first = fieldpos();
  maddbool(3, 12, getres2(2127, 12), dodiff);
  mhnr(940);
  maddbool(3, 13, getres2(2127, 13), delupd);
  mhnr(940);
  // Sets the starting state, in line with what setfnlenable does while the user types.
  if (upd.empty())
    for (std::int32_t i = fne_first; i < fne_first + 3; ++i) setfieldenable(i, false);
  brk = false;
  readmask(brk);
  enddialog();
  // Nothing has been written to nlitem up to here, so a cancelled dialog leaves it unchanged.
  if (brk) return;
  // The format comes back as text and is matched against the five names; a text that fits none
  // keeps the old format.
  for (int i = 1; i <= 5; ++i)
    if (fnupper(formatname(i)) == fnupper(trim(fmt))) nlitem.fformat = static_cast<std::uint8_t>(i);
  // The new format decides how the zone field is read, not the one the dialog was opened with.
  if (nlitem.fformat == nlPointNode || nlitem.fformat == nlPointBoss) {
    FidoAdr fa;
    splitfido(zone, fa, defaultzone);
    nlitem.fzone = fa.zone, nlitem.fnet = fa.net, nlitem.fnode = fa.node;
  } else {
    nlitem.fzone = static_cast<std::uint16_t>(std::clamp<std::int32_t>(ival(zone), 0, 32767));
  }
  nlitem.fupdatefile = upd;
  nlitem.fupdatearc = arc;
  nlitem.fprocessor = proc;
  // Without an update file there is nothing to apply, so the switch is dropped even if it was set.
  nlitem.fdodiff = !upd.empty() && dodiff;
  nlitem.fdelupdate = delupd;
}

void nodelistindex()
{
  if (!testnodelist()) return;
  closenodeindex();
  nodelist->fopen = false;
  // When the build fails, the index is not opened again here and lookups stay off.
  if (makenodelistindex()) opennodeindex(fidofile("NODELIST.IDX"));
}

// An empty result means refusal. "2 3:770" gives five arguments, the three fixed ones and two
// zones; one bad word, as in "2 x", discards the whole list.
std::vector<std::string> shrinkargs(const std::string& listfile, const std::string& zones)
{
  if (!plainname(listfile)) return {};
  std::vector<std::string> args{"Saprel", "-s", fidofile(listfile)};
  // gettoken takes each word off the string, hence the copy.
  std::string rest = zones;
  for (std::string w = gettoken(rest, " "); !w.empty(); w = gettoken(rest, " ")) {
    const std::size_t c = w.find(':');
    const bool ok = c == std::string::npos ? alldigits(w) : alldigits(w.substr(0, c)) && alldigits(w.substr(c + 1));
    if (!ok) return {};
    args.push_back(w);
  }
  // Only the fixed arguments are there: no zone was named, and the program is not to run without
  // one.
  if (args.size() == 3) return {};
  return args;
}

bool shrinknodelist(bool indizieren)
{
  if (!nodelist) return false;
  const long main = nodelist->getmainnodelist();
  // No main list, a closed index or an empty setting just means there is nothing to do, so no
  // message appears.
  if (main < 0 || !nodelist->fopen || trim(shrinknodes).empty()) return false;
  const std::vector<std::string> args = shrinkargs(nodelist->getfilename(main), shrinknodes);
  if (args.empty()) {
    rfehler(2114);
    return false;
  }
  const std::string prog = ownprogram.empty() ? ownexedir() + "dunrik" : ownprogram;
  moment();
  const int rc = runargv(prog, args);
  // The waiting box is closed before the result is looked at, so that an error box does not open
  // on top of it.
  closebox();
  if (rc != 0) {
    rfehler(2114);
    return false;
  }
  if (indizieren) nodelistindex();
  return true;
}

void setshrinknodelist()
{
  if (!testnodelist()) return;
  if (nodelist->getmainnodelist() < 0) {
    rfehler(2125);
    return;
  }
  // The mask edits a copy; the setting changes only after the input has passed the check.
  std::string s = shrinknodes;
  std::int32_t x = 0, y = 0;
  dialog(57, 3, getres2(2104, 1), x, y);
  maddstring(3, 2, getres2(2104, 2), s, 35, 100, "0123456789 :");
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  s = trim(s);
  // An empty field is a valid answer and switches shrinking off, since shrinknodelist stops at an
  // empty setting.
  if (s.empty()) {
    shrinknodes.clear();
    saveconfig2();
    message(getres2(2104, 3));
    wait(curoff);
    closebox();
    return;
  }
  // The file name is a mere filler that passes the name check; only the zones are tested here.
  if (shrinkargs("NODELIST.000", s).empty()) {
    fehler(getres2(2104, 4));
    return;
  }
  // Saved before the run, so the setting is kept even when the shrinking fails.
  shrinknodes = s;
  saveconfig2();
  shrinknodelist(true);
}

// The mask's check of the field: on success s is replaced by the full address, so a sysop name
// turns into the address found for it.
bool reqtestnode(std::string& s)
{
  nodeinfo ni;
  FidoAdr fa;
  if (!isnodeaddress(s)) {
    fa.username = s;
    getnodeuserinfo(fa, ni);
  } else {
    splitfido(s, fa, defaultzone);
    // Net and node both 0 is no usable address; ni stays unfound and the test below refuses the
    // input.
    if (fa.net == 0 && fa.node == 0) {
      errsound();
    } else {
      s = makefidoadr(fa, true);
      getnodeinfo(s, ni, 2);
    }
  }
  if (!ni.found) {
    // Only input that looks like an address gets this message; a name not found is refused without
    // it here.
    if (s.find_first_of(":/") != std::string::npos) rfehler(2115);
    return false;
  }
  fa.ispoint = ni.ispoint;
  // When the lookup found the node and not a point, the point number is dropped, so that the
  // address names what was found.
  if (!ni.ispoint) fa.point = 0;
  s = makefidoadr(fa, true);
  return true;
}

void nodeselproc(customrec& cr)
{
  std::vector<std::string> lines;
  std::ifstream f(fidofile("FILELIST.CFG"), std::ios::binary);
  std::string line;
  // Held open over the loop because each line looks up a node. The matching call after the loop
  // must be reached, so the loop only uses continue.
  keepnodeindexopen();
  while (std::getline(f, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string adr = trim(line.substr(0, eq)), name = trim(line.substr(eq + 1));
    if (!plainname(name)) continue;
    const std::string path = fidofile(name);
    struct stat st{};
    // Entries whose file is missing, empty or not a regular file are not offered.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) continue;
    nodeinfo ni;
    getnodeinfo(adr, ni, 1);
    const std::tm* t = std::localtime(&st.st_mtime);
    char mmyy[32];
    // tm_year counts from 1900: 2024 is 124, shown as 24.
    std::snprintf(mmyy, sizeof mmyy, "%02d/%02d", t->tm_mon + 1, t->tm_year % 100);
    const std::size_t dot = name.rfind('.');
    // The columns have fixed widths, the address taking 14 after one blank. The size is rounded up
    // to whole KB: 1024 bytes show as 1, 1025 as 2.
    lines.push_back(" " + padcut(adr, 14) + " " + padcut(ni.found ? ni.boxname + ", " + ni.standort : "???", 32) +
                    "  " + mmyy + "  " + padcut(name.substr(0, dot), 9) +
                    strsn(static_cast<int32_t>((st.st_size + 1023) / 1024), 5) + "k ");
  }
  keepnodeindexclosed();
  if (lines.empty()) {
    cr.brk = true;
    return;
  }
  auto list = listbox(73, 15, getres(delfilelist ? 2105 : 2106));
  for (const std::string& l : lines) list->addline(l);
  const bool brk = list->show();
  // The selection must be fetched before the list is destroyed below.
  const std::string sel = brk ? std::string() : list->getselection();
  list.reset();
  closebox();
  if (brk || sel.empty()) {
    cr.brk = true;
    return;
  }
  // The leading blank and the 14 columns of the address make up these 15 characters.
  cr.s = trim(sel.substr(0, 15));
  const bool found = sel.find("???") == std::string::npos;
  // The dialog goes on at once: Enter takes the address (the cursor stays
  // in the field after the choice), F2 opens the node's file list in the
  // request form that follows.
  if (!delfilelist && found) keyboard(std::string("\r\0\x3c", 3));
}

void getfaddress(bool request, const std::string& txt, FidoAdr& fa, nodeinfo& ni, bool& brk, std::int32_t& x,
                 std::int32_t& y)
{
  // Without a preset address the field starts with the default box.
  std::string s = fa.net == 0 && fa.node == 0 ? deffidobox : makefidoadr(fa, true);
  dialog(38, 3, txt, x, y);
  maddstring(3, 2, getres(2107), s, 20, 25, "");
  mhnr(730);
  msetvfunc(reqtestnode);
  if (request && existf(fidofile("FILELIST.CFG")) && hasfilelists()) {
    mappcustomsel(nodeselproc, false);
    mselhnr(85);
    delfilelist = false;
  }
  brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  // The check in the mask keeps its findings to itself and leaves only the text, so the node is
  // looked up again here.
  ni = nodeinfo{};
  if (isnodeaddress(s)) {
    splitfido(s, fa, defaultzone);
    getnodeinfo(makefidoadr(fa, true), ni, 1);
  } else {
    fa = FidoAdr{};
    fa.username = s;
    getnodeuserinfo(fa, ni);
  }
  if (!ni.found) {
    rfehler(2116);
    brk = true;
    return;
  }
  shrinkpointtonode(fa, ni);
  // If bit 0 of request is not set, the user is asked whether to go on; a no ends with brk set.
  if (request && (ni.request & 1) == 0 && !readjn(getres(2108), true)) {
    brk = true;
    return;
  }
  const std::string adr = makefidoadr(fa, true);
  // This box stays open on return; x and y tell the caller where it stands.
  msgbox(65, request ? 10 : 8, txt, x, y);
  for (int i = 1; i <= 4; ++i) wrt(x + 3, y + 1 + i, getres2(2109, i));
  std::string who = ni.ispoint ? ni.sysop : ni.boxname + ", " + ni.standort;
  // The name is shortened, never the address: with an address of 10 characters 38 remain for the
  // name.
  const int room = std::max(0, 48 - static_cast<int>(adr.size()));
  who = who.substr(0, static_cast<std::size_t>(room)) + " (" + adr + ")";
  attrtxt(col.colmboxhigh);
  wrt(x + 12, y + 2, who);
  wrt(x + 12, y + 3, ni.telefon);
  wrt(x + 12, y + 4, mailstring(ni.fflags, true).substr(0, 50));
  wrt(x + 12, y + 5, ni.status);
  attrtxt(col.colmbox);
}

void resetnodelistdlg()
{
  delfilelist = false;
  ownprogram.clear();
}

namespace {
const ResetRegistration reset{"nodelist/nodelistdlg", resetnodelistdlg};
}

}  // namespace dunrik
