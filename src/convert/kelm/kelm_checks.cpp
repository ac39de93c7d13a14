// The buffer checker's checks and repairs of one header (the current
// message's): line ends, duplicates, control characters, lines that do not
// belong to the kind of message, numbers, board names, file names, dates,
// and the standard headers that are missing. With -h the contents of most
// headers are held against the ZConnect rules as well.
//
// Every finding is a report line; a report that marks the message modified
// makes the scan write the message from the repaired record. In check mode
// the record is repaired all the same and the reports say what would be
// done.
#include <algorithm>

#include "base/resource.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "convert/kelm/kelm_internal.h"
#include "msgformat/zconnect_util.h"

namespace dunrik::kelm {

const std::array<HeaderName, kHeaders + 1> kHeaderIndex = {{
    {"", false, 0},
    {"ABS", false, 3},
    {"ANTWORT-AN", true, 3},
    {"BET", false, 3},
    {"BEZ", true, 3},
    {"CRYPT", false, 1},
    {"DDA", false, 3},
    {"DISKUSSION-IN", true, 2},
    {"EB", true, 1},
    {"EDA", false, 3},
    {"EMP", true, 3},
    {"FILE", false, 3},
    {"LEN", false, 3},
    {"MID", false, 3},
    {"O-EDA", false, 3},
    {"OAB", false, 3},
    {"PRIO", false, 3},
    {"ROT", false, 3},
    {"TELEFON", false, 3},
    {"TRACE", false, 1},
    {"WAB", false, 3},
    {"OEM", true, 3},
    {"KOM", false, 3},
    {"KOP", true, 3},
    {"VER", true, 3},
}};

int headertype(const std::string& uppername)
{
  for (int t = 1; t <= kHeaders; ++t)
    if (uppername == kHeaderIndex[t].name) return t;
  return 0;
}

}  // namespace dunrik::kelm

namespace dunrik {

bool lengthcutsheader(int64_t adr, int64_t from, const std::function<int(int64_t)>& byte)
{
  // The name of the line that begins at p, in capitals, when its colon
  // lies at or behind end; empty otherwise.
  auto nameacross = [&](int64_t p, int64_t end) {
    std::string name;
    for (int64_t q = p; q < p + 100; ++q) {
      const int c = byte(q);
      if (c < 0 || c == '\r' || c == '\n') return std::string();
      if (c == ':') return q >= end ? name : std::string();
      name += asciiupper(static_cast<char>(c));
    }
    return std::string();
  };
  if (kelm::headertype(nameacross(adr, adr)) != 0) return false;
  for (int64_t p = adr - 1; p >= from && p >= adr - 16; --p) {
    const int before = p > from ? byte(p - 1) : '\n';
    if (before != '\n' && before != '\r') continue;
    return kelm::headertype(nameacross(p, adr)) != 0;
  }
  return false;
}

}  // namespace dunrik

namespace dunrik::kelm {

namespace {

// Characters of a header name, and of a board name.
bool iskchar(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '_' || c == '!' || c == '+' || c == '/';
}

bool isbrchar(char c)
{
  return iskchar(c) || c == '.';
}

bool testcontrolchar(const std::string& s)
{
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; });
}

bool isinteger(const std::string& s, int32_t& v)
{
  return zcutil::ival(s, v);
}

// A piece of a date: its number, 0 when it is none. ok: the piece is all
// digits and has its full width.
int datepiece(const std::string& s, std::size_t width, bool& ok)
{
  ok = s.size() == width && s.find_first_not_of("0123456789") == std::string::npos;
  int32_t v = 0;
  return isinteger(s, v) ? v : 0;
}

std::string pad2(int v)
{
  return v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

// The board-address marker of a Z-Netz recipient: "/", two bytes 0, two
// bytes 8 and "TO:".
const std::string kToId("/\0\0\b\bTO:", 8);

}  // namespace

std::string Checker::content(int n) const
{
  const Line& l = hd0_.lines[n];
  return static_cast<std::size_t>(l.contpos - 1) < l.text.size() ? l.text.substr(l.contpos - 1) : std::string();
}

std::string Checker::hname(int n) const
{
  return kHeaderIndex[hd0_.lines[n].type].name;
}

