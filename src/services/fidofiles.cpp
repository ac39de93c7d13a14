/*
 * Keeps the file lists of Fido nodes and builds file requests with their help. FILELIST.CFG ties a
 * node address to a list name: readfidolist brings a list into the Fido directory as a .FL file
 * and enters it through updatereqdat, delfidolist removes a node's entries with their lists, and
 * getfilelist looks one up. fidorequest offers the list found in its dialog and hands its name to
 * the selector fileselproc through the shared freqlst. Addresses are compared as text, so they are
 * brought into the form of makefidoadr before they are stored or looked up.
 */
#include "services/fidofiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/archive.h"
#include "app/boxes.h"
#include "app/appscreen.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/filehelpers.h"
#include "app/unpack.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/windows.h"

namespace dunrik {

namespace fs = std::filesystem;

// Path of the list on offer, relative to ownpath; fidorequest sets it before its dialog attaches
// fileselproc, which reads it.
std::string freqlst;

namespace {

constexpr char kFileListCfg[] = "FILELIST.CFG";

// One valid line of FILELIST.CFG: the address and the list name.
struct ListLine {
  std::string adr, name;
};

// The lines of a text file, CR removed, each cut to maxlen (0: uncut).
std::vector<std::string> textlines(const std::string& path, std::size_t maxlen = 0)
{
  std::vector<std::string> out;
  // A file that cannot be opened gives no lines, so a missing FILELIST.CFG reads as an empty one.
  std::ifstream f(path, std::ios::binary);
  std::string line;
  while (std::getline(f, line)) {
    // The CR goes first, so it does not count towards maxlen.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (maxlen > 0 && line.size() > maxlen) line.resize(maxlen);
    out.push_back(line);
  }
  return out;
}

// Parses a FILELIST.CFG line; false for comments, empty and invalid lines.
bool parseline(const std::string& raw, ListLine& l)
{
  const std::string line = trim(raw);
  if (line.empty() || line[0] == '#' || line[0] == ';') return false;
  // Only the "=" is required: "2:240/1 = A.FL" gives "2:240/1" and "A.FL", but either side may be
  // empty. The name is therefore tested with plainlistname before a file is opened or deleted by
  // it.
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  l.adr = trim(line.substr(0, eq));
  l.name = trim(line.substr(eq + 1));
  return true;
}

// A list name we may open, replace or delete: a plain name in the Fido
// directory (no directory part, no "." or "..").
bool plainlistname(const std::string& name)
{
  return safeentryname(name) && name.find_first_of("\\:/") == std::string::npos;
}

// The result is upper case and includes the dot, so "a.fl" gives ".FL"; a name without a dot gives
// "".
std::string extensionof(const std::string& name)
{
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : fnupper(name.substr(dot));
}

// Only the part from the last dot is replaced: "A.B.LST" with ".FL" becomes "A.B.FL".
std::string withext(const std::string& name, const std::string& ext)
{
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// The address text of a node with its point, as FILELIST.CFG keeps it.
std::string normaddress(const std::string& s)
{
  FidoAdr fa;
  splitfido(s, fa, defaultzone);
  return makefidoadr(fa, true);
}

// Yes/no: the first 40 characters of fn and text 2113.
bool overwritelist(const std::string& fn) { return readjn(fitpath(shownpath(fn), 40) + getres(2113), true); }

// The checks before a list lands in the Fido directory.
bool filetest(bool testexist, std::int64_t size, const std::string& name)
{
  // size is the room the list will need; a file system with exactly that much free is refused as
  // well.
  if (diskfree(fidofile("")) <= size) {
    fehler(getres(2114));
    return false;
  }
  if (testexist && existf(fidofile(name)) && !overwritelist(fidofile(name))) return false;
  if (extensionof(name) == ".FL") return true;
  // Any other name is renamed to .FL later, so that target needs a question of its own: LIST.TXT
  // is tested as LIST.TXT and again as LIST.FL.
  const std::string fl = withext(name, ".FL");
  if (existf(fidofile(fl))) return overwritelist(fidofile(fl));
  return true;
}

// FILELIST.CFG rewritten with the node's new line: lines of the node, of
// the same list name, and of lists no longer on disk are dropped.
bool updatereqdat(const std::string& node, const std::string& listname)
{
  rmessage(2115);
  // The heading is written anew each time; old comments do not pass parseline and so do not pile
  // up.
  std::vector<std::string> out = {"# " + getres(2116), ""};
  for (const std::string& raw : textlines(fidofile(kFileListCfg), 80)) {
    ListLine l;
    if (!parseline(raw, l)) continue;
    // Afterwards the node has one list, and the list belongs to one node. List names are compared
    // without regard to case, addresses exactly.
    if (l.adr == node || fnupper(l.name) == fnupper(listname)) continue;
    if (!plainlistname(l.name) || !existf(fidofile(l.name))) continue;
    out.push_back(l.adr + "=" + l.name);
  }
  out.push_back(node + "=" + listname);
  const bool ok = replacelines(fidofile(kFileListCfg), out, 0644);
  mdelay(200);
  closebox();
  return ok;
}

// The address a list's file name or content proposes, or "".
std::string proposeaddress(const std::string& path, const std::string& fi)
{
  const std::string base = fi.substr(0, fi.find('.'));
  const bool number = !base.empty() && std::all_of(base.begin(), base.end(), [](char c) {
    return c >= '0' && c <= '9';
  }) && ival(base) > 0;
  FidoAdr fa;
  if (number) {
    // A numeric name is not interpreted without an open nodelist, and the proposal stays empty.
    if (!nodelist || !nodelist->fopen) return "";
    fa.zone = defaultzone;
    // First reading: up to four digits of net, then up to four of node, in the default zone.
    // "24001234" is net 2400, node 1234, and counts only if the nodelist knows it.
    fa.net = static_cast<std::uint16_t>(ival(base.substr(0, 4)));
    fa.node = static_cast<std::uint16_t>(base.size() > 4 ? ival(base.substr(4, 4)) : 0);
    nodeinfo ni;
    getnodeinfo(makefidoadr(fa, false), ni, 1);
    if (ni.found) return makefidoadr(fa, false);
    if (findfidoaddress(path, fa)) return makefidoadr(fa, false);
    // Last reading: one digit of zone, three of net, then the node, so "22401234" becomes zone 2,
    // net 240, node 1234. It is not looked up; the dialog lets the user correct it.
    if (base[0] >= '1' && base[0] <= '9') {
      fa = FidoAdr{};
      fa.zone = static_cast<std::uint16_t>(base[0] - '0');
      fa.net = static_cast<std::uint16_t>(ival(base.substr(1, 3)));
      fa.node = static_cast<std::uint16_t>(base.size() > 4 ? ival(base.substr(4, 4)) : 0);
      return makefidoadr(fa, false);
    }
    return "";
  }
  if (findfidoaddress(path, fa)) return makefidoadr(fa, false);
  return "";
}

}  // namespace

bool fstestmark(const std::string& s, bool block)
{
  // Lines that begin with two blanks fail, as do those whose first byte lies between B0 and DE;
  // strings compare by unsigned bytes. "FILE.ZIP" passes.
  const bool ok = s.substr(0, 2) > "  " && (s < std::string(1, '\xB0') || s > std::string(1, '\xDF'));
  if (!ok && !block) errsound();
  return ok;
}

std::string filelistname(const std::string& line)
{
  std::string s = trim(line);
  // One leading byte from B3 up is dropped before the first word is taken. The cast matters where
  // char is signed, since the comparison could never hold there.
  if (!s.empty() && static_cast<unsigned char>(s[0]) >= 0xB3) s = trim(s.substr(1));
  return s.substr(0, s.find_first_of(" \t"));
}

std::string getfilelist(const FidoAdr& fa)
{
  const std::string adr = makefidoadr(fa, true).substr(0, 20);
  for (const std::string& raw : textlines(fidofile(kFileListCfg), 80)) {
    ListLine l;
    // The first line with the address decides; if its name is not a plain one the result is "" and
    // later lines are not tried.
    if (!parseline(raw, l) || l.adr != adr) continue;
    const std::string name = l.name.substr(0, l.name.find(' '));
    return plainlistname(name) ? "FIDO\\" + name : std::string();
  }
  return "";
}

void fileselproc(customrec& cr)
{
  // The list covers the request dialog and the screen beside it: both come
  // back as they were when it closes. It lies on the screen as it is, not
  // where the dialog moved at a change of size.
  const ScreenLayer layer;
  std::unique_ptr<SavedScreen> under;
  sichern(under);
  const int bottom = screenlines - fnkeylines - 1;
  TLister list(1, static_cast<std::uint8_t>(screenwidth), 4, static_cast<std::uint8_t>(bottom), 0,
               "/NS/SB/M/NA/S/APGD/");
  followlistarea(list);
  rmessage(2110);
  try {
    list.readfromfile(dospath(ownpath + freqlst), 0, true);
  } catch (const std::exception&) {
    // A list that cannot be read shows what was read of it.
  }
  // Reached after a failed read too, because the handler above swallows the exception, so the
  // message box does not stay open.
  closebox();
  list.FOnTestMark = [](const std::string& line, bool block) { return fstestmark(line, block); };
  bool brk = false;
  for (;;) {
    brk = list.show();
    // show() gives true for a cancel. A choice without marks is taken at once, while marks ask for
    // confirmation and a "no" returns to the list.
    if (!brk || list.fselcount == 0) break;
    if (readjn(getres(2123), true)) break;
  }
  // Restored before brk is tested, so a cancel also brings the screen back.
  holen(under);
  if (brk) return;
  std::string names;
  for (std::string l = list.firstmarked(); l != TLister::endmarker; l = list.nextmarked()) {
    const std::string name = filelistname(l);
    if (!name.empty()) names += " " + name;
    // Without marks firstmarked has given the line under the bar, and there is no next one to
    // fetch.
    if (list.fselcount == 0) break;
  }
  // The names are added behind what the field already holds: "A" with B and C chosen becomes "A B
  // C".
  cr.s = trim(cr.s + names);
}

// Gives back the node's address only when the user wants the call now and the request is not
// empty; a cancel, an empty request or no call gives "".
std::string fidorequest(const std::string& node, const std::string& files)
{
  if (!testnodelist() || !testdefbox()) return "";
  FidoAdr fa;
  if (!trim(node).empty()) splitfido(node, fa, defaultzone);
  nodeinfo ni;
  bool brk = false;
  std::int32_t x = 0, y = 0;
  // The address box stays open, and its position places the mask below; later exits therefore
  // close it.
  getfaddress(true, getres(2111), fa, ni, brk, x, y);
  if (brk) return "";
  const std::string adr = makefidoadr(fa, true);
  std::string wanted = files;
  getreqfiles(adr, wanted);
  if (!wanted.empty() && wanted[0] == '>') wanted.erase(0, 1);
  bool callnow = false;
  openmask(x + 1, x + 63, y, y + 8, false);
  maskdontclear();
  maddstring(3, 7, getres2(2112, 1), wanted, 50, 254, ">");
  mhnr(735);
  // Cleared first, so that a list of the node asked for before is not kept.
  freqlst.clear();
  const std::string fl = getfilelist(fa);
  if (!fl.empty() && existf(dospath(ownpath + fl))) {
    freqlst = fl;
    mappcustomsel(fileselproc, false);
  }
  maddbool(4, 9, getres2(2112, 2), callnow);
  readmask(brk);
  closemask();
  if (brk) {
    closebox();
    return "";
  }
  wanted = trim(wanted);
  closebox();
  message(getres2(2112, wanted.empty() ? 3 : 4));
  // An empty text is passed on as well, with a different message shown.
  setrequest(adr, wanted);
  if (!callnow) mdelay(500);
  closebox();
  return callnow && !wanted.empty() ? adr : std::string();
}

void readfidolist()
{
  std::string fn = filepath + "*.*";
  bool useclip = false;
  if (!readfilename(getres2(2117, 1), fn, true, useclip)) return;
  if (!existf(fn)) {
    fehler(getres2(2117, 2));
    return;
  }
  std::string path = dospath(fn);
  std::error_code ec;
  // Made absolute so that parent_path names a directory even when only a file name was entered.
  path = fs::absolute(path, ec).string();
  std::string fi = fileuppercase(fs::path(path).filename().string());
  // A name without an extension gets a bare dot, so "LIST" is treated as "LIST.".
  if (fi.find('.') == std::string::npos) fi += ".";

  std::string node = proposeaddress(path, fi);
  std::int32_t x = 0, y = 0;
  bool brk = false;
  dialog(38, 3, getres2(2117, 1), x, y);
  maddtext(3, 1, getres2(2117, 3), 0);
  maddtext(10, 1, fs::path(path).filename().string().substr(0, 27), col.coldiahigh);
  maddstring(3, 3, getres2(2117, 4), node, 15, 15, "0123456789:/.");
  readmask(brk);
  enddialog();
  node = trim(node);
  if (brk || node.empty()) return;
  // Brought into the stored form, because updatereqdat and getfilelist compare addresses as text.
  node = normaddress(node);

  bool copied = false;
  const int8_t kind = arctype(path);
  if (kind > 0) {
    ArchRec ar;
    openarchive(path, kind, ar);
    std::string entry;
    std::int64_t size = 0;
    // One description file at the start of the archive is passed over; the entry behind it is
    // taken as the list, and further entries are ignored.
    if (!ar.ende && fnupper(ar.name) == "FILE_ID.DIZ") arcnext(ar);
    if (!ar.ende) {
      entry = ar.name;
      size = ar.orgsize;
    }
    closearchive(ar);
    // The entry's name comes from the archive and is about to be used for deleting and unpacking,
    // so it has to be a plain one.
    if (entry.empty() || !plainlistname(entry)) {
      fehler(getres2(2117, 5));
      return;
    }
    if (!filetest(true, size, entry)) return;
    // The old list has to go first, or the existf behind unpackentry could find it and take it for
    // the new one.
    if (existf(fidofile(entry))) _era(fidofile(entry));
    if (!unpackentry(path, kind, fidofile(""), entry) || !existf(fidofile(entry))) return;
    fi = entry;
    copied = true;
  } else if (fs::equivalent(fs::path(path).parent_path(), fs::path(fidofile("")), ec)) {
    // The list already lies in the Fido directory, so it needs no space and its own name is no
    // conflict; only a .FL it would replace is asked about.
    if (extensionof(fi) != ".FL" && !filetest(false, 0, fi)) return;
    // Back to the spelling on disk, since the upper-case form might not name the file where case
    // counts.
    fi = fs::path(path).filename().string();
  } else {
    struct stat st{};
    const std::int64_t size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    if (!filetest(true, size, fi)) return;
    message(getres2(2117, 6));
    const bool ok = filecopy(path, fidofile(fi));
    closebox();
    if (!ok) {
      fehler(getres2(2117, 7));
      return;
    }
    copied = true;
  }
  if (!plainlistname(fi)) return;
  if (extensionof(fi) != ".FL") {
    const std::string target = withext(fi, ".FL");
    // filetest has already asked about replacing this file.
    if (existf(fidofile(target))) _era(fidofile(target));
    std::error_code rec;
    fs::rename(fidofile(fi), fidofile(target), rec);
    if (rec) {
      fehler(getres2(2117, 8));
      return;
    }
    fi = target;
  }
  // Comes after the rename, so that the entry carries the final .FL name.
  updatereqdat(node, fi);
  fidolastseek = fidolastseek.substr(0, 1);
  saveconfig2();
  // Only a copied or unpacked list leaves a source to offer for deletion; otherwise path was the
  // list itself.
  if (copied) {
    if (readjn(getreps2(2117, 9, path), true)) {
      message(getreps2(2117, 10, path));
      _era(path);
      mdelay(300);
      closebox();
    }
  }
}

void delfidolist()
{
  bool anylist = false;
  std::error_code ec;
  // The error code keeps a missing directory from throwing; the loop then finds no list.
  for (const auto& e : fs::directory_iterator(fidofile(""), ec))
    if (fnupper(e.path().extension().string()) == ".FL") anylist = true;
  if (!existf(fidofile(kFileListCfg)) || !anylist) {
    rfehler(2119);
    return;
  }
  // Set only around the node selection and taken back before any return.
  delfilelist = true;
  customrec cr;
  {
    HelpPage help(85);
    nodeselproc(cr);
  }
  delfilelist = false;
  if (cr.brk || cr.s.empty()) return;
  const std::string adr = cr.s;
  if (!readjn(getreps(2118, adr), false)) return;
  rmessage(2119);
  std::vector<std::string> keep;
  int valid = 0;
  for (const std::string& raw : textlines(fidofile(kFileListCfg), 80)) {
    ListLine l;
    if (parseline(raw, l)) {
      if (l.adr == adr) {
        // The list goes only if its name is plain and it exists; the line is dropped either way.
        if (plainlistname(l.name) && existf(fidofile(l.name))) _era(fidofile(l.name));
        continue;
      }
      // Counts the entries of other nodes, not comments or invalid lines, though those are kept
      // too.
      ++valid;
    }
    keep.push_back(raw);
  }
  // Without any entry left the file is deleted, even if comments remain in it.
  if (valid > 0)
    replacelines(fidofile(kFileListCfg), keep, 0644);
  else
    _era(fidofile(kFileListCfg));
  mdelay(200);
  closebox();
}

void resetfidofiles() { freqlst.clear(); }

namespace {
// Its constructor runs during static initialisation, so the reset is registered without a call
// from elsewhere.
const ResetRegistration reset{"services/fidofiles", resetfidofiles};
}

}  // namespace dunrik
