/*
 * Runs the board list dialog and turns the chosen lines into a request, local boards or changed
 * list files. mapsbrettliste finds the server, picks its list file and shows it in a lister whose
 * mark and colour callbacks read the shared maps fields, so these are set before the list is
 * shown. The confirmed lines then take one of three ways: bretteranlegen creates local boards
 * through newboardline, handlenntp rewrites the .RC and .BL files, and writerequest puts the lines
 * formed by writeform into a temporary file for sendmaps.
 */
#include "services/boardselect.h"

#include <algorithm>
#include <fstream>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/boards.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "services/boardmanager.h"
#include "services/serviceshooks.h"
#include "ui/buttons.h"
#include "ui/keyhelp.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

bool startswith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Columns a..b (1-based, inclusive) of s.
std::string cols(const std::string& s, std::size_t a, std::size_t b)
{
  // substr throws when its start lies beyond the end, so a short line is caught here; a line that
  // ends between a and b gives what it has.
  if (s.size() < a) return "";
  return s.substr(a - 1, b - a + 1);
}

// Without a blank, find gives npos and the whole string comes back.
std::string firstword(const std::string& s) { return s.substr(0, s.find(' ')); }

}  // namespace

MapsListKind mapslistkind(std::uint8_t nt, std::uint8_t bmtyp)
{
  MapsListKind k;
  static_cast<NtDialect&>(k) = ntdialect(nt);
  // bmtyp counts only for UUCP types; mapsbrettliste passes 0 for the others.
  k.changesys = k.uucp && bmtyp == 1;
  k.postmaster = k.uucp && bmtyp == 5;
  return k;
}

// Peels the line from the outside in. "* +TAG....Text" first loses the single-character mark and
// its blank, then the plus, and is cut at the four dots, which leaves "TAG".
std::string fidobrett(const std::string& line)
{
  std::string s = trim(line);
  if (s.find(' ') == 1) s = trim(s.substr(2));
  // The tag ends at a blank or a tab, whichever comes first (a tab may
  // stand before a description that has blanks).
  std::size_t p = s.find_first_of(" \t");
  if (p != std::string::npos) s.resize(p);
  if (startswith(s, "+")) s.erase(0, 1);
  if (startswith(s, "*")) s.erase(0, 1);
  p = s.find("....");
  if (p != std::string::npos) s.resize(p);
  return s;
}

// The first matching kind decides, and each takes the name or code from its own columns. Only the
// general form at the end can give nullopt, for a text of fewer than two characters.
std::optional<std::string> writeform(const std::string& s, const MapsListKind& k, int art, bool areaplus)
{
  if (k.maf) {
    // A code that begins in column 41 is four characters wide; with a blank there, it is what
    // stands in columns 42 to 46.
    if (s.size() > 40 && s[40] != ' ') return cols(s, 41, 44);
    return trim(cols(s, 41, 46));
  }
  if (k.promaf) return cols(s, 1, 4);
  if (k.maus) {
    std::string t;
    if (s.size() > 2) {
      // The search starts at index 12, so blanks inside the first ten characters of the name field
      // do not end it.
      const std::size_t b = s.find(' ', 12);
      t = s.substr(2, b == std::string::npos ? std::string::npos : b - 2);
    }
    t = trim(t);
    if (startswith(t, "?")) t.erase(0, 1);
    // An eleventh character behind a blank is not part of the name: "GRUPPE", four blanks and "x"
    // give "GRUPPE".
    if (t.size() == 11 && t[9] == ' ') t = trim(t.substr(0, 10));
    return t;
  }
  // Subscribing writes "+TAG" or, without areaplus, "TAG"; unsubscribing writes "-TAG"; the other
  // actions write the bare tag.
  if (k.fido) return std::string(art == 0 && areaplus ? "+" : art == 1 ? "-" : "") + fidobrett(s);
  if (k.qwk) return std::string(art == 0 ? "ADD " : "DROP ") + cols(s, 1, 3);
  std::string t = trim(s);
  if (t.size() < 2) return std::nullopt;
  const std::size_t p = t.find_first_of(" \t");
  if (p != std::string::npos) {
    if (k.uucp) {
      t.resize(p);
    } else {
      // A first word of up to three characters is skipped and the next one taken: "12 /A/B Text"
      // gives "/A/B".
      if (p < 4) t = t.substr(p + 1, 80);
      // Without a further blank find_first_of gives npos, the largest value, and min keeps the
      // full length.
      t.resize(std::min(t.size(), t.find_first_of(" \t")));
    }
  }
  // These managers expect a leading slash, so "A/B" goes out as "/A/B"; Quick, GS and UUCP names
  // stay as they are.
  if (!t.empty() && !k.quick && !k.gs && !k.uucp && t[0] != '/') t.insert(0, "/");
  return t;
}

