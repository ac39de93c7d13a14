// Helpers of the browser's commands around extracting and answering: file
// names from subjects, the received file of an attachment, the jump to the
// private mail, the special menu, the reply-address choice and the
// recipients of a crossposting; and the installation of the reader.
#include <fstream>

#include "app/boxes.h"
#include "app/files.h"
#include "app/hotkeys.h"
#include "app/listfile.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/arcviewer.h"
#include "browser/mimeparts.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/reader.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/extract.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/keys.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

// Characters a subject-derived file name may hold: no path separators,
// so the name stays inside its directory.
bool fnchar(unsigned char c)
{
  // Lower case is not accepted, so the caller has to upper-case the subject first. A dot or a
  // blank ends the name too: of "TEST.TXT" only "TEST" is left.
  return c == '!' || c == '#' || c == '$' || c == '-' || (c >= '0' && c <= '9') || c == '@' ||
         (c >= 'A' && c <= 'Z') || c == '_' || c == 142 || c == 153 || c == 154;
}

}  // namespace

// The entry smenu() starts on next time. It outlives the call, so the menu reopens where the user
// left it.
int32_t sm_pos = 1;

namespace {
constexpr uint16_t kNoMessageForProgram = 401;
}  // namespace

// Expects mbase to stand on the message already; _getfilename() sees to that. nn counts from 1,
// and an nr or nn outside the key table throws through at().
std::string __getfilename(int nr, int nn)
{
  const FKeyEntry& key = fkeys.at(static_cast<std::size_t>(nr)).at(static_cast<std::size_t>(nn - 1));
  std::string fn;
  if (key.bname) {
    // Only the leading run of permitted characters is used, at most 8 of them: "Hello world" gives
    // "HELLO". A subject starting with any other character gives an empty name, replaced by
    // MSG.TMP below.
    const std::string b = upper437(dbreadnstr(mbase, mb_betreff));
    std::size_t n = 0;
    while (n < b.size() && fnchar(static_cast<unsigned char>(b[n]))) ++n;
    fn = b.substr(0, std::min<std::size_t>(n, 8));
  }
  // The path from temps() serves only for its directory; the message is extracted there under its
  // own name.
  const std::string t = temps(dbreadintn(mbase, mb_msgsize) + 5000);
  std::string dir, name, ext;
  fsplit(t, dir, name, ext);
  _era(t);
  fn = dir + (fn.empty() ? "MSG.TMP" : fn);
  // A dot inside the directory part must not count as the extension's dot. With dir "C:\A.B\" (7
  // characters) the last dot is at 4, below 7, so "HELLO" still becomes "HELLO.".
  if (fn.find('.') == std::string::npos || fn.rfind('.') < dir.size()) fn += '.';
  extract_msg(key.ntyp, ntismagicnet(key.ntyp) ? "QBRETT.DWS" : "", fn, false, xdPrivate);
  return fn;
}

std::string _getfilename(int nr, int nn)
{
  // An empty result tells the caller that the error box has been shown and there is no file to
  // work with.
  if (bs.isempty || aktdispmode < kViewMessages || aktdispmode > 19) {
    boxes::rfehler(kNoMessageForProgram);
    return "";
  }
  dbgo(bs.dispdat, bs.disprec[bs._p]);
  return __getfilename(nr, nn);
}

std::string readmsg_getfilename()
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  // The subject names the received file; only its last part counts, so
  // that no name reaches outside the file directory.
  std::string name = hd.betreff;
  const std::size_t sep = name.find_last_of("/\\:");
  if (sep != std::string::npos) name = name.substr(sep + 1);
  name = trim(name);
  // Tested after cutting and trimming, so " .. " is caught as well, and a subject ending in a
  // separator, which leaves nothing, gives no name instead of the bare directory.
  if (name.empty() || name == "." || name == "..") return "";
  return filepath + name;
}

// Puts bbase on the first board, in the order of index 1, whose name begins with "1". On false the
// position of bbase has changed all the same.
bool go_pm()
{
  dbsetindex(bbase, 1);
  dbseek(bbase, 1, "1");
  if (dbbof(bbase) || dbeof(bbase)) return false;
  while (!dbbof(bbase) && dbreadnstr(bbase, bb_brettname).substr(0, 1) == "1") dbskip(bbase, -1);
  // The walk back ends one record before the first match, hence the step forward; if it ran off
  // the beginning, the top record is the one wanted. The test in the return covers a seek that
  // landed on some other board.
  if (dbbof(bbase))
    dbgotop(bbase);
  else
    dbskip(bbase, 1);
  return !dbeof(bbase) && dbreadnstr(bbase, bb_brettname).substr(0, 1) == "1";
}

// t is replaced only when an entry is chosen; after a break-off it keeps the key it came in with.
void smenu(taste& t)
{
  const int32_t x = bs.mauskey ? 60 : 31;
  // Without the mouse flag the menu is centred by screen height: 25 lines give row 9, 50 lines
  // give 12 + 9 = 21.
  const int32_t y = bs.mauskey ? 4 : (screenlines - 25) / 2 + 9;
  const int8_t dm = static_cast<int8_t>(aktdispmode);
  std::string entries = getres2(23, 2);
  // These entries are appended at the end, so leaving them out does not shift the numbers of the
  // others in keys.
  if (dm != kViewMarked && dm != kViewReplyTree) entries += getres2(23, 3);
  const int32_t n = minisel(x, y, "", entries, sm_pos);
  // A negative n still carries the position: -5 chooses nothing, but the menu opens on entry 5
  // next time.
  if (n != 0) sm_pos = n < 0 ? -n : n;
  // The order must match the menu text in the resources, entry n taking keys[n - 1]. The last two
  // keys begin with a zero byte, which is why their length is given.
  static const taste keys[12] = {taste(1, k2_cu), taste(1, k2_cr), taste(1, k2_ch), taste(1, k2_cd),
                                 taste(1, k2_r),  taste(" "),      taste(1, k2_v),  taste(1, k2_cf),
                                 taste(1, k2_ci), taste(1, k2_cq), taste("\0\x16", 2), taste("\0\x30", 2)};
  if (n >= 1 && n <= 12) t = keys[n - 1];
}

