/*
 * Talks to file servers by mail: it imports the lists they send and turns marked list lines into
 * request messages. An incoming list passes from fs_readlist, which settles system and source, to
 * writeserverlist, which finds the layout, converts the lines and replaces the stored list.
 * fs_command works in the other direction: it reads that list back through marklist, builds
 * subject and text and hands them to fscomm. Both directions depend on the row of SYSTEME, whose
 * fs-typ decides the layout, the marking rule and the form of a request. Request texts are
 * temporary files, written before the send and erased right after it.
 */
#include "services/fileserver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/filehelpers.h"
#include "app/extprog.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/crc.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/extract.h"
#include "msgbase/upcalls.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "send/dosend.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "services/servicesend.h"
#include "services/serviceshooks.h"
#include "ui/buttons.h"
#include "ui/keyhelp.h"
#include "ui/lister.h"
#include "ui/fileselector.h"
#include "ui/helpstack.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace fs = std::filesystem;

namespace {

// One system's row of SYSTEME.
struct FsSystem {
  // Stays false when SYSTEME has no such row. The other fields then keep their defaults, so an
  // empty name also means an unknown system.
  bool found = false;
  std::string name, fsname, passwd, converter;
  // Bit 0 of flags marks a file server. typ 0 to 2 are the layouts listlayout returns; 3 stands
  // for a UUCP server whose list goes through the converter command.
  int flags = 0, typ = 0;
};

// The search key is upper-cased, so the caller's spelling does not matter; the name in the result
// is the one stored in the table.
FsSystem readsystem(const std::string& system)
{
  FsSystem s;
  withtable("SYSTEME", [&](DB d) {
    dbseek(d, 1, fnupper(system));
    if (!dbfound()) return;
    s.found = true;
    s.name = dbreadstr(d, "name");
    s.fsname = dbreadstr(d, "fs-name");
    s.passwd = dbreadstr(d, "fs-passwd");
    s.converter = dbreadstr(d, "ZBV1");
    s.flags = dbreadint(d, "flags");
    s.typ = dbreadint(d, "fs-typ");
  });
  return s;
}

// Keeps the table in step with the layout just found in a list, because testmark and fs_command
// later judge the list's lines by this value. An unknown system is passed over silently.
void storetyp(const std::string& system, int typ)
{
  withtable("SYSTEME", [&](DB d) {
    dbseek(d, 1, fnupper(system));
    if (dbfound()) dbwriteint(d, "fs-typ", typ);
  });
}

// Writer and readers both get the path here. A change to the naming would leave lists already on
// disk unfound.
std::string listfile(const std::string& system) { return ownpath + mangleboxname(system) + ".FL"; }

// Leading blanks are trimmed first, so "  FILE.ZIP 123" gives "FILE.ZIP". A text without blank or
// tab comes back whole, a blank one as "".
std::string firstword(const std::string& s)
{
  const std::string t = trim(s);
  return t.substr(0, t.find_first_of(" \t"));
}

// Writes lines to a temporary file; its name ("" when none could be made).
std::string textfile(const std::vector<std::string>& lines, std::int32_t size)
{
  const std::string fn = temps(size);
  if (fn.empty()) return fn;
  // The line ends are written out as CR LF, so the stream is binary to keep them exactly as given.
  std::ofstream f(dospath(fn), std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) f << l << "\r\n";
  return fn;
}

// Sends the text file to the file server: forced through the system
// itself for UUCP file servers (uucp). A file attached (attach) gets no
// text to edit and no crash call: it goes out with the next netcall.
void fscomm(const FsSystem& s, const std::string& text, const std::string& subject, bool uucp, bool attach = false)
{
  SendRequest a;
  a.pm = true;
  a.binary = attach;
  if (attach) {
    a.editattach = false;
    a.nocrash = true;
  }
  // Callers erase this file as soon as fscomm returns, so it has to last for the length of this
  // call only.
  a.datei = text;
  const std::string domain = uucp || isbox(s.name) ? ntserverdomain(s.name) : ".ZER";
  a.empfaenger = s.fsname + "@" + s.name + domain;
  a.betreff = subject;
  if (uucp) a.forcebox = s.name;
  servicesend(std::move(a));
}

// Only notes the wish in autocrash; no call is started from here.
void askstart(const FsSystem& s)
{
  if (readjn(getres(819), true)) autocrash = "*" + s.name;
}

// The marked lines of the system's list ("" entries none); cancelled:
// empty vector.
std::vector<std::string> marklist(const FsSystem& s)
{
  showkeys(10);
  // This copy fixes the numbering: list line i is lines[i], and that index is handed out with
  // every marked line.
  const std::vector<std::string> lines = filelines(dospath(listfile(s.name)));
  TLister list(1, static_cast<std::uint8_t>(screenwidth), 4,
               static_cast<std::uint8_t>(screenlines - fnkeylines - 1), 0, "/NS/SB/M/NA/S/");
  followlistarea(list);
  for (const std::string& l : lines) list.addline(l);
  const int typ = s.typ;
  list.FOnTestMark = [typ](const std::string& l, bool block) { return testmark(l, block, typ); };
  std::vector<std::string> marked;
  for (;;) {
    if (list.show()) break;
    // With nothing marked, the line under the bar counts as the choice. It has to pass the same
    // rule as a marked line; otherwise testmark beeps and the list is shown again.
    if (list.fselcount == 0 && !testmark(list.getselection(), false, typ)) continue;
    // At least 1, for the unmarked current line. The number also selects the singular or plural
    // text below.
    const std::int32_t n = std::max<std::int32_t>(1, list.fselcount);
    std::string q = getreps2(814, 3, std::to_string(n));
    q = reps(q, getres2(814, n == 1 ? 1 : 2));
    q = reps(q, s.name);
    if (!readjn(q, true)) continue;
    // Entries have the form index, tab, line: index 12 gives "12<tab>A   FILE.ZIP". Callers split
    // at the first tab, so tabs inside the line do no harm. The index lets uu_directory search
    // upwards from the right place.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(lines.size()); ++i)
      if (list.fselcount == 0 ? i == list.fselline : list.getmarked(i))
        marked.push_back(std::to_string(i) + "\t" + lines[static_cast<std::size_t>(i)]);
    break;
  }
  aufbau = true;
  return marked;
}

}  // namespace