// The counterpart of writeform: it takes the columns with the board's name where writeform takes
// the code, so both must agree on the layout of a list kind.
std::string newboardline(const std::string& s, const MapsListKind& k, const std::string& magic)
{
  if (trim(s).size() < 2) return "";
  if (k.maf) return trim(cols(s, 1, 40));
  if (k.promaf) return trim(s.size() > 31 ? s.substr(31) : "");
  if (k.maus) {
    std::string t = trim(s.size() > 2 ? s.substr(2) : "");
    if (startswith(t, "?")) t.erase(0, 1);
    return magic + t;
  }
  if (k.fido) return magic + fidobrett(s);
  if (k.qwk) return magic + trim(cols(s, 4, 53));
  std::string t = s;
  if (k.quick) {
    // Both slashes are swapped in one pass, so a changed character is not changed back: "A/B"
    // becomes "A\B".
    for (char& c : t)
      c = c == '/' ? '\\' : c == '\\' ? '/' : c;
  } else if (k.uucp) {
    // The group's name only: a description keeps its dots.
    const std::size_t end = t.find_first_of(" \t");
    // "de.comp.x Version 1.0" becomes "de/comp/x Version 1.0".
    std::replace(t.begin(), end == std::string::npos ? t.end() : t.begin() + static_cast<std::ptrdiff_t>(end), '.',
                 '/');
  }
  return t;
}

// Decides whether a line may be marked. With block set it refuses silently, so marking a range
// does not beep or raise an error for every unsuitable line.
bool brettmark(const std::string& s, bool block)
{
  auto refuse = [&] {
    if (!block) errsound();
    return false;
  };
  if (trim(s).empty()) return refuse();
  if (ntispronet(maps.mapsnt) && ((s.size() >= 8 && s[7] == '-') || startswith(s, "-") || startswith(s, ";") ||
                           startswith(s, "CODE")))
    return refuse();
  if (ntiszconnect(maps.mapsnt)) {
    // Subscribing refuses lines with "-" and unsubscribing those with "!"; mapsbrettliste repeats
    // both tests for a single line.
    if (maps.mapsart == 0 && startswith(s, "-")) {
      if (!block) rfehler(826);
      return false;
    }
    if (maps.mapsart == 1 && startswith(s, "!")) {
      if (!block) rfehler(827);
      return false;
    }
  }
  return true;
}

// The layout to test comes from maps.lcoltype; types without a case, such as 0 and 5, highlight
// nothing.
std::uint8_t mapslistcolor(const std::string& s, std::int32_t)
{
  bool high = false;
  switch (maps.lcoltype) {
    case 1: high = s.size() > 2 && (s[0] == 'J' || s[0] == '!' || s[0] == '+'); break;
    case 2:
    case 4: high = s.size() > 2 && s[0] == '+'; break;
    case 3: high = !startswith(s, ";") && s.size() >= 8 && s[7] == 'X'; break;
    default: break;
  }
  return high ? col.colmapsbest : 0;
}

