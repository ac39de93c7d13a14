/*
 * Works through the files dropped into the AUTOEXEC directory, choosing the treatment by
 * extension. A pass first checks owner and permissions of the directory and its entries, then
 * reads the control files, imports incoming buffers, sends outgoing messages and finally runs
 * batch files. Import and send steps report success, and only then is the dropped file removed, so
 * a failed one is met again in the next pass. For server-bound files, the part of the name before
 * the first dot selects the server. The stop routine shares the check and the batch runner, but
 * handles only its two batch names.
 */
#include "netcall/autoexec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/boxpar.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/datetime.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "convert/converterror.h"
#include "convert/ombrel/ombrel_main.h"
#include "convert/tulvo/tulvo.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/buffercheck.h"
#include "msgbase/import.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "netcall/automsg.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "send/copylist.h"
#include "send/dosend.h"
#include "ui/screenoutput.h"
#include "services/mausnet.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

void log(const std::string& text, int level) { debuglog("dwauto", text, level); }

std::string upper(const std::string& s) { return upper437(s); }

// The files of the directory with extension ext (upper case, with "."),
// in name order.
std::vector<std::string> find(const std::string& dir, const std::string& ext)
{
  // The names are collected before anything is processed, so callers can remove files while
  // walking the list. A directory that cannot be opened gives an empty list, because the error
  // goes into ec.
  std::vector<std::string> l;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string n = e.path().filename().string();
    if (upper(n).ends_with(ext)) l.push_back(n);
  }
  std::sort(l.begin(), l.end());
  return l;
}

void remove(const std::string& dir, const std::string& name) { std::remove((dir + "/" + name).c_str()); }

// Set by control files and handed to the buffer imports; both start as false in each pass.
struct Switches {
  bool ebest = false, edatum = false;
};

// The server of a dropped file: the part of its name before the first "."
// as a server's file name; empty when none has it.
std::string namepollbox(const std::string& name)
{
  // "box1.zer" and "BOX1.old.zer" both look up "BOX1"; a name without a dot is used whole.
  const std::string dname = upper(name.substr(0, name.find('.')));
  std::string box;
  withtable("BOXEN", [&](DB d) {
    dbsetindex(d, 2);
    dbseek(d, 2, dname);
    if (dbfound()) box = dbreadstr(d, "boxname");
  });
  return box;
}

// The number picks a text of resource group 2200, and entry 1 is put in front of it. Only the
// first "%s" is replaced by txt.
void axerr(int nr, const std::string& txt)
{
  std::string line = getres2(2200, nr);
  const std::size_t p = line.find("%s");
  if (p != std::string::npos) line.replace(p, 2, txt);
  tfehler(getres2(2200, 1) + line, 20);
}

// Converts the file into the intermediate buffer MPUFFER and imports that. False tells the caller
// to keep the dropped file.
bool mausimport(const std::string& dir, const std::string& name, const Switches& sw)
{
  const std::string box = namepollbox(name);
  if (box.empty()) {
    trfehler1(2204, name, 20);
    return false;
  }
  // Must come before the argument list, which takes magicbrett from the parameters loaded here.
  readboxpar(ntboxnetztyp(box), box);
  const std::string mpuffer = ownpath + "MPUFFER";
  const std::vector<std::string> args = {"-sz", "-b" + box, "-h" + boxpar->magicbrett, dir + "/" + name, dospathnew(mpuffer)};
  int rc = 0;
  try {
    // Its console lines would run over the screen: they go to the log.
    std::ostringstream con;
    rc = startombrel(args, con);
    if (!con.str().empty()) log("Ombrel: " + con.str(), 3);
  } catch (const std::exception& e) {
    log(std::string("Ombrel: ") + e.what(), 1);
    // An exception is turned into a failure code, so it takes the same way out as a converter that
    // reports an error.
    rc = 2;
  }
  if (rc != 0) {
    trfehler1(2205, name, 20);
    return false;
  }
  for (std::uint8_t art = 0; art <= 2; ++art) mauslogfiles(art, true, box);
  const bool ok = puffereinlesen(mpuffer, box, sw.edatum, false, sw.ebest, 0);
  // The intermediate buffer goes whether or not the import worked; a retry converts the dropped
  // file again.
  std::remove(dospath(mpuffer).c_str());
  return ok;
}