// Splits at LF and removes one CR before it. A last line without a line end still counts, and a
// final LF adds no empty line. The path is used as given, so callers convert it with dospath
// first.
std::vector<std::string> filelines(const std::string& path)
{
  std::vector<std::string> out;
  std::ifstream f(path, std::ios::binary);
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// For an unknown system fstyp is left untouched, so callers set it beforehand.
bool isserver(const std::string& system, int& fstyp)
{
  const FsSystem s = readsystem(system);
  if (!s.found) return false;
  fstyp = s.typ;
  return (s.flags & 1) != 0;
}

std::string mangleboxname(const std::string& system)
{
  // Names that already fit are only changed in case.
  if (system.size() <= 8) return fileuppercase(system);
  char hex[16];
  // The checksum is taken over the upper-cased name, so spellings that differ in case share one
  // file. Four characters of the name and the first four hex digits remain: LONGSYSTEM with
  // checksum 1A2B3C4D gives LONG1A2B.
  std::snprintf(hex, sizeof hex, "%04X", static_cast<std::uint32_t>(crc32str(fnupper(system))));
  return fileuppercase((system.substr(0, 4) + hex).substr(0, 8));
}

bool testmark(const std::string& s, bool block, int fstyp)
{
  bool ok = !s.empty();
  if (ok) {
    // Layout 0 wants one character followed by a blank, and no "%" line. Layout 1 refuses indented
    // lines and the "Name-" heading. Layout 2 refuses indented lines and bytes from 0xB0 up, where
    // code page 437 has its frame characters; without the cast a signed char would let those
    // through. Other types take whatever is not blank.
    switch (fstyp) {
      case 0: ok = s[0] != '%' && s.size() > 1 && s[1] == ' '; break;
      case 1: ok = s.rfind("Name-", 0) != 0 && s[0] != ' '; break;
      case 2: ok = s[0] != ' ' && static_cast<unsigned char>(s[0]) < 0xB0; break;
      default: ok = !trim(s).empty(); break;
    }
  }
  // Marking a block meets unsuitable lines as a matter of course, so only a single refused line
  // beeps.
  if (!ok && !block) errsound();
  return ok;
}

int listlayout(const std::vector<std::string>& lines, std::size_t& at)
{
  // The first heading that fits decides, and at stays unchanged when none does. "Typ  Dateiname"
  // gives 0 and "Name  Beschreibung" gives 1. A heading with "Typ", "Dateiname" and "Beschreibung"
  // also gives 1, because that word is tested first.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if ((l.find("Typ") != std::string::npos && l.find("Dateiname") != std::string::npos) ||
        (l.find("Name") != std::string::npos && l.find("Beschreibung") != std::string::npos) ||
        lower437(l).find("\xCD file description \xCD") != std::string::npos) {
      at = i;
      if (l.find("Beschreibung") != std::string::npos) return 1;
      if (lower437(l).find("description") != std::string::npos) return 2;
      return 0;
    }
  }
  return -1;
}