void nntpsubscribe(std::vector<std::string>& rc, std::vector<std::string>& list, const std::vector<int>& marked,
                   int count, bool hdronly, std::vector<std::string>& refused)
{
  // A group marked twice is subscribed once: the second time its new line is already in rc, and it
  // lands in refused.
  for (const int i : marked) {
    const std::string name = firstword(list[static_cast<std::size_t>(i)]);
    // A group counts as subscribed when its own name heads an .RC line;
    // a longer group that merely begins with it is another group.
    const bool have = std::any_of(rc.begin(), rc.end(), [&](const std::string& l) { return firstword(l) == name; });
    if (have) {
      refused.push_back(name);
      continue;
    }
    // With count 10 and hdronly, "de.test" gives "de.test -10 HdrOnly".
    rc.push_back(name + " -" + std::to_string(count) + (hdronly ? " HdrOnly" : ""));
    list[static_cast<std::size_t>(i)] = trim(list[static_cast<std::size_t>(i)]) + " *";
  }
  std::sort(rc.begin(), rc.end());
}

void nntpunsubscribe(std::vector<std::string>& rc, std::vector<std::string>& bl, const std::vector<int>& marked)
{
  // The lines are noted first and erased afterwards, because erasing inside the first loop would
  // shift the indexes in marked.
  std::vector<std::string> gone;
  for (const int i : marked) {
    const std::string name = firstword(rc[static_cast<std::size_t>(i)]);
    gone.push_back(rc[static_cast<std::size_t>(i)]);
    // The group's .BL line loses its mark (a description stays).
    auto it = std::find_if(bl.begin(), bl.end(), [&](const std::string& l) { return firstword(l) == name; });
    if (it != bl.end() && it->ends_with(" *")) *it = trimright(it->substr(0, it->size() - 2));
  }
  for (const std::string& g : gone) {
    auto it = std::find(rc.begin(), rc.end(), g);
    if (it != rc.end()) rc.erase(it);
  }
  std::sort(bl.begin(), bl.end());
}

namespace {

// What one run of the dialog hands to its helpers; base is the stem from which the names of the
// server's list files are built.
struct ListRun {
  std::string box, base;
  std::uint8_t nt = 0;
  MapsListKind k;
  int art = 0;
};

// The copy keeps the lister's order, so the indexes from markedlines fit it.
std::vector<std::string> listerlines(const TLister& list)
{
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < list.flines.count(); ++i) out.emplace_back(list.flines[i]);
  return out;
}

// The marked lines, or the one under the bar when none is marked.
std::vector<int> markedlines(const TLister& list)
{
  std::vector<int> out;
  for (std::int32_t i = 0; i < list.flines.count(); ++i)
    if (list.getmarked(i)) out.push_back(i);
  // A negative fselline means there is no line under the bar, and the result stays empty.
  if (out.empty() && list.fselline >= 0) out.push_back(list.fselline);
  return out;
}

void bretteranlegen(const ListRun& r, const TLister& list)
{
  std::int32_t x = 0, y = 0;
  msgbox(30, 5, "", x, y);
  wrt(x + 3, y + 2, getres2(807, 10));
  std::int32_t n = 0;
  const std::vector<std::string> lines = listerlines(list);
  for (const int i : markedlines(list)) {
    const std::string line = newboardline(lines[static_cast<std::size_t>(i)], r.k, boxpar->magicbrett);
    // newboardline gives "" for lines that name no board.
    if (trim(line).size() < 2) continue;
    makebrett(line, n, r.box, r.nt, true);
    wrt(x + 22, y + 2, strsn(n, 5));
  }
  closebox();
  // One flush after the loop covers all boards created in it.
  dbflush(bbase);
  aufbau = true;
}