// All packets are converted in one run into a single buffer. Success is therefore known only for
// the whole set, and the packets are removed together or not at all.
void fidoimport(const std::string& dir, const Switches& sw)
{
  if (deffidobox.empty() || !isbox(deffidobox)) {
    trfehler(2207, 20);
    return;
  }
  readboxpar(ntboxnetztyp(deffidobox), deffidobox);
  const std::string fpuffer = ownpath + "FPUFFER";
  TulvoOptions o;
  o.direction = 2;
  o.infile = dir + "/*.pkt";
  o.outfile = dospathnew(fpuffer);
  o.bretter = boxpar->magicbrett;
  o.localintl = true;
  int x = 0, y = 0;
  msgbox(70, 10, "", x, y);
  wrt(x + 3, y + 2, getres2(30003, 10));
  // Places the converter's progress output inside the box just opened.
  o.x = x + 3;
  o.y = y + 4;
  o.display = [](int px, int py, const std::string& text) { wrt(px, py, text); };
  bool ok = false;
  try {
    // A damaged result counts as a failure even though no exception came, so nothing of it is
    // imported.
    ok = !convert(o).damaged;
  } catch (const ConvertError& e) {
    log(std::string("Tulvo: ") + e.what(), 1);
  } catch (...) {
    // Other exceptions pass on to the caller, but the box has to be closed first or it would stay
    // on the screen.
    closebox();
    throw;
  }
  closebox();
  if (!ok) {
    trfehler(2208, 20);
  } else if (puffereinlesen(fpuffer, deffidobox, sw.edatum, false, sw.ebest, 1)) {
    for (const std::string& p : find(dir, ".PKT")) remove(dir, p);
  }
  std::remove(dospath(fpuffer).c_str());
}

bool sendpuffer(const std::string& dir, const std::string& name)
{
  const std::string box = namepollbox(name);
  if (box.empty() || !isbox(box)) {
    trfehler1(2209, upper(name.substr(0, name.find('.'))), 20);
    return false;
  }
  const std::string fn = dir + "/" + name;
  // The order matters: apppuffer runs only after the import has succeeded, and both must succeed
  // before the caller removes the file.
  return puffereinlesen(fn, box, false, true, false, 0) && apppuffer(box, fn);
}