std::vector<std::string> convertlayout0(const std::vector<std::string>& lines)
{
  std::vector<std::string> out;
  std::string entry;
  // Writes the collected entry as its first character, three blanks and the trimmed rest: "A
  // FILE.ZIP  Text" becomes "A   FILE.ZIP  Text". The blank in second place is what testmark looks
  // for in layout 0.
  auto flush = [&] {
    if (entry.empty()) return;
    out.push_back(entry.substr(0, 1) + "   " + trim(entry.substr(1)));
    entry.clear();
  };
  for (const std::string& l : lines) {
    // Five leading blanks mean a folded description, which is joined to the open entry. Without an
    // open entry such a line matches nothing below and is dropped.
    if (!entry.empty() && l.rfind("     ", 0) == 0) {
      entry += " " + trim(l);
      continue;
    }
    flush();
    // Lines starting with "%" are kept as headings between empty lines; testmark lets neither be
    // marked.
    if (!l.empty() && l[0] == '%') {
      out.insert(out.end(), {"", l, ""});
    } else if (l.size() > 1 && l[1] == ' ' && l[0] != ' ') {
      entry = l;
    }
  }
  // The last entry has no following line to push it out.
  flush();
  return out;
}

std::string uu_directory(const std::vector<std::string>& lines, std::size_t i)
{
  for (std::size_t k = i + 1; k-- > 0;) {
    if (lower437(lines[k]).rfind("directory ", 0) != 0) continue;
    // Ten is the length of "directory ". "Directory /pub/unix: 12 files" is cut at the blank,
    // loses its colon because the name has a slash, and returns "/pub/unix/".
    std::string d = trim(lines[k].substr(10));
    if (!d.empty() && d[0] == '"') d.erase(0, 1);
    d = d.substr(0, d.find(' '));
    if (!d.empty() && d.back() == '"') d.pop_back();
    d = trim(d);
    if (!d.empty() && d.back() == ':' && d.find('/') != std::string::npos) d.pop_back();
    // The result is a prefix to which the file name is added directly. A name such as "sys:" has
    // no slash, so it keeps its colon and gets no slash.
    if (d.empty() || (d.back() != '/' && d.back() != ':')) d += "/";
    return d;
  }
  return "";
}

bool sysfilegroups(const std::vector<std::string>& lines, const std::string& pointname, std::vector<std::string>& out)
{
  out.clear();
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind(pointname, 0) != 0) ++i;
  if (i == lines.size()) return false;
  // Splits at commas, trims the pieces and leaves out empty ones, so doubled or trailing commas
  // add no group.
  auto names = [&out](const std::string& part) {
    std::size_t p = 0;
    while (p <= part.size()) {
      const std::size_t c = part.find(',', p);
      const std::string n = trim(part.substr(p, c == std::string::npos ? std::string::npos : c - p));
      if (!n.empty()) out.push_back(n);
      if (c == std::string::npos) break;
      p = c + 1;
    }
  };
  std::string line = trim(lines[i]);
  const std::size_t colon = line.find(':');
  // The groups begin after the first colon. A line without one yields no groups, yet the function
  // still returns true because the point was found.
  line = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  // A backslash at the end continues the entry on the next line. Of such a line the part before
  // its last comma is used: "de.comp,de.rec,\" gives two groups. When the lines run out, the empty
  // string ends the loop.
  while (!line.empty() && line.back() == '\\') {
    line.pop_back();
    const std::size_t last = line.rfind(',');
    names(last == std::string::npos ? std::string() : line.substr(0, last));
    line = ++i < lines.size() ? trim(lines[i]) : std::string();
  }
  // On the last line the group field ends at the first slash or, without a slash, at the next
  // colon: "de.all,comp.all/de:F:" gives de.all and comp.all. With neither, the line adds nothing.
  std::size_t end = line.find('/');
  if (end == std::string::npos) end = line.find(':');
  if (end != std::string::npos) names(line.substr(0, end));
  return true;
}

