// The frame of the Fido converter: the tool's switches, "TULVO.CFG", the
// tests of files and addresses, the wildcard driver for packets, the
// "BAD" directory and the two entries.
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

// The help page was asked for or the call lacks files or addresses.
class TulvoHelp : public TulvoException {
 public:
  TulvoHelp() : TulvoException("Aufruf unvollst\x84ndig: Dateien oder Adressen fehlen") {}
};

[[noreturn]] void helppage() { throw TulvoHelp(); }
[[noreturn]] void error(const std::string& txt) { throw TulvoException(txt); }

// An argument beginning with "/" is a switch in the DOS manner, unless it
// is plainly a path: a further "/" behind a directory that exists
// ("/tmp/in.pkt"), so that absolute names work on this system.
bool isabsolutepath(const std::string& arg)
{
  if (arg.size() < 2 || arg[0] != '/') return false;
  const size_t last = arg.rfind('/');
  if (last == 0) return false;
  struct stat st;
  return ::stat(arg.substr(0, last).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string helptext()
{
  return "TULVO -zf -hBrettebene [-p:PW] [-2d:Fake] <Infile> <OutPKT> <FromAdr> <ToAdr>\n"
         "TULVO -fz -hBrettebene [-d] [-via] <InPKT> <Outfile>\n"
         "\n"
         "      Brettebene  =  / oder /<Brettname>/\n"
         "      PW          =  optionales Paketpa\xE1wort\n"
         "      Fake        =  Fakenet (Pointnetz)\n"
         "      FromAdr     =  zone:net/node.point\n"
         "      ToAdr       =  zone:net/node[.point]\n"
         "      -d          =  leere Nachrichten l\x94schen\n"
         "      -via        =  Via-Zeilen *nicht* l\x94schen\n"
         "\n"
         "      InPKT kann Wildcards enthalten.\n";
}

bool readtulvocfg()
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
    std::string key = line.substr(0, eq + 1);
    lostring(key);
    if (key != "bretter=") continue;
    const std::string value = trim(line.substr(eq + 1));
    const int p = blankpos(value);
    if (p == 0) continue;
    bretths.push_back({value.substr(0, static_cast<size_t>(p - 1)), trim(value.substr(static_cast<size_t>(p)))});
  }
  f.close();
  ioresult();
  return true;
}

void getpar(const std::vector<std::string>& args)
{
  bool warned = false;
  auto warnung = [&warned](const std::string& s) {
    toolwrite("Warnung - " + s + "\x07\n");
    warned = true;
  };
  bool hgiven = false;
  for (const std::string& arg : args) {
    const std::string up = fnupper(arg);
    const bool isswitch = !arg.empty() && (arg[0] == '-' || arg[0] == '/') && !isabsolutepath(arg);
    if (isswitch) {
      const std::string sw = up.substr(1);
      if (sw == "ZF") {
        direction = 1;
      } else if (sw == "FZ") {
        direction = 2;
      } else if (sw.compare(0, 1, "H") == 0) {
        bretter = arg.substr(2);
        hgiven = true;
      } else if (sw.compare(0, 3, "2D:") == 0) {
        fakenet = static_cast<uint16_t>(ival(sw.substr(3)));
        adr3d = true;
      } else if (sw.compare(0, 2, "W:") == 0) {
        // accepted for compatibility; no effect
      } else if (sw.compare(0, 3, "PC:") == 0) {
        prodcode = static_cast<uint8_t>(hexval(sw.substr(3)) & 0xFF);
      } else if (sw == "NLI") {
        localintl = false;
      } else if (sw.compare(0, 2, "P:") == 0) {
        ppassword = up.substr(3);
      } else if (sw == "R") {
        dorequest = true;
      } else if (sw == "D") {
        delempty = true;
      } else if (sw == "VIA") {
        keepvia = true;
      } else if (sw == "?") {
        helppage();
      } else {
        warnung("ung\x81ltiger Schalter: " + arg);
      }
    } else if (infile.empty()) {
      infile = arg;
    } else if (outfile.empty()) {
      outfile = arg;
    } else if (fromadr.empty()) {
      fromadr = up;
    } else if (toadr.empty()) {
      toadr = up;
    } else {
      warnung("ung\x81ltiger Parameter: " + arg);
    }
  }
  if (warned) toolwrite("\n");
  bretths.clear();
  if (!hgiven || bretter.empty()) {
    bretter.clear();
    if (!readtulvocfg()) bretter = "/FIDO/";
  }
}

void testfiles()
{
  if (infile.empty() || outfile.empty() || (direction == 1 && (fromadr.empty() || toadr.empty()))) helppage();
  if (direction == 1 && !existf(infile)) error("Eingabedatei fehlt: " + infile);
  if (!validfilename(outfile)) error("Ung\x81ltige Ausgabedatei: " + outfile);
  baddir = ispath("BAD");
}