void handlenntp(const ListRun& r, const TLister& list)
{
  bool hdronly = false;
  std::int32_t count = 10;
  // Only subscribing needs the count and the header switch. A cancel leaves before either file is
  // touched.
  if (r.art == 0) {
    std::int32_t x = 0, y = 0;
    bool brk = false;
    // The number field with its pick arrow stays inside the frame behind
    // a longer label (German).
    const std::string label = getres2(810, 85);
    dialog(std::max(30, static_cast<std::int32_t>(label.size()) + 12), 5, getres2(810, 83), x, y);
    maddbool(3, 2, getres2(810, 84), hdronly);
    maddint(3, 4, label, count, 6, 6, 0, 30000);
    mappsel(false, getres2(810, 86));
    readmask(brk);
    enddialog();
    if (brk) return;
  }
  moment();
  // The lister already holds one of the two files, so only its partner is loaded: .RC beside a
  // shown .BL when subscribing, .BL beside a shown .RC when unsubscribing.
  const std::string rcfile = ownpath + fileuppercase(r.base + (r.art == 0 ? ".RC" : ".BL"));
  std::vector<std::string> loaded;
  // A missing file counts as empty, so the first subscription creates the .RC.
  if (existf(dospath(rcfile))) {
    loaded = readmapslines(rcfile);
    debuglog("dw8", "Using RC file:" + rcfile + "with filesize" + std::to_string(_filesize(dospath(rcfile))), 4);
  }
  std::vector<std::string> lines = listerlines(list);
  const std::vector<int> marked = markedlines(list);
  std::vector<std::string> refused;
  if (r.art == 0)
    nntpsubscribe(loaded, lines, marked, count, hdronly, refused);
  else
    nntpunsubscribe(lines, loaded, marked);
  writemapslines(rcfile, loaded);
  writemapslines(ownpath + fileuppercase(r.base + (r.art == 0 ? ".BL" : ".RC")), lines);
  closebox();
  // Reported only after both files are written, so refused groups do not hold up the others.
  for (const std::string& g : refused) rfehler1(831, g);
}

// The request for the marked lines into a new temporary file; "" when
// none could be made.
std::string writerequest(const ListRun& r, TLister& list)
{
  const std::string fn = temps(10000);
  if (fn.empty()) return fn;
  std::ofstream t(dospath(fn), std::ios::binary | std::ios::trunc);
  // These two kinds get the explanatory block in front; for UUCP it uses the news wording.
  if (r.k.quick || r.k.postmaster) wr_btext(t, r.art != 0, r.k.uucp);
  // The rescan command stands in the body only when areabetreff is off; otherwise mapsbrettliste
  // passes "-r" to sendmaps for it.
  if (r.k.fido && r.art == 4 && !boxpar->areabetreff) t << "%Rescan\r\n";
  const std::vector<std::string> lines = listerlines(list);
  for (const int i : markedlines(list)) {
    const auto line = writeform(lines[static_cast<std::size_t>(i)], r.k, r.art, boxpar->areaplus);
    if (line) t << *line << "\r\n";
  }
  if (r.k.fido) t << "---\r\n";
  // The stream closes on return, so the file is complete before sendmaps reads it.
  return fn;
}

}  // namespace