// Gives the address to answer, or an empty string when the choice is broken off. realname is
// written only where the sender is taken without asking.
std::string getwabreplyempfaenger(std::string& realname)
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (!hd.replyto.empty() && !(rtamode & 2)) return hd.replyto;
  const std::size_t at = hd.wab.find('@');
  const bool wabok = (at == std::string::npos ? hd.wab : hd.wab.substr(at)).find('.') != std::string::npos;
  const bool oemempty = hd.oem.empty();
  if (hds == 1 || (hd.wab.empty() && oemempty && !hd.replyto.empty()) ||
      (hd.wab.empty() && !oemempty && hd.oem[0] == hd.vertreter && !hd.replyto.empty()) ||
      (!wabok && oemempty && hd.replyto.empty())) {
    realname = hd.realname;
    return dbreadnstr(mbase, mb_absender);
  }
  std::vector<std::pair<std::string, int>> adr;
  auto appadr = [&adr](const std::string& a, int nr) {
    if (adr.size() < 10) adr.emplace_back(a, nr);
  };
  // The number with each address picks its label from resource 476. The choice is mapped back by
  // list position, so the full address is returned although the menu shows only 50 characters.
  if (!hd.replyto.empty()) appadr(hd.replyto, 7);
  appadr(hd.absender, hd.wab.empty() ? 5 : 1);
  if (wabok) appadr(hd.wab, 2);
  if (!oemempty) appadr(hd.oem[0], 3);
  std::string menu;
  for (const auto& [a, nr] : adr) menu += (menu.empty() ? "" : ",") + getres2(476, nr) + " " + a.substr(0, 50);
  const int32_t n = minisel(0, 0, getres2(476, 4), menu, 1);
  return n >= 1 && n <= static_cast<int32_t>(adr.size()) ? adr[static_cast<std::size_t>(n - 1)].first : "";
}

void readxpostempfaenger(bool pm, std::string& empf, std::vector<std::string>& more, bool& brk)
{
  brk = false;
  more.clear();
  std::size_t n = 0;
  // One refused board clears this for the rest of the loop: later records are still checked and
  // reported, but no longer collected. What was collected before stays.
  bool ok = true;
  const std::size_t limit = pm ? 126 : 15;
  for (const int32_t rec : bmarked) {
    std::string entry;
    if (pm) {
      dbgo(ubase, rec);
      entry = dbreadnstr(ubase, ub_username);
    } else {
      dbgo(bbase, rec);
      const std::string name = dbreadnstr(bbase, bb_brettname);
      if (name.substr(0, 1) != "A" || dbreadnstr(bbase, bb_pollbox).empty() ||
          boardflag(bbase, BoardFlag::locked)) {
        rfehler1(482, name.substr(1, 40));
        ok = false;
      } else {
        // The leading "A" is dropped here and put back only on empf at the end; the names in more
        // stay without it.
        entry = name.substr(1);
      }
    }
    if (!ok || n >= limit) continue;
    if (!entry.empty() && entry[0] == '\x04') {
      // A distribution list: the members of its section.
      const std::size_t atv = entry.find('@');
      // The section keeps its brackets, as it is compared with whole header lines: in
      // "\x04[CLUB]@X" the @ is at 7, so 6 characters from position 1 give "[CLUB]".
      const std::string section = fnupper(entry.substr(1, atv == std::string::npos ? std::string::npos : atv - 1));
      std::ifstream f(dospath(ownpath + "VERTEIL.DAT"));
      std::string line;
      bool in = false;
      while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string tl = trim(line);
        const bool head = tl.size() >= 2 && tl.front() == '[' && tl.back() == ']';
        if (head) {
          // The next header ends the section, so a second section of the same name is not read.
          if (in) break;
          in = fnupper(tl) == section;
          continue;
        }
        if (in && !tl.empty()) {
          more.push_back(line);
          ++n;
        }
      }
    } else {
      more.push_back(entry);
      ++n;
    }
  }
  // With nothing collected empf is left as it was, and brk is the only sign.
  if (more.empty()) {
    brk = true;
    return;
  }
  empf = (pm ? "" : "A") + more.front();
  more.erase(more.begin());
}

void installreader()
{
  installmimeparts();
  installarcviewer();
  // Relies on go_pm() leaving bbase on the board found, whose record becomes the first line.
  // Without such a board the command hands the view the key keycpgu instead.
  installbrowsercommand("gopm", [](View& v, const CmdArgs&) {
    if (go_pm()) {
      bs.disprec[1] = dbrecno(bbase);
      v.setp(1);
      aufbau = true;
    } else {
      v.settaste(keycpgu);
      v.level().lastt.clear();
    }
  });
  installbrowsercommand("spezialmenue", [](View& v, const CmdArgs&) {
    if (bs.empty) {
      rfehler(418);
      return;
    }
    taste t = v.t();
    smenu(t);
    v.settaste(t);
    // c has to follow the key just set. When the menu was broken off, t is still the old key and
    // both are set to it again.
    v.level().c = t.empty() ? '\0' : asciiupper(t[0]);
  });
}

}  // namespace dunrik
