/*
 * Turns a command word and a file of boards into the mail that a server's board manager
 * understands. sendmaps drives it: mapstype reads the server's BOXEN row and picks the kind, a
 * branch for that kind rewrites the request file where needed and settles the subject, and the
 * mail then goes to the manager at that server. mapstype also leaves the manager's name in the
 * shared maps, from which the address is built, so the lookup has to come first. Forms that carry
 * a password load the server's parameters into the shared boxpar before using them.
 */
#include "services/boardmanager.h"

#include <fstream>
#include <utility>

#include "app/boxpar.h"
#include "app/startup.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boxnettype.h"
#include "msgbase/control.h"
#include "msgbase/schema.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "send/dosend.h"
#include "services/fileserver.h"
#include "services/servicesend.h"
#include "services/sysfile.h"
#include "ui/keyhelp.h"

namespace dunrik {

// Shared with the list dialog, which fills the mapsnt, mapsart and lcoltype that its lister
// callbacks read.
MapsState maps;

void resetmaps() { maps = MapsState(); }

namespace {

bool isaddordel(const std::string& bef) { return bef == "ADD" || bef == "DEL"; }

// The AreaFix form: every line behind the command word, or the command
// alone.
void areabef(const std::string& bef, const std::string& datei, std::string& betreff)
{
  // The lines are collected in full before the same file is written back.
  std::vector<std::string> out;
  if (isaddordel(bef)) {
    for (const std::string& l : readmapslines(datei)) out.push_back(bef + " " + l);
  } else {
    out.push_back(bef);
  }
  writemapslines(datei, out);
  betreff = "AREAFIX";
}

// MagicNET (maf), ProNET (promaf) and MausTausch (neither).
void mafnude(bool maf, bool promaf, const std::string& bef, const std::string& box, const std::string& datei,
             std::string& betreff)
{
  readboxpar(0, box);
  if (isaddordel(bef)) {
    std::vector<std::string> out;
    if (maf) out.push_back("%" + boxpar->passwort);
    const bool add = bef == "ADD";
    // A board X on ADD becomes "+X" for MagicNET, "X" for ProNET and "G+X" for MausTausch; on DEL
    // it becomes "-X", "-X" and "G-X".
    for (const std::string& l : readmapslines(datei)) {
      if (trim(l).empty()) continue;
      if (maf)
        out.push_back((add ? "+" : "-") + l);
      else if (promaf)
        out.push_back(add ? l : "-" + l);
      else
        out.push_back(std::string("G") + (add ? "+" : "-") + l);
    }
    writemapslines(datei, out);
    if (promaf) betreff = "Bretter";
  } else if (maf) {
    // Other commands replace the file's content; ProNET has no such form, so its file and subject
    // stay as they came in.
    writemapslines(datei, {"%" + boxpar->passwort, "%" + bef});
  } else if (!promaf) {
    writemapslines(datei, {bef});
  }
  if (maf) betreff = "BRETTER";
  if (!maf && !promaf) betreff = "<Maus-Command>";
}

}  // namespace

std::vector<std::string> readmapslines(const std::string& fn) { return filelines(dospath(fn)); }

bool writemapslines(const std::string& fn, const std::vector<std::string>& lines)
{
  return replacelines(fn, lines, 0600);
}

// An empty or unknown name gives a row with found false, which callers test before using the other
// fields.
MapsBox mapsboxrow(const std::string& box)
{
  MapsBox r;
  if (box.empty()) return r;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, fnupper(box));
    if (!dbfound()) return;
    r.found = true;
    r.boxname = dbreadstr(d, "boxname");
    r.dateiname = dbreadstr(d, "dateiname");
    r.nameomaps = dbreadstr(d, "nameomaps");
    r.domain = dbreadstr(d, "domain");
    r.netztyp = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  });
  return r;
}

