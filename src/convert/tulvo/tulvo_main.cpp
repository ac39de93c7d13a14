// The frame of the Fido converter: the tool's switches, "TULVO.CFG", the
// tests of files and addresses, the wildcard driver for packets, the
// "BAD" directory, convert() and the tool's front end.
#include "convert/tulvo/tulvo_main.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "convert/tulvo/tulvo.h"
#include "platform/dosfile.h"
#include "platform/find.h"
#include "platform/path.h"

namespace dunrik {

namespace tulvo {

namespace {

[[noreturn]] void helppage() { throw TulvoHelp(); }
[[noreturn]] void error(const std::string& txt) { throw TulvoException(txt); }

// An argument beginning with "/" is a switch in the DOS manner, unless it
// is plainly a path: a further "/" behind a directory that exists
// ("/tmp/in.pkt"), so that absolute names work on this system.
bool isabsolutepath(const std::string& arg)
{
  // "/tmp/in.pkt" is a path because "/tmp" is a directory; "/ZF" has no second slash and stays a
  // switch.
  if (arg.size() < 2 || arg[0] != '/') return false;
  const size_t last = arg.rfind('/');
  if (last == 0) return false;
  struct stat st;
  return ::stat(arg.substr(0, last).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string helptext()
{
  // Lines 50 to 61 of the tool's page, the empty ones included.
  std::string text;
  for (int line = 50; line <= 61; ++line) text += getres2(3703, line) + "\n";
  return text;
}

// Collects the "bretter=" lines up to kMaxBrettH; the rest of the file is then left unread. False
// means that the file could not be opened, which callers answer with the default "/FIDO/". True
// may still come with an empty list.
bool readtulvocfg(std::vector<BrettH>& bretths)
{
  TextFile f("TULVO.CFG");
  if (!f.reset()) {
    ioresult();
    return false;
  }
  std::string line;
  while (bretths.size() < kMaxBrettH && f.readln(line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The key keeps its "=", so the comparison below covers the name and the sign together.
    std::string key = line.substr(0, eq + 1);
    lostring(key);
    if (key != "bretter=") continue;
    const std::string value = trim(line.substr(eq + 1));
    // The position counts from 1, and 0 means no blank. For "/FIDO/ 2:240/1" it is 7: the first
    // six characters form the first part and "2:240/1" the second. A value without a blank is
    // passed over.
    const int p = blankpos(value);
    if (p == 0) continue;
    bretths.push_back({value.substr(0, static_cast<size_t>(p - 1)), trim(value.substr(static_cast<size_t>(p)))});
  }
  f.close();
  ioresult();
  return true;
}

// Switches may stand anywhere among the arguments. The others fill input, output, sender address
// and receiver address in that order, and a fifth one draws a warning. Unknown switches are also
// just warned about, so the run goes on.
void getpar(const std::vector<std::string>& args, TulvoOptions& o)
{
  bool warned = false;
  auto warnung = [&warned](const std::string& s) {
    toolwrite(getreps2(3703, 6, s) + "\x07\n");
    warned = true;
  };
  bool hgiven = false;
  for (const std::string& arg : args) {
    const std::string up = fnupper(arg);
    const bool isswitch = !arg.empty() && (arg[0] == '-' || arg[0] == '/') && !isabsolutepath(arg);
    if (isswitch) {
      const std::string sw = up.substr(1);
      if (sw == "ZF") {
        o.direction = 1;
      } else if (sw == "FZ") {
        o.direction = 2;
      } else if (sw.compare(0, 1, "H") == 0) {
        // Taken from arg and not from up, so the board level keeps its case; the 2 skips the sign
        // and the "H".
        o.bretter = arg.substr(2);
        hgiven = true;
      } else if (sw.compare(0, 3, "2D:") == 0) {
        // "-2D:5000" sets the net number 5000 and switches adr3d on with it.
        o.fakenet = static_cast<uint16_t>(ival(sw.substr(3)));
        o.adr3d = true;
      } else if (sw.compare(0, 2, "W:") == 0) {
        // accepted for compatibility; no effect
      } else if (sw.compare(0, 3, "PC:") == 0) {
        o.prodcode = static_cast<uint8_t>(hexval(sw.substr(3)) & 0xFF);
      } else if (sw == "NLI") {
        o.localintl = false;
      } else if (sw.compare(0, 2, "P:") == 0) {
        // Taken from up, so the password is used in its fnupper form; the 3 skips the sign and
        // "P:".
        o.ppassword = up.substr(3);
      } else if (sw == "R") {
        o.dorequest = true;
      } else if (sw == "D") {
        o.delempty = true;
      } else if (sw == "VIA") {
        o.keepvia = true;
      } else if (sw == "?") {
        helppage();
      } else {
        warnung(getreps2(3703, 7, arg));
      }
    } else if (o.infile.empty()) {
      o.infile = arg;
    } else if (o.outfile.empty()) {
      o.outfile = arg;
    } else if (o.fromadr.empty()) {
      o.fromadr = up;
    } else if (o.toadr.empty()) {
      o.toadr = up;
    } else {
      warnung(getreps2(3703, 8, arg));
    }
  }
  if (warned) toolwrite("\n");
  o.bretths.clear();
  // A bare "-H" counts as not given. The default applies when "TULVO.CFG" cannot be opened.
  if (!hgiven || o.bretter.empty()) {
    o.bretter.clear();
    if (!readtulvocfg(o.bretths)) o.bretter = "/FIDO/";
  }
}

void testfiles(TulvoRun& r)
{
  // The addresses are required only for direction 1; packets bring their own.
  if (r.infile.empty() || r.outfile.empty() || (r.direction == 1 && (r.fromadr.empty() || r.toadr.empty())))
    helppage();
  // For direction 2 the input may be a wildcard, which names no single file, so its existence is
  // not tested here.
  if (r.direction == 1 && !existf(r.infile)) error(getreps2(3703, 3, r.infile));
  if (!validfilename(r.outfile)) error(getreps2(3703, 4, r.outfile));
  r.baddir = ispath("BAD");
}

void testadr(TulvoRun& r)
{
  splitfido(r.fromadr, r._from);
  splitfido(r.toadr, r._to);
  // splitfido leaves zero in whatever it cannot find, so "240/1" fails for its missing zone.
  // "2:0/5" passes, "2:0/0" does not.
  auto bad = [](const FidoAdr& a) { return a.zone == 0 || (a.net == 0 && a.node == 0); };
  if (bad(r._from)) error(getreps2(3703, 9, r.fromadr));
  if (bad(r._to)) error(getreps2(3703, 10, r.toadr));
}

// Moves a file into "BAD" under its own name with a three-digit hex number as extension. Failures
// are reported and not thrown, so the caller carries on with the file still in place.
void movetobad(const TulvoRun& r, const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  std::string target;
  int i = 0;
  // Tries "000" to "FFF", 4096 names, and stops at the first free one. When the loop runs out,
  // target still holds the "FFF" name, which is the one removed below.
  for (; i <= 0xFFF; ++i) {
    target = "BAD\\" + name + "." + hex(i, 3);
    if (!existf(target)) break;
  }
  if (i > 0xFFF) {
    // Every name is taken: the last one gives way.
    if (r.commandline)
      toolwrite(getres2(10500, 1) + "\n");
    else
      trfehler(501, 10);
    if (std::remove(dospath(target).c_str()) != 0) {
      if (r.commandline)
        toolwrite(getreps2(10500, 2, target) + "\n");
      else
        trfehler1(502, target, 30);
    }
  }
  if (std::rename(dospath(fn).c_str(), dospath(target).c_str()) != 0) {
    if (r.commandline)
      toolwrite(getreps2(10500, 3, fn) + "\n");
    else
      trfehler1(503, fn, 30);
  } else {
    debuglog("zftools", fn + " moved to " + target, 2);
  }
}

// Converts each file that matches infile and returns the sum of the counts from fidozfile. No
// match gives 0 and is not an error.
int32_t fidoz(TulvoRun& r)
{
  const bool wild = r.infile.find_first_of("*?") != std::string::npos;
  if (!r.commandline) {
    r.mwrt(r.x + 2, r.y + 2, getres2(30003, 11));
    r.mwrt(r.x + 2, r.y + 4, getres2(30003, 12));
    r.mwrt(r.x + 2, r.y + 5, getres2(30003, 14));
    r.mwrt(r.x + 2, r.y + 6, getres2(30003, 15));
    r.mwrt(r.x + 2, r.y + 7, getres2(30003, 16));
  }
  std::string dir, name, ext;
  fsplit(r.infile, dir, name, ext);
  int32_t total = 0;
  bool first = true;
  for (const DosSearchRec& rec : dosfind(r.infile, faReadOnly | faHidden | faSysFile | faArchive)) {
    if (rec.attr & faDirectory) continue;
    // The search yields bare names, so the directory of the pattern is put back in front.
    const std::string fn = dir + rec.name;
    if (!r.commandline) r.mwrt(r.x + 15, r.y + 2, forms(fn, 50));
    // The last argument is false just for the first match of a wildcard; a file named outright
    // gets true.
    total += fidozfile(r, fn, !wild || !first);
    first = false;
  }
  if (r.commandline) toolwrite(getreps2(3703, 5, std::to_string(total)) + "\n");
  return total;
}

}  // namespace tulvo

TulvoResult convert(const TulvoOptions& options)
{
  using namespace tulvo;
  TulvoRun r(options);
  const int32_t dir = r.direction;
  if (!r.commandline) {
    if (dir == 1)
      debuglog("zftools", "converting ZC to fido", 3);
    else if (dir == 2)
      debuglog("zftools", "converting fido to ZC", 3);
    else
      debuglog("zftools", "dotulvo: wrong conversion direction specified", 1);
  }
  TulvoResult result;
  try {
    // Covers callers that fill the options themselves without getpar. It stands before the
    // conversion because tulvoproc compares boards with bretter.
    if (r.bretter.empty() && r.bretths.empty() && !readtulvocfg(r.bretths)) r.bretter = "/FIDO/";
    testfiles(r);
    if (dir == 1) {
      testadr(r);
      result.messages = tulvoproc(r);
    } else if (dir == 2) {
      result.messages = fidoz(r);
    }
  } catch (const ConvertError&) {
    // Passed on unchanged, so that the front end still gets the error's own code(); other standard
    // exceptions keep just their text.
    throw;
  } catch (const std::exception& e) {
    throw TulvoException(e.what());
  }
  if (!r.commandline) debuglog("zftools", "conversion finished", 3);
  // Damage is no exception: tulvoproc sets _result after the packet has its final name, so the
  // messages before the fault are kept and counted.
  result.damaged = r._result != 0;
  return result;
}

int startcommandlinetulvo(const std::vector<std::string>& args)
{
  toolwrite("Dunrik\n" + getres2(3703, 0) + "\n\n");
  TulvoOptions options;
  // Set before anything runs, as it sends messages to toolwrite instead of to windows and error
  // boxes.
  options.commandline = true;
  try {
    tulvo::getpar(args, options);
    // The tool converts packets unless told otherwise.
    if (options.direction != 1) options.direction = 2;
    return convert(options).damaged ? 1 : 0;
  } catch (const TulvoHelp&) {
    toolwrite(tulvo::helptext());
    return 1;
  } catch (const ConvertError& e) {
    toolwrite(getreps2(3703, 11, e.what()) + "\n");
    return e.code();
  }
}

}  // namespace dunrik