void testadr()
{
  splitfido(fromadr, _from);
  splitfido(toadr, _to);
  auto bad = [](const FidoAdr& a) { return a.zone == 0 || (a.net == 0 && a.node == 0); };
  if (bad(_from)) error("ung\x81ltige From-Adresse: " + fromadr);
  if (bad(_to)) error("ung\x81ltige To-Adresse: " + toadr);
}

void movetobad(const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  std::string target;
  int i = 0;
  for (; i <= 0xFFF; ++i) {
    target = "BAD\\" + name + "." + hex(i, 3);
    if (!existf(target)) break;
  }
  if (i > 0xFFF) {
    // Every name is taken: the last one gives way.
    if (commandline)
      toolwrite(getres2(10500, 1) + "\n");
    else
      trfehler(501, 10);
    if (std::remove(dospath(target).c_str()) != 0) {
      if (commandline)
        toolwrite(getreps2(10500, 2, target) + "\n");
      else
        trfehler1(502, target, 30);
    }
  }
  if (std::rename(dospath(fn).c_str(), dospath(target).c_str()) != 0) {
    if (commandline)
      toolwrite(getreps2(10500, 3, fn) + "\n");
    else
      trfehler1(503, fn, 30);
  } else {
    debuglog("zftools", fn + " moved to " + target, 2);
  }
}

int32_t fidoz(int x, int y)
{
  const bool wild = infile.find_first_of("*?") != std::string::npos;
  if (!commandline) {
    mwrt(x + 2, y + 2, getres2(30003, 11));
    mwrt(x + 2, y + 4, getres2(30003, 12));
    mwrt(x + 2, y + 5, getres2(30003, 14));
    mwrt(x + 2, y + 6, getres2(30003, 15));
    mwrt(x + 2, y + 7, getres2(30003, 16));
  }
  std::string dir, name, ext;
  fsplit(infile, dir, name, ext);
  int32_t total = 0;
  bool first = true;
  for (const DosSearchRec& r : dosfind(infile, faReadOnly | faHidden | faSysFile | faArchive)) {
    if (r.attr & faDirectory) continue;
    const std::string fn = dir + r.name;
    if (!commandline) mwrt(x + 15, y + 2, forms(fn, 50));
    total += fidozfile(fn, !wild || !first, x, y);
    first = false;
  }
  if (commandline) toolwrite(std::to_string(total) + " Nachrichten konvertiert\n");
  return total;
}

}  // namespace tulvo

int32_t dotulvo(int32_t dir, const std::string& ebene, const std::string& in, const std::string& out,
                const std::string& from, const std::string& to, int32_t fnet, const std::string& pwd,
                const std::string& altpc, bool li, bool via, bool isreq, bool del, int32_t x, int32_t y)
{
  using namespace tulvo;
  initvariables();
  if (dir == 1)
    debuglog("zftools", "converting ZC to fido", 3);
  else if (dir == 2)
    debuglog("zftools", "converting fido to ZC", 3);
  else
    debuglog("zftools", "dotulvo: wrong conversion direction specified", 1);
  direction = static_cast<uint8_t>(dir);
  bretter = ebene;
  infile = in;
  outfile = out;
  fromadr = from;
  toadr = to;
  adr3d = fnet != -1;
  fakenet = adr3d ? static_cast<uint16_t>(fnet) : 0;
  ppassword = pwd;
  if (!altpc.empty()) prodcode = static_cast<uint8_t>(hexval(altpc) & 0xFF);
  localintl = li;
  keepvia = via;
  dorequest = isreq;
  delempty = del;
  bretths.clear();
  if (bretter.empty() && !readtulvocfg()) bretter = "/FIDO/";
  testfiles();
  if (dir == 1) {
    testadr();
    tulvoproc();
  } else if (dir == 2) {
    fidoz(x, y);
  }
  debuglog("zftools", "conversion finished", 3);
  return _result;
}

int startcommandlinetulvo(const std::vector<std::string>& args)
{
  using namespace tulvo;
  toolwrite("Dunrik\nZConnect <-> Fido - Konvertierer\n\n");
  initvariables();
  commandline = true;
  try {
    getpar(args);
    testfiles();
    if (direction == 1) {
      testadr();
      tulvoproc();
    } else {
      fidoz(1, 1);
    }
  } catch (const TulvoHelp&) {
    toolwrite(helptext());
    return 1;
  } catch (const TulvoException& e) {
    toolwrite(std::string("Fehler: ") + e.what() + "\n");
    return 1;
  }
  return _result != 0 ? 1 : 0;
}

}  // namespace dunrik