// Reads "key: value" lines up to the first empty line and takes the rest as message text. A
// repeated key counts with its last value, and header lines without a colon are skipped. Recipient
// and subject are required; each failed check shows its message and returns false.
bool sendmsg(const std::string& dir, const std::string& name, bool delfile)
{
  std::ifstream f(dir + "/" + name, std::ios::binary);
  std::string line, empf, betreff, box, datei;
  std::vector<std::string> body;
  bool header = true;
  while (std::getline(f, line)) {
    // getline leaves the CR of a CR LF line end in place; without this, the empty line ending the
    // header would not be recognised.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      if (line.empty()) {
        header = false;
        continue;
      }
      const std::size_t c = line.find(':');
      if (c == std::string::npos) continue;
      const std::string key = lower437(trim(line.substr(0, c)));
      const std::string val = trim(line.substr(c + 1));
      if (key == "empfaenger" || key == "empf\x84nger" || key == "to") empf = val;
      else if (key == "betreff" || key == "subject") betreff = val;
      else if (key == "server") box = val;
      else if (key == "datei" || key == "file") datei = upper(val);
    } else {
      body.push_back(line);
    }
  }
  f.close();
  if (empf.empty()) return axerr(2, name), false;
  if (betreff.empty()) return axerr(3, name), false;
  if (!box.empty() && !isbox(box)) return axerr(4, box), false;
  // A bare file name is looked for in sendpath; one with a drive or directory separator is taken
  // as it is.
  if (!datei.empty() && datei.find(':') == std::string::npos && datei.find('\\') == std::string::npos &&
      datei.find('/') == std::string::npos)
    datei = sendpath + datei;
  if (!datei.empty() && !existf(datei)) return axerr(5, datei), false;
  // An attachment needs a named server: either a Fido one, or a UUCP one with the recipient at
  // UUCP-FILESERVER. In other cases a given file becomes the message content itself.
  bool attach = false;
  if (!box.empty() && !datei.empty()) {
    const uint8_t nt = ntboxnetztyp(box);
    attach = ntisfido(nt) || (ntisuucp(nt) && upper(empf).starts_with("UUCP-FILESERVER@"));
  }
  if (attach && empf.find('@') == std::string::npos) return axerr(6, empf), false;
  SendRequest a;
  std::string fn;
  bool temp = false;
  if (datei.empty() || attach) {
    fn = temps(1000);
    // The stream lives only in this block, so the text is flushed and closed before dosend reads
    // the file.
    std::ofstream o(dospath(fn), std::ios::binary);
    for (const std::string& l : body) o << l << "\r\n";
    temp = true;
    if (attach) {
      // For an attachment the subject carries the file name and replaces the one from the header.
      betreff = datei;
      a.fileattach = true;
      a.editattach = false;
    }
  } else {
    fn = datei;
    a.sendfilename = getbarefilename(fn);
    a.sendfiledate = zcfiledate(fn);
  }
  a.forcebox = box;
  empf = vert_long(empf);
  const std::size_t at = empf.find('@');
  const bool pm = at != std::string::npos;
  if (pm) {
    // Removes blanks around the "@": "joe @ box" becomes "joe@box".
    empf = trimright(empf.substr(0, at)) + "@" + trimleft(empf.substr(at + 1));
  } else {
    // Board names get a leading slash if it is missing, then the prefix "A": "TEST" becomes
    // "A/TEST".
    if (!empf.starts_with("/")) empf = "/" + empf;
    empf = "A" + empf;
  }
  a.pm = pm;
  a.datei = fn;
  a.is_temp = temp || delfile;
  a.is_file = !temp;
  a.empfaenger = empf;
  a.betreff = betreff;
  a.binary = attach || !temp;
  a.sendflags = 2;
  const bool sent = send::dosend(a);
  // The temporary text is removed even after a failed send, since the dropped message still holds
  // it. A file named by the user goes only after a successful send with delfile set.
  if (temp) std::remove(dospath(fn).c_str());
  else if (sent && delfile) std::remove(dospath(fn).c_str());
  return sent;
}

void runbatch(const std::string& dir, const std::string& name, int space)
{
  // The file is run as it lies, without the shell reading its name.
  CommandValues values;
  shell(values.form("/bin/sh $BATCH", {{"$BATCH", dir + "/" + name}}), space, 1);
}

}  // namespace

std::string autoexecdir()
{
  // An empty result means that the directory does not exist; callers take it as nothing to do.
  const std::string d = dospath(ownpath + "AUTOEXEC");
  std::error_code ec;
  return fs::is_directory(d, ec) ? d : std::string();
}

// Checks the directory and then its direct entries, stopping at the first objection, which is left
// in reason. Mode 0644 passes, 0664 is refused.
bool autoexecsafe(std::string& reason)
{
  const std::string dir = autoexecdir();
  auto check = [&](const std::string& p) {
    struct stat st {};
    // lstat looks at a link itself instead of its target, which the link test below depends on. An
    // entry that has vanished meanwhile raises no objection.
    if (lstat(p.c_str(), &st) != 0) return true;
    if (st.st_uid != geteuid()) {
      reason = p + ": not owned by the user";
      return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      reason = p + ": writable by group or others";
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      reason = p + ": a symbolic link";
      return false;
    }
    return true;
  };
  if (dir.empty()) return true;
  if (!check(dir)) return false;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (!check(e.path().string())) return false;
  return true;
}