namespace {

// Why the list converter gave no list: its exit code and its last words,
// or that it wrote nothing.
void converterfailed(long rc, const std::string& said)
{
  std::string text;
  if (rc == 0)
    text = getres2(10800, 30);
  else if (said.empty())
    text = getreps2(10800, 21, std::to_string(rc));
  else
    text = reps(getres2(10800, 29), {std::to_string(rc), said});
  HelpPage page(20821);
  fehler(text);
}

}  // namespace

bool writeserverlist(const std::string& system, const std::string& source)
{
  const FsSystem s = readsystem(system);
  if (!s.found) return false;
  const std::vector<std::string> lines = filelines(dospath(source));
  int typ = s.typ;
  std::size_t at = 0;
  // Types 0 to 2 are found anew at each import, so a server that changes its layout is followed.
  // Only a higher type is taken from the table as it stands.
  if (typ < 3) {
    typ = listlayout(lines, at);
    if (typ < 0) {
      trfehler(813, 60);
      return false;
    }
    storetyp(system, typ);
  }
  // The new list is made beside the old one, which it replaces only when
  // complete.
  if (typ == 0 || typ == 1 || typ == 2) {
    std::vector<std::string> out;
    if (typ == 0)
      out = convertlayout0(std::vector<std::string>(lines.begin() + static_cast<long>(at) + 1, lines.end()));
    else if (typ == 1)
      out.assign(lines.begin() + static_cast<long>(at > 0 ? at - 1 : at), lines.end());
    else
      out = lines;
    // Has to come before the replacement, while the old list is still there to be kept.
    makebak(listfile(s.name), ".BAK");
    return replacelines(listfile(s.name), out, 0644);
  }
  if (typ != 3) return false;
  // The command learns its input and output names only through these two placeholders, so it is
  // not run unless both are present.
  if (s.converter.find("$INFILE") == std::string::npos) {
    rfehler(824);
    return false;
  }
  if (s.converter.find("$OUTFILE") == std::string::npos) {
    rfehler(825);
    return false;
  }
  const std::string out = temps(0);
  if (out.empty()) return false;
  std::error_code ec;
  // The name must be free before the run: a file found there afterwards is the proof that the
  // converter wrote something.
  fs::remove(dospath(out), ec);
  // The names reach the shell only as references to the converter's
  // environment: the name a sender gave a file stays one word, however
  // the template quotes its place.
  std::string cmd = s.converter;
  CommandValues values;
  values.putname(cmd, "$INFILE", dospath(source));
  values.putname(cmd, "$OUTFILE", dospath(out));
  long rc;
  std::string said;
  {
    // What the converter writes stays off the screen: its last line goes
    // into the box when it fails.
    const UnattendedOutput output;
    rc = shell(cmd, 300, 3);
    // Read inside the block, because output ends with it.
    said = visiblecontrols(output.lastline());
  }
  bool ok = false;
  if (rc != 0 || !fs::is_regular_file(dospath(out), ec)) {
    converterfailed(rc, said);
  } else {
    makebak(listfile(s.name), ".BAK");
    fs::rename(dospath(out), dospathnew(listfile(s.name)), ec);
    ok = !ec;
  }
  // After a successful rename the temporary name is gone; this clears up what a failed converter
  // or a failed rename left behind.
  if (existf(out)) _era(out);
  return ok;
}

void fs_readlist(bool msg)
{
  std::string system, source;
  if (msg) {
    const std::string betreff = dbreadstr(mbase, "betreff");
    // A subject that begins with FILES, in whatever case, is taken as a list without asking.
    if (fnupper(betreff).rfind("FILES", 0) != 0 && !readjn(getres(811), true)) return;
    const std::string absender = dbreadstr(mbase, "absender");
    const std::size_t at = absender.find('@');
    if (at == std::string::npos) {
      trfehler(809, 60);
      return;
    }
    system = absender.substr(at + 1, 20);
    system = system.substr(0, system.find('.'));
    int typ = 0;
    if (!isserver(system, typ)) {
      trfehler1(810, system, 60);
      return;
    }
    // Only the file server itself, in a message that came in, replaces
    // its list.
    const FsSystem s = readsystem(system);
    if (fnupper(absender.substr(0, at)) != fnupper(s.fsname) || (dbreadint(mbase, "unversandt") & 1) != 0) {
      trfehler1(818, system, 60);
      return;
    }
  } else {
    source = filepath + "*.*";
    bool useclip = false;
    if (!readfilename(getres(812), source, true, useclip)) return;
    if (!existf(source)) {
      rfehler(811);
      return;
    }
    system = servicespicker->unisel(3, "");
    if (system.empty()) return;
    int typ = 0;
    if (!isserver(system, typ)) {
      trfehler1(812, fnupper(system), 60);
      return;
    }
  }
  int x = 0, y = 0;
  msgbox(48, 3, "", x, y);
  wrt(x + 3, y + 1, getreps(813, fnupper(system)));
  if (msg) {
    source = temps(static_cast<std::int32_t>(dbreadint(mbase, "groesse")) + 5000);
    // The test for an empty name comes first, so nothing is extracted without a target. A failed
    // extraction still erases its file and closes the box.
    if (source.empty() || !extract_msg(0, "", source, false, 0)) {
      if (!source.empty()) _era(source);
      closebox();
      return;
    }
  }
  writeserverlist(system, source);
  // Only the extracted copy is erased; a file the user chose stays.
  if (msg) _era(source);
  closebox();
}