void Checker::wrehd(int n)
{
  if (!parshowhd_) return;
  std::string s = hd0_.lines[n].text.substr(0, 39);
  for (char& c : s) {
    if (c == '\t') c = ' ';
    // Nothing from the buffer may steer the terminal.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  wr(("(" + s + ")").substr(0, 39), false);
}

void Checker::removeline(int n)
{
  Line& l = hd0_.lines[n];
  if (l.type) --hd0_.hdfound[l.type];
  l.text.clear();
  l.type = 0;
}

void Checker::setcontent(int n, const std::string& cont)
{
  Line& l = hd0_.lines[n];
  l.text = l.text.substr(0, l.contpos - 1) + cont;
}

// The content becomes "0"; a line of nothing but name and colon gets a tab
// in between.
void Checker::setzero(int n)
{
  Line& l = hd0_.lines[n];
  if (!l.text.empty() && l.text.back() == ':' && l.text.find(':') + 1 == l.text.size()) {
    l.text += "\t0";
    l.contpos = static_cast<int>(l.text.size());
  } else {
    setcontent(n, "0");
  }
}

void Checker::checkcontents()
{
  Header& h = hd0_;
  const int count = static_cast<int>(h.lines.size());

  if (h.lferror) wr(getreps2(3701, 40, wwn_), true);

  // Headers that may occur once: the first line stays.
  for (int t = 1; t <= kHeaders; ++t) {
    if (kHeaderIndex[t].multi || h.hdfound[t] <= 1) continue;
    wr(reps(getres2(3701, 41), {std::to_string(h.hdfound[t] - 1), kHeaderIndex[t].name, wwnn_}), true);
    bool first = true;
    for (int n = 0; n < count; ++n) {
      if (h.lines[n].type != t) continue;
      if (first) {
        first = false;
        continue;
      }
      wrehd(n);
      removeline(n);
    }
    h.hdfound[t] = 1;
  }

  for (int n = 0; n < count; ++n) {
    Line& l = h.lines[n];
    if (l.text.empty() || !testcontrolchar(l.text)) continue;
    const std::string where = l.type ? std::string(kHeaderIndex[l.type].name) : getres2(3701, 42);
    if (parrep_) {
      wr(reps(getres2(3701, 43), {where, ww_}), true);
      wrehd(n);
      std::erase_if(l.text, [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; });
      const std::size_t colon = l.text.find(':');
      if (colon != std::string::npos) {
        std::size_t p = colon + 1;
        while (p < l.text.size() && (l.text[p] == ' ' || l.text[p] == '\t')) ++p;
        l.contpos = static_cast<int>(p) + 1;
      }
    } else {
      warnung(getreps2(3701, 44, where));
      wrehd(n);
    }
  }

  for (Line& l : h.lines)
    if (l.text.empty()) l.type = 0;

  ampm_ = 0;
  for (const Line& l : h.lines)
    if (l.type == hEMP) ampm_ |= l.text.find('@') != std::string::npos ? 1 : 2;
  if (h.hdfound[hEMP] == 0) ampm_ = 2;

  for (int n = 0; n < count; ++n) {
    const Line& l = h.lines[n];
    if (l.text.empty()) continue;
    const int t = l.type;
    const std::string cont = content(n);
    if (t == hCRYPT && ampm_ == 2) {
      warnung(getres2(3701, 45));
      wrehd(n);
    } else if (t == hPRIO && ampm_ == 2 && cont != "0") {
      wr(reps(getres2(3701, 46), {"PRIO", ww_, getres2(3701, 48)}), true);
      wrehd(n);
      removeline(n);
    } else if (t && (kHeaderIndex[t].ampm & ampm_) == 0) {
      wr(reps(getres2(3701, 46), {hname(n), ww_, ampm_ == 1 ? getres2(3701, 47) : getres2(3701, 48)}), true);
      removeline(n);
    } else if (t == hLEN) {
      lencheck(n);
    } else if (t == hKOM) {
      komcheck(n);
    } else if (t == 0 && l.contpos > 1) {
      fldbezcheck(n);
    } else if (t == hEMP && !parexact_) {
      checkempfempty(n);
    } else if (parexact_) {
      const bool relaxed = h.dwnt != 0;
      switch (t) {
        case hABS: case hANTWORTAN: case hOAB: case hWAB: case hVER:
          if (!relaxed) adrcheck(n, false);
          break;
        case hDDA: case hEDA: case hOEDA:
          datecheck(n);
          break;
        case hDISKUSSIONIN: case hEMP: case hOEM:
          if (cont.find('@') != std::string::npos)
            adrcheck(n, relaxed);
          else
            brettcheck(n, relaxed);
          break;
        case hEB:
          if (!cont.empty()) adrcheck(n, relaxed);
          break;
        case hFILE:
          filecheck(n);
          break;
        case hMID:
          if (!relaxed) midcheck(n);
          break;
        case hPRIO:
          priocheck(n);
          break;
        case hTELEFON:
          telecheck(n);
          break;
        case hKOP:
          if (cont.starts_with("/"))
            brettcheck(n, false);
          else
            adrcheck(n, false);
          break;
        default:
          break;
      }
    }
  }

  for (int t : kStdHeaders) {
    if (h.hdfound[t] > 0) continue;
    switch (t) {
      case hABS: addline(t, "Absender_fehlt@K.E.L.M"); break;
      case hBET: addline(t, "<KELM: Betreff fehlt>"); break;
      case hEDA: addline(t, "19800101000000W+0"); break;
      case hEMP: addline(t, "/UNZUSTELLBAR"); break;
      case hMID: addline(t, "Message-ID_fehlt@K.E.L.M"); break;
      case hROT: addline(t, ""); break;
      default: break;  // LEN: a header without it is never taken
    }
  }
}

void Checker::addline(int type, const std::string& txt)
{
  Header& h = hd0_;
  if (static_cast<int>(h.lines.size()) >= kMaxLines) return;
  const std::string name = kHeaderIndex[type].name;
  wr(reps(getres2(3701, 49), {name, ww_}), true);
  Line l;
  l.text = name + ": " + txt;
  l.contpos = static_cast<int>(name.size()) + 3;
  l.type = type;
  l.size = static_cast<int64_t>(l.text.size()) + 2;
  h.lines.push_back(std::move(l));
  ++h.hdfound[type];
}

void Checker::fldbezcheck(int n)
{
  Line& l = hd0_.lines[n];
  const std::size_t lead = l.text.find_first_not_of(" \t");
  const bool blanks = lead > 0 && lead != std::string::npos;
  if (blanks) {
    wr(getreps2(3701, 50, ww_), true);
    wrehd(n);
    l.text.erase(0, lead);
    l.contpos -= static_cast<int>(lead);
  }
  const std::size_t colon = l.text.find(':');
  const std::size_t bad = std::find_if(l.text.begin(), l.text.end(), [](char c) { return !iskchar(c); }) - l.text.begin();
  // A name emptied by the removal of control characters is no name.
  if ((bad < l.text.size() && bad != colon) || colon == 0) {
    wr(getreps2(3701, 51, ww_), true);
    wrehd(n);
    removeline(n);
    return;
  }
  // A name that is valid now is looked up again: blanks in front of it or
  // control characters inside it hid it before. (The line is not examined
  // again.) A second line of a header that may occur once goes, as in the
  // duplicate check: a second length line would break the buffer.
  std::string name = l.text.substr(0, colon);
  upstring(name);
  const int t = headertype(name);
  if (!t) return;
  if (!kHeaderIndex[t].multi && hd0_.hdfound[t] > 0) {
    wr(reps(getres2(3701, 41), {"1", name, wwnn_}), true);
    wrehd(n);
    removeline(n);
    return;
  }
  l.type = t;
  ++hd0_.hdfound[t];
}

void Checker::lencheck(int n)
{
  int32_t v = 0;
  if (isinteger(content(n), v) && v >= 0) return;
  wr(reps(getres2(3701, 52), {"LEN", ww_}), true);
  wrehd(n);
  setzero(n);
  // The length that the scan steps by is the corrected one.
  if (n == hd0_.lenpos) hd0_.groesse = 0;
}

void Checker::komcheck(int n)
{
  int32_t v = 0;
  if (isinteger(content(n), v) && v >= 0 && v <= hd0_.groesse) return;
  wr(reps(getres2(3701, 52), {"KOM", ww_}), true);
  wrehd(n);
  setzero(n);
}

void Checker::priocheck(int n)
{
  int32_t v = 0;
  if (isinteger(content(n), v)) return;
  wr(reps(getres2(3701, 52), {"PRIO", ww_}), true);
  wrehd(n);
  setzero(n);
}

void Checker::telecheck(int n)
{
  std::string s = trim(content(n));
  if (s.size() > 254) s.resize(254);
  bool ok = !s.empty();
  std::size_t p = 0;
  while (ok && p < s.size()) {
    const std::size_t end = std::min(s.find_first_of(" \t", p), s.size());
    std::string num = s.substr(p, end - p);
    p = s.find_first_not_of(" \t", end);
    if (p == std::string::npos) p = s.size();
    const std::size_t letters = num.find_first_not_of("BFPV");
    num.erase(0, letters == std::string::npos ? num.size() : letters);
    if (!num.starts_with("+")) {
      ok = false;
      break;
    }
    num.erase(0, 1);
    if (num.ends_with("Q")) num.pop_back();
    ok = num.find_first_not_of("0123456789-") == std::string::npos;
  }
  if (!ok) {
    warnung(getres2(3701, 53));
    wrehd(n);
  }
}

void Checker::filecheck(int n)
{
  const std::string cont = content(n);
  const std::size_t p = cont.find_last_of("\\/:");
  if (p == std::string::npos) return;
  if (p + 1 == cont.size()) {
    wr(getreps2(3701, 54, ww_), true);
    wrehd(n);
    removeline(n);
  } else {
    wr(getreps2(3701, 55, ww_), true);
    wrehd(n);
    setcontent(n, cont.substr(p + 1));
  }
}

void Checker::midcheck(int n)
{
  const std::string cont = content(n);
  const std::size_t at = cont.find('@');
  const bool ok = at != std::string::npos && at >= 1 && at + 1 < cont.size() && cont[at + 1] != '.' &&
                  cont.find('.', at + 2) != std::string::npos && cont.back() != '.';
  if (!ok) {
    warnung(getreps2(3701, 56, "Message-ID"));
    wrehd(n);
  }
}

void Checker::brettcheck(int n, bool relaxed)
{
  std::string cont = content(n);
  if (cont.empty()) {
    checkempfempty(n);
    return;
  }
  if (cont.starts_with(kToId)) return;
  const bool slash = cont[0] == '/';
  const bool chars = relaxed || std::all_of(cont.begin() + 1, cont.end(), isbrchar);
  if (slash && chars) return;
  wr(getreps2(3701, 57, ww_), true);
  wrehd(n);
  if (!slash) cont.insert(0, "/");
  if (!relaxed) std::erase_if(cont, [](char c) { return !isbrchar(c); });
  setcontent(n, cont);
}

void Checker::checkempfempty(int n)
{
  if (!content(n).empty()) return;
  wr(getreps2(3701, 58, ww_), true);
  wrehd(n);
  removeline(n);
}

void Checker::adrcheck(int n, bool relaxed)
{
  const std::string cont = content(n);
  const std::string name = hname(n);
  const std::size_t p = cont.find(" (");
  if (p != std::string::npos && p > 0 && cont[p - 1] == ' ') {
    wr(reps(getres2(3701, 59), {ww_, name}), true);
    wrehd(n);
    setcontent(n, trim(cont.substr(0, p)) + cont.substr(p));
  }
  if (!relaxed && !ismailaddress(p == std::string::npos ? cont : cont.substr(0, p))) {
    warnung(getreps2(3701, 56, name));
    wrehd(n);
  }
}

void Checker::datecheck(int n)
{
  const std::string cont = content(n);
  const std::string date = cont.substr(0, 14);
  std::string zone = cont.size() > 14 ? cont.substr(14, 20) : std::string();

  struct Piece {
    int from, len, lo, hi;
  };
  static constexpr Piece pieces[] = {{0, 4, 1980, 2099}, {4, 2, 1, 12},  {6, 2, 1, 31},
                                     {8, 2, 0, 23},      {10, 2, 0, 59}, {12, 2, 0, 59}};
  std::string newdate = date;
  // A piece out of its range is clamped into it; a piece that is missing or
  // no number is rebuilt as well, so that a corrected date is a date.
  bool rebuild = false;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const Piece& pc = pieces[i];
    bool ok = false;
    const int raw = static_cast<std::size_t>(pc.from) < date.size()
                        ? datepiece(date.substr(pc.from, pc.len), pc.len, ok)
                        : 0;
    v[i] = std::clamp(raw, pc.lo, pc.hi);
    if (v[i] != raw || !ok) rebuild = true;
  }
  if (rebuild) {
    newdate = std::to_string(v[0]);
    for (int i = 1; i < 6; ++i) newdate += pad2(v[i]);
  }

  if (zone.size() < 3) {
    zone = "W+0";
  } else {
    if (zone[0] != 'S' && zone[0] != 'W') zone[0] = 'W';
    if (zone[1] != '+' && zone[1] != '-') zone[1] = '+';
    const std::size_t colon = zone.find(':');
    int32_t hh = 0, mm = 0;
    if (colon == std::string::npos) {
      if (!isinteger(zone.substr(2), hh)) zone = zone.substr(0, 2) + "0";
    } else {
      const bool hok = isinteger(zone.substr(2, colon - 2), hh);
      const bool mok = isinteger(zone.substr(colon + 1), mm);
      if (!hok || !mok) {
        if (!hok) hh = 0;
        if (!mok) mm = 0;
        zone = zone.substr(0, 2) + std::to_string(hh) + ":" + pad2(mm);
      }
    }
  }

  if (newdate + zone == cont) return;
  wr(getreps2(3701, 60, ww_), true);
  wrehd(n);
  setcontent(n, newdate + zone);
}

}  // namespace dunrik::kelm
