// Import of foreign buffers and of the Yuppie message base.
#include "browser/foreignimport.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "app/filehelpers.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "browser/browserhooks.h"
#include "config/lists/unisel.h"
#include "convert/converterror.h"
#include "convert/ombrel/ombrel_main.h"
#include "convert/tulvo/tulvo.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/import.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "services/mausnet.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

// A file taken from the clipboard goes when the command ends.
struct DropClip {
  bool on;
  std::string fn;
  DropClip(bool o, std::string f) : on(o), fn(std::move(f)) {}
  // A copy would delete the file when it went out of scope, while the original still stands for
  // it.
  DropClip(const DropClip&) = delete;
  DropClip& operator=(const DropClip&) = delete;
  // Runs on each way out of the command, early returns and exceptions included, so the callers
  // need no removal of their own once the guard exists.
  ~DropClip()
  {
    if (on) std::remove(dospath(fn).c_str());
  }
};

// Only s is folded to upper case, so tail has to be passed in upper case.
bool endswithnocase(const std::string& s, const std::string& tail)
{
  return s.size() >= tail.size() && fnupper(s.substr(s.size() - tail.size())) == tail;
}

// Reads at most 4096 characters, so a binary file without a line end isn't loaded whole. Zero
// bytes are kept because guessnettype looks for them; a file that can't be opened gives an empty
// string.
std::string firstline(const std::string& fn)
{
  std::ifstream in(dospath(fn), std::ios::binary);
  std::string s;
  char c;
  while (s.size() < 4096 && in.get(c) && c != '\n') s += c;
  // Without this a first line of byte 1 followed by CR LF would not equal the one-character string
  // guessnettype compares with.
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

}  // namespace

// The tests run from the narrowest to the loosest and the first hit wins. A line starting with "#"
// but holding a zero byte is therefore 30 and not 20, and a "#" line with a backslash is 20 and
// not 10. No hit, an empty file included, gives 0.
int8_t guessnettype(const std::string& fn)
{
  if (endswithnocase(fn, ".QWK")) return 31;
  const std::string s = firstline(fn);
  if (s == "\x01") return 3;
  if (s.find('\0') != std::string::npos) return 30;
  if (!s.empty() && s[0] == '#') return 20;
  if (s.find('\\') != std::string::npos) return 10;
  return 0;
}

// Only chooses the converter and its arguments; nothing is run here. none means that the file can
// be imported as it stands.
FremdConversion fremdconversion(int imp, int nt, const std::string& file, const std::string& box,
                                const std::string& magicnet, const std::string& magicbrett,
                                const std::string& puffer)
{
  FremdConversion c;
  // The chosen server's type decides, not the guess, except for QWK files. A file guessed as 20
  // but sent to a server of type 3 is converted as type 3; a guess of 31 stays 31 even for a Fido
  // server.
  const int t = imp == 31 ? 31 : nt;
  switch (t) {
    case 0:
    case 2: c.kind = FremdConversion::none; break;
    case 3:
      c.kind = FremdConversion::ombrel;
      // Options come first, then input and output; this conversion also gets a file named after
      // the server.
      c.args = {"-mz", "-n" + magicnet, file, puffer, box + ".BL"};
      break;
    case 10:
    case 11:
      c.kind = FremdConversion::ombrel;
      c.args = {"-qz", file, puffer};
      break;
    case 20:
      c.kind = FremdConversion::ombrel;
      c.args = {"-sz", "-b" + box, "-h" + magicbrett, "-it", file, puffer};
      break;
    case 30: c.kind = FremdConversion::tulvo; break;
    case 31: c.kind = FremdConversion::qwk; break;
    default: c.kind = FremdConversion::unknown; break;
  }
  return c;
}

// The names go in through placeholders and not by joining strings. values belongs to the caller,
// so it still exists while the command runs.
std::string qwkcommand(const std::string& prog, const std::string& serverfile, const std::string& box,
                       const std::string& file, const std::string& dir, const std::string& magicbrett, bool fido,
                       CommandValues& values)
{
  return values.form(std::string("$PROG -qz -c$SERVERFILE -b$BOX -i$FILE -o$DIR -h$BOARD") + (fido ? " -t30" : ""),
                     {{"$PROG", prog},
                      {"$SERVERFILE", serverfile},
                      {"$BOX", box},
                      {"$FILE", file},
                      {"$DIR", dir},
                      {"$BOARD", magicbrett}});
}