bool uusendtestsourcefile(std::string& s, std::string& dest,
                          const std::function<std::string(const std::string& mask)>& pick)
{
  std::error_code ec;
  std::string path = trim(s);
  if (path.empty()) path = "*.*";
  // Remembered before the path is made absolute and restored afterwards, because the final
  // separator tells a directory from a file name below.
  const bool dirend = isdirsepa(path.back());
  path = fs::absolute(dospath(path), ec).string();
  if (dirend && !isdirsepa(path.back())) path += '/';
  if (!existf(path)) {
    if (path.find_first_of("*?") == std::string::npos) {
      if (!isdirsepa(path.back())) {
        rfehler(823);
        return false;
      }
      path += "*.*";
    }
    path = pick(path);
    if (path.empty() || !existf(path)) return false;
  }
  // Both arguments are changed only after success; a refused input stays as typed.
  s = path;
  if (trim(dest).empty()) dest = fnlower(fs::path(path).filename().string());
  return true;
}

namespace {

// Sends a file to a UUCP file server: a private binary message whose
// subject is the file and whose text is where the server shall put it.
void uusendfile(const FsSystem& s)
{
  std::string source = "*.*", dest;
  std::int32_t x = 0, y = 0;
  bool brk = false;
  dialog(ival(getres2(818, 0)), 5, getres2(818, 1), x, y);
  maddstring(3, 2, getres2(818, 2), source, 41, 70, "");
  mhnr(890);
  msetvfunc([](std::string& src) {
    std::string d = getfield(2);
    const bool ok = uusendtestsourcefile(src, d, [](const std::string& mask) {
      return fsbox(screenlines / 2 - 5, mask, "", "", false, false, false);
    });
    // Shows the suggested target in the second field at once, and leaves the field alone when
    // nothing changed.
    if (ok && d != getfield(2)) setfield(2, d);
    return ok;
  });
  maddstring(3, 4, getres2(818, 3), dest, 41, 79, "");
  mhnr(890);
  readmask(brk);
  enddialog();
  dest = trim(dest);
  if (brk || dest.empty() || !existf(source)) return;
  const std::string fn = textfile({dest}, 1000);
  if (fn.empty()) return;
  // uucp is false, so no box is forced. The server's own domain is still used, because fs_command
  // lets only names accepted by isbox come this far.
  fscomm(s, fn, source, false, true);
  _era(fn);
}

}  // namespace