void mapsbrettliste(int art)
{
  ListRun r;
  r.art = art;
  // A server preselected in maps.mapsbox skips the picker.
  r.box = !maps.mapsbox.empty() ? maps.mapsbox : servicespicker->unisel(1, defaultbox);
  if (r.box.empty() || !boxhasmaps(r.box)) return;
  const MapsBox row = mapsboxrow(r.box);
  if (!row.found) {
    rfehler(806);
    return;
  }
  // From here on the name is spelled as in the server's row.
  r.box = row.boxname;
  r.base = row.dateiname;
  r.nt = row.netztyp;
  maps.mapsname = row.nameomaps;
  std::uint8_t bmtyp = 0;
  if (ntisuucp(r.nt)) {
    readboxpar(40, r.box);
    bmtyp = boxpar->bmtyp;
  }
  r.k = mapslistkind(r.nt, bmtyp);
  auto listname = [&](const char* ext) { return ownpath + fileuppercase(r.base + ext); };
  std::string fn = listname(".BL");
  // A changesys server may have a separate .BBL list for unsubscribing; without it the .BL serves.
  if (art == 1 && r.k.changesys && existf(dospath(listname(".BBL")))) fn = listname(".BBL");
  // A news server without subscriptions has nothing to unsubscribe.
  if (art == 1 && r.k.nntp) fn = listname(".RC");
  if (!existf(dospath(fn))) {
    rfehler(807);
    return;
  }
  // writeform and newboardline later get magicbrett and areaplus from boxpar, so it has to hold
  // this server's values.
  if (r.k.fido || r.k.maus || r.k.qwk) readboxpar(r.nt, r.box);

  TLister list(1, static_cast<std::uint8_t>(screenwidth), 4,
               static_cast<std::uint8_t>(screenlines - fnkeylines - 1), -1, "/NS/M/SB/S/APGD/");
  followlistarea(list);
  try {
    list.readfromfile(dospath(fn), 0, false);
  } catch (const std::exception&) {
    // What could be read is shown.
  }
  showkeys(art == 1 ? -9 : (art == 2 || art == 4) ? 12 : 9);
  maps.mapsnt = r.k.nntp ? 41 : r.nt;
  maps.mapsart = static_cast<std::uint8_t>(art);
  maps.lcoltype = r.k.maus ? 2 : r.k.fido ? 4 : (r.k.maf || r.k.quick) ? 0 : r.k.promaf ? 3 : (r.k.nntp && art == 0) ? 5 : 1;
  list.FOnTestMark = brettmark;
  list.FOnColor = mapslistcolor;
  // Refused lines and a "no" lead back to the list; only a cancel or a "yes" leaves the loop.
  for (;;) {
    if (list.show()) {
      aufbau = true;
      return;
    }
    // Without marks the line under the bar is meant, which counts as one.
    const std::int32_t anz = list.fselcount == 0 ? 1 : list.fselcount;
    // The line under the bar can be chosen without being marked, and so without passing brettmark;
    // it is tested here instead.
    if (anz == 1) {
      const std::string first = list.firstmarked();
      if ((ntiszconnect(r.nt) || r.k.nntp) && art == 0 && startswith(first, r.k.nntp ? "!" : "-")) {
        rfehler(826);
        continue;
      }
      if (ntiszconnect(r.nt) && art == 1 && startswith(first, "!")) {
        rfehler(827);
        continue;
      }
    }
    std::string q;
    if (art <= 1) {
      // The placeholders are filled in order: the number, the word for one or several boards, then
      // the server.
      q = reps(reps(reps(getres2(807, art == 0 ? 3 : 4), strs(anz)), getres2(807, anz == 1 ? 1 : 2)), r.box);
    } else if (art == 2) {
      q = reps(reps(getres2(807, 5), strs(anz)), getres2(807, anz == 1 ? 1 : 2));
    } else {
      q = getres2(807, 6);
    }
    if (!readjn(q, true)) continue;
    break;
  }
  if (art == 2) {
    bretteranlegen(r, list);
    freeres();
    return;
  }
  if (r.k.nntp) {
    // Contents and rescan requests have no NNTP form and end here without effect.
    if (art <= 1) handlenntp(r, list);
    freeres();
    aufbau = true;
    return;
  }
  const std::string fn2 = writerequest(r, list);
  if (fn2.empty()) return;
  // For these servers the local boards are created along with the subscription, before the request
  // goes out.
  if (art == 0 && (r.k.uucp || ntiszconnect(r.nt))) bretteranlegen(r, list);
  // Rescanning gives "-r" when the command belongs in the subject, else an empty command, since
  // the body then has it.
  std::string bef = art == 0 ? "ADD" : art == 1 ? "DEL" : art == 3 ? "INHALT" : boxpar->areabetreff ? "-r" : "";
  if (art == 3 && readjn(getres2(810, 20), false)) bef += " VERBOSE";
  freeres();
  sendmaps(bef, r.box, fn2);
  // The temporary file belongs to this function and goes whether or not the request was queued.
  _era(fn2);
  aufbau = true;
}

}  // namespace dunrik