// Lets the user name the directory above the message base: if AREABASE.DBF is missing there but a
// MAILBASE directory exists, that one is taken. Otherwise the directory comes back unchanged, so
// the caller still has to test for the file.
std::string yuppiedir(const std::string& dir)
{
  const std::string d = adddirsepa(dir);
  if (!existf(d + "AREABASE.DBF") && ispath(d + "MAILBASE")) return adddirsepa(d + "MAILBASE");
  return d;
}

// True means there is an error, and it has already been shown; the caller just returns.
bool fehlerfidostammbox()
{
  if (deffidobox.empty()) {
    fehler(getres2(736, 15));
    return true;
  }
  if (!isbox(deffidobox)) {
    fehler(getreps2(736, 16, deffidobox));
    return true;
  }
  return false;
}

namespace {

// Tulvo from Fido to ZConnect in a box titled 30003.10; true on success.
bool fidotozconnect(const std::string& in, const std::string& out)
{
  TulvoOptions o;
  o.direction = 2;
  o.infile = in;
  o.outfile = dospathnew(out);
  // Taken from the shared server settings, so readboxpar must have run for the right server before
  // this function is called.
  o.bretter = boxpar->magicbrett;
  o.keepvia = keepvia;
  int x = 0, y = 0;
  msgbox(70, 10, getres2(30003, 10), x, y);
  o.x = x + 3;
  o.y = y + 2;
  o.display = [](int px, int py, const std::string& text) { wrt(px, py, text); };
  bool ok = false;
  try {
    // Damaged input counts as failure, even though the converter came back without an exception.
    ok = !convert(o).damaged;
  } catch (const ConvertError& e) {
    debuglog("dwimpexp", std::string("Tulvo: ") + e.what(), 1);
  } catch (...) {
    // Other exceptions are not handled here, but the box has to be closed before they go on to the
    // caller.
    closebox();
    throw;
  }
  closebox();
  return ok;
}

// Ombrel in the program; its exit code. Console lines go to the log.
int runombrel(const std::vector<std::string>& args)
{
  std::ostringstream con;
  // Stays 2 if the converter throws, so an exception reaches the caller as a failure like any
  // nonzero exit code.
  int rc = 2;
  try {
    rc = startombrel(args, con);
  } catch (const std::exception& e) {
    debuglog("dwimpexp", std::string("Ombrel: ") + e.what(), 1);
  }
  if (!con.str().empty()) debuglog("dwimpexp", "Ombrel: " + con.str(), 3);
  return rc;
}

// The check of the server field: a file of type impnt 31 goes to a Fido
// or QWK server only.
bool imptestpollbox(std::string& s, int8_t impnt)
{
  uint8_t nt = 0;
  // Also fills nt, which the type test below depends on.
  if (!completeboxname(s, nt)) {
    rfehler(2412);
    return false;
  }
  if (impnt == 31 && !ntisfido(nt) && !ntisqwk(nt)) {
    rfehler(2413);
    return false;
  }
  return true;
}

// The first server of net type nt in name order, or empty.
std::string firstboxoftype(int nt)
{
  std::string found;
  withtable("BOXEN", [&](DB d) {
    dbsetindex(d, 1);
    // The empty test on found ends the walk after the first match, which makes it the first by
    // index order.
    for (dbgotop(d); !dbeof(d) && found.empty(); dbnext(d))
      if (dbreadint(d, "netztyp") == nt) found = dbreadstr(d, "boxname");
  });
  return found;
}

}  // namespace

void readpuffer()
{
  std::string fn = "*.*";
  // Goes in as permission to use the clipboard and comes back telling whether fn is a file taken
  // from it.
  bool useclip = true;
  if (!readfilename(getres2(330, 1), fn, true, useclip)) return;
  // Set up before the checks, so a clipboard file is also removed when one of them refuses it.
  const DropClip dropclip{useclip, fn};
  if (!existf(fn)) {
    rfehler(304);
    return;
  }
  // A message store is no buffer.
  if (fnupper(getbarefilename(fn)).rfind("MPUFFER.", 0) == 0) {
    rfehler(305);
    return;
  }
  bool newdate = false, pathbox = true, ebest = false, gelesen = false;
  std::int32_t x = 0, y = 0;
  dialog(46, 6, fitpath(shownpath(fn), 38), x, y);
  maddbool(3, 2, getres2(330, 2), newdate);
  mhnr(101);
  maddbool(3, 3, getres2(330, 3), pathbox);
  maddbool(3, 4, getres2(330, 4), ebest);
  maddbool(3, 5, getres2(330, 5), gelesen);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  // With pathbox on, an empty server name is passed; otherwise the messages go to the default
  // server.
  if (puffereinlesen(fn, pathbox ? std::string() : defaultbox, newdate, false, ebest, gelesen ? 4 : 0)) signal();
}