void fs_command(const std::string& comm, int request)
{
  const std::string system = servicespicker->unisel(3, "");
  if (system.empty()) return;
  const FsSystem s = readsystem(system);
  // The list is named after the table's spelling. The picked name serves only for a system without
  // a row, which the next test refuses.
  const bool nolist = !existf(dospath(listfile(s.name.empty() ? system : s.name)));
  if (!s.found || (s.flags & 1) == 0) {
    rfehler(815);
    return;
  }
  // Type 3 may go on without a list, since its file names can then be typed in.
  if (request > 0 && s.typ != 3 && nolist) {
    rfehler1(816, s.name);
    return;
  }
  if (comm == "SERVICE" && s.passwd.empty()) {
    rfehler(817);
    return;
  }
  if (comm == "SENDEN" && s.typ != 3) {
    rfehler(822);
    return;
  }
  if (s.typ == 3) {
    if (!isbox(s.name)) {
      rfehler(820);
      return;
    }
    if (comm == "FILES") {
      // For type 3 the fs-passwd field is the whole text of the list request.
      const std::string fn = textfile({s.passwd}, 1000);
      fscomm(s, fn, "Request", true);
      _era(fn);
    } else if (comm.empty() && request == 1) {
      std::vector<std::string> out;
      if (nolist) {
        std::string names;
        int x = 0, y = 0;
        bool brk = false;
        dialog(ival(getres2(818, 10)), 3, getres2(818, 11), x, y);
        maddstring(3, 2, getres2(818, 12), names, 43, 250, "");
        mhnr(895);
        readmask(brk);
        enddialog();
        if (brk || trim(names).empty()) return;
        std::istringstream words(names);
        for (std::string w; words >> w;) out.push_back(w);
      } else {
        const std::vector<std::string> all = filelines(dospath(listfile(s.name)));
        for (const std::string& m : marklist(s)) {
          const std::size_t tab = m.find('\t');
          const std::size_t idx = tab == std::string::npos ? 0 : static_cast<std::size_t>(std::stoul(m.substr(0, tab)));
          const std::string word = firstword(tab == std::string::npos ? m : m.substr(tab + 1));
          if (word.empty()) continue;
          // A word with a colon or backslash counts as a full path. Otherwise the directory
          // heading above the line is put in front: "a.zip" under "Directory /pub/unix:" is
          // requested as /pub/unix/a.zip.
          out.push_back(word.find_first_of(":\\") != std::string::npos ? word : uu_directory(all, idx) + word);
        }
        if (out.empty()) return;
      }
      // The names go out together in one message, one to a line; the other server types get one
      // message per file.
      const std::string fn = textfile(out, 1000);
      fscomm(s, fn, "Request", true);
      _era(fn);
      askstart(s);
    } else if (comm == "SENDEN") {
      uusendfile(s);
    } else {
      // Help, service and sending to another user end here for type 3.
      rfehler(819);
    }
    return;
  }
  std::string subject = comm;
  // For SERVICE the first text line is "%" and the password, otherwise an empty line.
  std::vector<std::string> text = {comm == "SERVICE" ? "%" + s.passwd : ""};
  if (comm == "SERVICE") {
    std::string command;
    int x = 0, y = 0;
    bool brk = false;
    dialog(47, 3, getres(815), x, y);
    maddstring(3, 2, getres(816), command, 32, 32, "");
    readmask(brk);
    enddialog();
    if (brk) return;
    subject = "SERVICE " + command;
  }
  // Commands that need no file from the list end here, with the command as subject.
  if (request == 0) {
    const std::string fn = textfile(text, 1000);
    fscomm(s, fn, subject, false);
    _era(fn);
    return;
  }
  const std::vector<std::string> marked = marklist(s);
  if (marked.empty()) return;
  if (request == 2) {
    if (!mblists->select(131)) return;
    const std::string user = dbreadstr(ubase, "username");
    if (user.empty()) return;
    if (user[0] == '\x04') {
      rfehler(814);
      return;
    }
    // The first text line now names the user who is to get the files.
    text = {"%" + user};
  }
  for (const std::string& m : marked) {
    const std::size_t tab = m.find('\t');
    std::string line = tab == std::string::npos ? m : m.substr(tab + 1);
    // Layout 0 has its one-character column in front of the name. "A   FILE.ZIP 123" becomes
    // "FILE.ZIP 123", and the subject is "TRANSFER FILE.ZIP" for request 1.
    if (s.typ == 0 && !line.empty()) line = trimleft(line.substr(1));
    const std::string name = firstword(line);
    if (name.empty()) continue;
    const std::string fn = textfile(text, 1000);
    fscomm(s, fn, (request == 1 ? "TRANSFER " : "SEND ") + name, false);
    _era(fn);
  }
  askstart(s);
}

void getsysfile()
{
  rmessage(820);
  const std::string tmp = temps(static_cast<std::int32_t>(dbreadint(mbase, "groesse")) + 5000);
  if (tmp.empty()) {
    closebox();
    return;
  }
  if (extract_msg(0, "", tmp, false, 0)) {
    std::vector<std::string> groups;
    // The stored list is replaced only when the message has a line for the point; otherwise it
    // stays as it was.
    if (sysfilegroups(filelines(dospath(tmp)), boxpar->pointname, groups)) {
      const std::string bbl = getserverfilename(boxpar->boxname, ".BBL");
      if (!bbl.empty()) replacelines(ownpath + bbl, groups, 0644);
    }
  }
  _era(tmp);
  closebox();
}

}  // namespace dunrik