// The net type decides first; the manager's name counts only when none of the type tests matched.
std::uint8_t mapstype(const std::string& box)
{
  const MapsBox b = mapsboxrow(box);
  if (!b.found) return mk_maps;
  maps.mapsname = b.nameomaps;
  const std::uint8_t nt = b.netztyp;
  if (ntmaf(nt)) return mk_maf;
  if (ntnude(nt)) return mk_nude;
  if (ntquickmaps(nt)) return mk_quickmaps;
  if (ntareamgr(nt)) return mk_areamgr;
  if (ntdirect(nt)) return mk_client;
  if (ntisuucp(nt)) {
    // UUCP servers share a net type test, so the robot comes from bmtyp: 3 gives mk_feeder, while
    // 0 or 5 ends at mk_manual.
    readboxpar(40, box);
    switch (boxpar->bmtyp) {
      case 1: return mk_changesys;
      case 2: return mk_gup;
      case 4: return mk_autosys;
      case 3: return mk_feeder;
      default: return mk_manual;
    }
  }
  if (ntispronet(nt)) return mk_pronet;
  if (ntisqwk(nt)) return mk_qwk;
  if (maps.mapsname == "AREAFIX") return mk_areafix;
  if (maps.mapsname == "SYSTEM") return mk_system;
  return mk_maps;
}

bool boxhasmaps(const std::string& box)
{
  if (ntnomaps(ntboxnetztyp(box))) {
    rfehler(801);
    return false;
  }
  return true;
}

bool sendmaps(const std::string& bef0, const std::string& box, const std::string& datei)
{
  const std::uint8_t kind = mapstype(box);
  std::string bef = bef0;
  // The command word is the subject unless the kind sets another one below.
  std::string betreff = bef;
  ChangesysPlan plan;
  bool changesysrun = false;
  switch (kind) {
    case mk_areafix: areabef(bef, datei, betreff); break;
    case mk_maf: mafnude(true, false, bef, box, datei, betreff); break;
    case mk_nude: mafnude(false, false, bef, box, datei, betreff); break;
    case mk_pronet: mafnude(false, true, bef, box, datei, betreff); break;
    case mk_areamgr:
      readboxpar(0, box);
      // With the password P, ADD, DEL and an empty command give the subject "P", and "-r" gives "P
      // -r".
      betreff = isaddordel(bef) || bef.empty() ? boxpar->areapw : boxpar->areapw + " " + bef;
      break;
    case mk_system:
      if (bef == "ADD") betreff = "BRETT +";
      if (bef == "DEL") betreff = "BRETT -";
      break;
    case mk_changesys:
      if (isaddordel(bef) || bef == "setsys") {
        plan = changesys(bef, box, datei);
        changesysrun = true;
        betreff = bef;
      }
      break;
    case mk_qwk:
      // Replaces the name mapstype took from the server's row, so the address below starts with
      // "DOVEK@".
      maps.mapsname = "DOVEK";
      betreff = "CONFIG";
      break;
    case mk_gup: guppie(1, bef, box, datei); break;
    case mk_autosys: guppie(2, bef, box, datei); break;
    case mk_feeder: guppie(3, bef, box, datei); break;
    default: break;
  }
  SendRequest a;
  a.pm = true;
  a.datei = datei;
  a.empfaenger = maps.mapsname + "@" + box + ntserverdomain(box);
  a.betreff = betreff;
  a.forcebox = box;
  a.sendmaps = true;
  if (kind == mk_pronet) a.forceabs = "SYSOP";  // the ProNet manager takes commands from the sysop
  const bool ok = servicesend(std::move(a));
  // The plan takes effect only once the request is queued; after a failed send changesysdone is
  // not called.
  if (ok && changesysrun) changesysdone(box, plan);
  return ok;
}

void wr_btext(std::ostream& t, bool del, bool news)
{
  t << "##  " << getres2(800, 1) << "\r\n";
  t << "##\r\n";
  t << "##  " << reps(getres2(800, del ? 5 : 4), getres2(800, news ? 3 : 2)) << "\r\n";
  t << "##\r\n";
  t << "##  " << getres2(800, 6) << "\r\n";
  t << "##     " << dw_dw << " " << verstr << "\r\n";
  t << "\r\n" << std::string(40, '-') << "\r\n\r\n";
  freeres();
}

}  // namespace dunrik