// Guesses the file's type, lets the user choose the server, converts into PUFFER where needed and
// imports the result. Maus log files are recognised by name and take a shorter way without
// conversion.
void readfremdpuffer()
{
  const std::string puffer = ownpath + "PUFFER";
  // A directory of this name would stand in the way of the file the converters write.
  if (ispath(puffer) && !puffer.empty()) {
    rfehler1(741, "PUFFER");
    return;
  }
  std::string fn = "*.*";
  bool useclip = true;
  if (!readfilename(getres(2420), fn, true, useclip)) return;
  if (!existf(fn)) {
    rfehler1(106, fn);
    // The guard is created only after this test, so here the clipboard file has to be removed by
    // hand.
    if (useclip) std::remove(dospath(fn).c_str());
    return;
  }
  const DropClip dropclip{useclip, fn};
  const std::string upper = fnupper(fn);
  // The name is searched in the whole upper-cased path, before the type is guessed from the
  // content.
  if (upper.find("MAUSSTAT.LOG") != std::string::npos) {
    const std::string box = unisel(1, false, defaultbox);
    if (!box.empty()) mauslogfiles(1, false, box);
    return;
  }
  if (upper.find("MAUS.LOG") != std::string::npos) {
    mauslogfiles(0, false, "");
    mauslogfiles(2, false, "");
    return;
  }
  const int8_t impnt = guessnettype(fn);
  std::string box = impnt == 30 || impnt == 31 ? deffidobox : defaultbox;
  // Looks for a server that fits the guessed type and keeps the preset one if there is none. A
  // file of type 20 proposes the first type 20 server by name; types 0 and 30 keep their preset
  // unless it is empty.
  if (box.empty() || (impnt != 0 && impnt != 30)) {
    const std::string first = firstboxoftype(impnt);
    if (!first.empty()) box = first;
  }
  bool red = false, eb = false, brk = false;
  int x = 0, y = 0;
  dialog(45, 8, "", x, y);
  maddtext(3, 2, getres2(2421, 1), 0);
  maddtext(3 + static_cast<int>(getres2(2421, 1).size()) + 1, 2, fitpath(shownpath(fn), 28), col.coldiahigh);
  maddstring(3, 4, getres2(2421, 2), box, 15, 20, "");
  mhnr(760);
  mappcustomsel(boxselproc, false);
  // impnt is captured by value; it lets the field refuse a server that can't take a QWK file.
  msetvfunc([impnt](std::string& s) { return imptestpollbox(s, impnt); });
  maddbool(3, 6, getres2(2421, 3), red);
  maddbool(3, 7, getres2(2421, 4), eb);
  readmask(brk);
  enddialog();
  if (brk) return;
  // Read only after the dialog, since the user may have changed the server. The conversion below
  // follows this type, and boxpar must belong to the same server.
  const uint8_t nt = ntboxnetztyp(box);
  readboxpar(nt, box);
  // Names the file that is imported in the end: PUFFER, the source itself, or the one the QWK
  // converter writes.
  std::string buffer = puffer;
  // A MausTausch exchange may bring a new group list.
  const std::string itg = fileuppercase(getserverfilename(box, "") + ".ITG");
  std::error_code ec;
  // Taken before the conversion for comparison afterwards. If the file doesn't exist yet, ec is
  // set and the time means nothing.
  const auto itgtime = std::filesystem::last_write_time(dospath(itg), ec);
  const FremdConversion c =
      fremdconversion(impnt, nt, fn, box, boxpar->magicnet, boxpar->magicbrett, dospathnew(puffer));
  long level = 0;
  bool qwkfailed = false;
  switch (c.kind) {
    case FremdConversion::none: buffer = fn; break;
    case FremdConversion::ombrel: level = runombrel(c.args); break;
    case FremdConversion::tulvo: level = fidotozconnect(fn, puffer) ? 0 : 1; break;
    case FremdConversion::qwk: {
      const std::string prog = findexecutable("DOVEK.EXE");
      if (prog.empty()) {
        rfehler1(2414, "DOVEK.EXE");
        return;
      }
      std::string dir, name, ext;
      fsplit(fn, dir, name, ext);
      CommandValues values;
      level = runshell(qwkcommand(prog, getserverfilename(box, ""), box, fn, dir, boxpar->magicbrett, ntisfido(nt), values),
                       600, 1);
      // Only the exit code 100 is success, and only a buffer it wrote is
      // read: any other code (0 too) is a failure, shown with its number.
      buffer = fn.substr(0, fn.size() >= 4 ? fn.size() - 4 : 0) + ".ZER";
      // Turns the converter's codes into the 0 for success used below. Code 100 with the file
      // present becomes 0. Code 0, or 100 without the file, sets qwkfailed, because a level of 0
      // alone would pass for success.
      if (level == 100 && existf(buffer))
        level = 0;
      else if (level == 0 || level == 100)
        qwkfailed = true;
      break;
    }
    case FremdConversion::unknown: rfehler(2410); return;
  }
  if (level != 0 || qwkfailed) {
    // Codes 90 to 110 have texts of their own, so 100 without a file shows text 100, while 0 or 5
    // is shown as a bare number.
    if (impnt == 31 && level >= 90 && level <= 110)
      fehler(getres2(2422, 4) + getres2(2422, static_cast<int>(level)));
    else if (impnt == 31)
      rfehler1(737, std::to_string(level));
    else
      rfehler(2411);
    // Removes what a converter may have written before it failed, so that no partial buffer is
    // left.
    std::remove(dospath(puffer).c_str());
    return;
  }
  if (ntismaus(nt)) {
    for (std::uint8_t art = 0; art <= 2; ++art) mauslogfiles(art, false, box);
    std::error_code ec2;
    const auto now = std::filesystem::last_write_time(dospath(itg), ec2);
    // The list is imported only if it exists now and was either missing before or has a different
    // time.
    if (!ec2 && (ec || now != itgtime)) mausimportitg(getserverfilename(box, ""));
  }
  if (puffereinlesen(buffer, box, red, false, eb, ntisfido(nt) ? 1 : 0)) {
    // Only the PUFFER made here is deleted, and only after a successful import. When no conversion
    // was needed, buffer is the user's own file and stays.
    if (buffer == puffer) std::remove(dospath(puffer).c_str());
    signal();
  }
}