void autoexec(bool startbatch)
{
  log("-- AutoExec", 3);
  const std::string dir = autoexecdir();
  std::error_code ec;
  if (dir.empty() || fs::is_empty(dir, ec)) return;
  std::string reason;
  if (!autoexecsafe(reason)) {
    log("AutoExec refused: " + reason, 1);
    // Idle time asks again and again: the box comes once per reason.
    static std::string shown;
    if (reason == shown) return;
    shown = reason;
    std::string t = getres2(2200, 7);
    const std::size_t p = t.find("%s");
    if (p != std::string::npos) t.replace(p, 2, reason);
    tfehler(t, 20);
    return;
  }
  Switches sw;
  // The GELESEN control file changes this program-wide setting for the current pass only; the old
  // value is put back at the end.
  const bool savegelesen = pargelesen;
  auto setctl = [&](const std::string& name) {
    const std::string n = upper(name);
    // The dot belongs to the comparison: "ebest.ctl" matches, "ebest2.ctl" does not.
    if (n.starts_with("EBEST.")) sw.ebest = true;
    else if (n.starts_with("EDATUM.")) sw.edatum = true;
    else if (n.starts_with("GELESEN.")) pargelesen = true;
  };
  // Control files come first because the imports below read the switches. A .CTL file stays and
  // acts in every pass, a .CTD file is removed once read.
  for (const std::string& n : find(dir, ".CTL")) setctl(n);
  for (const std::string& n : find(dir, ".CTD")) {
    setctl(n);
    remove(dir, n);
  }
  for (const char* ext : {".ZER", ".ZEE"}) {
    // A .ZEE file is imported as if the EBEST switch were set, for this file alone.
    const bool zee = std::string(ext) == ".ZEE";
    for (const std::string& n : find(dir, ext))
      if (puffereinlesen(dir + "/" + n, namepollbox(n), sw.edatum, false, zee || sw.ebest, 0)) remove(dir, n);
  }
  for (const std::string& n : find(dir, ".OUT"))
    if (mausimport(dir, n, sw)) remove(dir, n);
  if (!find(dir, ".PKT").empty()) fidoimport(dir, sw);
  for (const std::string& n : find(dir, ".IPS"))
    if (sendpuffer(dir, n)) remove(dir, n);
  for (const std::string& n : find(dir, ".MSG"))
    if (sendmsg(dir, n, false)) remove(dir, n);
  // Differs from .MSG in that the file named in the message is to be deleted after sending.
  for (const std::string& n : find(dir, ".MSD"))
    if (sendmsg(dir, n, true)) remove(dir, n);
  for (const std::string& n : find(dir, ".BAK")) remove(dir, n);
  for (const std::string& n : find(dir, ".BAT")) {
    const std::string u = upper(n);
    // Start and stop batches are kept for their own moments; any other batch runs once and is
    // removed whatever its outcome.
    if (u.starts_with("START") || u.starts_with("STOP")) continue;
    runbatch(dir, n, 600);
    remove(dir, n);
  }
  if (startbatch) {
    // Searching the list instead of opening a fixed name finds any spelling, such as "start.bat".
    // START.BAT stays for the next start, while START1.BAT below is removed after its run.
    for (const std::string& n : find(dir, ".BAT")) {
      const std::string u = upper(n);
      if (u == "START.BAT") runbatch(dir, n, 500);
    }
    for (const std::string& n : find(dir, ".BAT")) {
      if (upper(n) != "START1.BAT") continue;
      runbatch(dir, n, 500);
      remove(dir, n);
    }
  }
  pargelesen = savegelesen;
}

// A refusal is only logged here, without a box on the screen.
void autostop()
{
  log("-- AutoStop", 3);
  const std::string dir = autoexecdir();
  if (dir.empty()) return;
  std::string reason;
  if (!autoexecsafe(reason)) {
    log("AutoStop refused: " + reason, 1);
    return;
  }
  // The outer loop fixes the order, STOP.BAT before STOP1.BAT, and only the second is deleted
  // after running.
  for (const char* want : {"STOP.BAT", "STOP1.BAT"})
    for (const std::string& n : find(dir, ".BAT")) {
      if (upper(n) != want) continue;
      runbatch(dir, n, 500);
      if (std::string(want) == "STOP1.BAT") _era(ownpath + "AUTOEXEC\\" + n);
    }
}

}  // namespace dunrik