// The texts of the message base import.
constexpr int kBaseImport = 2426;

// Runs in two conversions: the external program turns the base into a Fido packet, and Tulvo turns
// that into a buffer for the default Fido server. The checks before them write nothing, so a
// refusal leaves no files.
void importyuppiebase()
{
  const std::string harbex = findexecutable("HARBEX.EXE");
  if (harbex.empty()) {
    fehler(getres2(kBaseImport, 1));
    return;
  }
  if (fehlerfidostammbox()) return;
  std::string answer;
  bool brk = false;
  int x = 0, y = 0;
  dialog(56, 5, "", x, y);
  maddtext(3, 2, getres2(kBaseImport, 2), 0);
  maddstring(3, 4, "", answer, 50, 75, "");
  readmask(brk);
  enddialog();
  if (brk || trim(answer).empty()) return;
  std::string dir = adddirsepa(trim(answer));
  if (!ispath(dir)) {
    fehler(getres2(kBaseImport, 3));
    return;
  }
  // Settled before the file tests, which then look in the directory that really holds the base.
  dir = yuppiedir(dir);
  if (!existf(dir + "AREABASE.DBF")) {
    fehler(getres2(kBaseImport, 4));
    return;
  }
  if (!existf(dir + "NET-MAIL.DBF")) {
    fehler(getreps2(kBaseImport, 5, dir + "NET-MAIL.DBF"));
    return;
  }
  // Asks for more than 2.5 times the size of the DBT files, to hold the packet and the buffer: 100
  // MB of them need over 250 MB free. The current directory's disk is the one measured.
  if (static_cast<double>(diskfree(".")) <= 2.5 * static_cast<double>(filemasksize(dir + "*.DBT"))) {
    fehler(getres2(kBaseImport, 6));
    return;
  }
  const std::string pkt = ownpath + "1.PKT", fpuffer = ownpath + "FPUFFER";
  CommandValues values;
  if (runshell(values.form("$CONVERTER $BASE $PACKET $BOX",
                           {{"$CONVERTER", harbex}, {"$BASE", dir}, {"$PACKET", dospathnew(pkt)}, {"$BOX", deffidobox}}),
               300, 3) != 0) {
    fehler(getres2(kBaseImport, 7));
    return;
  }
  // Needed before fidotozconnect, which takes the board prefix from these settings.
  readboxpar(ntboxnetztyp(deffidobox), deffidobox);
  if (!fidotozconnect(pkt, fpuffer)) {
    fehler(getres2(kBaseImport, 7));
    return;
  }
  // The packet has served once the buffer exists, and removing it frees the space before the
  // import.
  std::remove(dospath(pkt).c_str());
  // The buffer is deleted only after a successful import, so after a failure the converted
  // messages are still there.
  if (puffereinlesen(fpuffer, deffidobox, true, false, false, 0)) std::remove(dospath(fpuffer).c_str());
}

}  // namespace dunrik
