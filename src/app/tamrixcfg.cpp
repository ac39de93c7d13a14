/*
 * Keeps one sectioned text file in memory as a list of lines, looks up and changes values in it,
 * and writes it back as a whole. opencfg() fills the shared state `cfg`, getcfg() and putcfg()
 * search it from a section's first header up to the next header, and closecfg() turns the entries
 * back into lines and empties the state. parse() and written() are a pair: what one takes apart
 * the other joins again, so lines nobody changed keep their place. A put stays in memory until
 * closecfg() runs.
 */
#include "app/tamrixcfg.h"

#include "app/cfgline.h"
#include "base/fileio.h"
#include "base/strings.h"
#include "base/resource.h"
#include "base/uihooks.h"
#include "platform/dosfile.h"

namespace dunrik {

namespace {

struct CfgState {
  bool isopen = false;
  bool modified = false;
  std::string filename;
  std::vector<TCfgEntry> entries;
};
CfgState cfg;

// Indexed by the value of TCfgSection from csGlobal to csWin, so order and length must follow the
// enum: index 9, "Linux", is csLinux.
constexpr const char* kNames[] = {"Global", "Color", "User", "F-Keys", "Z-Netz", "RFC",
                                  "Maus",   "FTN",   "Dos",  "Linux",  "OS2",    "Win"};

// The comment block every new section starts with.
int sectionres(TCfgSection s)
{
  switch (s) {
    case TCfgSection::csGlobal: return 31001;
    case TCfgSection::csColor: return 31002;
    case TCfgSection::csDos: return 31003;
    case TCfgSection::csLinux: return 31004;
    case TCfgSection::csOS2: return 31005;
    case TCfgSection::csWin: return 31006;
    case TCfgSection::csZC: return 31007;
    case TCfgSection::csRFC: return 31008;
    case TCfgSection::csMaus: return 31009;
    case TCfgSection::csFido: return 31010;
    case TCfgSection::csUser: return 31011;
    default: return 31012;
  }
}

TCfgEntry comment(const std::string& text)
{
  TCfgEntry e;
  e.value = text;
  return e;
}

void addcomments(std::vector<TCfgEntry>& out, int r, TCfgSection sect)
{
  if (r == 0) return;
  for (const std::string& l : cfgcommentblock(r)) {
    TCfgEntry e = comment(l);
    e.sect = sect;
    out.push_back(e);
  }
}

// `current` carries the section from line to line: a header changes it, and each entry, the
// header's own included, is marked with the result.
TCfgEntry parse(const std::string& raw, TCfgSection& current)
{
  const std::string line = cfgstrip(raw);
  TCfgEntry e;
  if (line.empty()) {
  } else if (line[0] == '#') {
    e.value = line;
  } else if (line[0] == '[') {
    // "[Linux]" has its closing bracket at 6, so the five characters from position 1 are the name;
    // without a bracket the rest of the line is.
    const std::size_t close = line.find(']');
    current = cfgsection(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    e.key = line;
    e.header = true;
  } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    e.key = line.substr(0, eq);
    e.value = line.substr(eq + 1);
    e.keyline = true;
  } else {
    // Other text is kept in key with neither flag set, so lookups pass over it and written() still
    // returns it.
    e.key = line;
  }
  e.sect = current;
  return e;
}

std::string written(const TCfgEntry& e)
{
  // Tested first so that a line "=x", whose key is empty, keeps its "=".
  if (e.keyline) return e.key + "=" + e.value;
  return e.key.empty() ? e.value : e.key;
}

// Index of the first header of section s, or npos.
std::size_t findheader(TCfgSection s)
{
  for (std::size_t i = 0; i < cfg.entries.size(); ++i)
    if (cfg.entries[i].header && cfg.entries[i].sect == s) return i;
  return std::string::npos;
}

}  // namespace

TCfgSection cfgsection(std::string_view name)
{
  const std::string u = cfgupper(name);
  for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
    if (cfgupper(kNames[i]) == u) return static_cast<TCfgSection>(i);
  return TCfgSection::csUnknown;
}

std::string cfgsectionname(TCfgSection s)
{
  // The range test keeps the index inside kNames, as csUnknown and csNone lie beyond its end.
  return s >= TCfgSection::csGlobal && s <= TCfgSection::csWin && s != TCfgSection::csFKeys ? kNames[static_cast<int>(s)] : "F-Keys";
}

std::vector<std::string> cfgcommentblock(int r)
{
  std::vector<std::string> out;
  int64_t n = 0;
  // A count that cfgnumber() does not accept gives an empty block.
  if (!cfgnumber(getres2(r, 0), false, 0, 100, n)) n = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string l = getres2(r, i);
    out.push_back(l.empty() ? std::string() : "# " + l);
  }
  freeres();
  return out;
}

bool opencfg(const std::string& fn)
{
  if (cfg.isopen) return false;
  cfg.entries.clear();
  cfg.modified = false;
  cfg.filename = fn;
  if (existf(fn)) {
    TextFile f(fn);
    if (!f.reset()) {
      ioresult();
      return false;
    }
    TCfgSection current = TCfgSection::csNone;
    std::string raw;
    while (f.readln(raw)) cfg.entries.push_back(parse(raw, current));
    f.close();
    if (ioresult() != 0) {
      // A partly read list is dropped and isopen stays false, so a later closecfg() cannot write
      // it over the file.
      cfg.entries.clear();
      return false;
    }
  } else {
    // modified stays false, so closing without a putcfg() does not create the file.
    addcomments(cfg.entries, 31000, TCfgSection::csNone);
  }
  cfg.isopen = true;
  return true;
}

// Of several equal keys the first counts. An empty result may also be a key stored with an empty
// value.
std::string getcfg(std::string_view key, TCfgSection section)
{
  const std::size_t h = findheader(section);
  if (h == std::string::npos) return {};
  const std::string k = cfgupper(key);
  for (std::size_t i = h + 1; i < cfg.entries.size() && !cfg.entries[i].header; ++i)
    if (cfg.entries[i].keyline && cfgupper(cfg.entries[i].key) == k) return cfg.entries[i].value;
  return {};
}

void putcfg(std::string_view key, std::string_view value, TCfgSection section, int resid)
{
  TCfgEntry line;
  line.key = key;
  line.value = value;
  line.sect = section;
  line.keyline = true;
  cfg.modified = true;
  const std::size_t h = findheader(section);
  if (h == std::string::npos) {
    TCfgEntry head;
    head.key = "[" + cfgsectionname(section) + "]";
    head.header = true;
    head.sect = section;
    cfg.entries.push_back(head);
    addcomments(cfg.entries, sectionres(section), section);
    addcomments(cfg.entries, resid, section);
    cfg.entries.push_back(line);
    return;
  }
  const std::string k = cfgupper(key);
  for (std::size_t i = h + 1; i < cfg.entries.size() && !cfg.entries[i].header; ++i)
    if (cfg.entries[i].keyline && cfgupper(cfg.entries[i].key) == k) {
      cfg.entries[i].value = value;
      return;
    }
  // Behind the last key line of the section, so that keys keep the order
  // they were added in and each stays below its own comment block; in a
  // section without keys, behind the comment block under its header.
  std::size_t at = h + 1;
  // With the header at 4, comments at 5 and 6 and an empty line at 7, this stops at 7; a key line
  // at 8 then moves the place to 9.
  while (at < cfg.entries.size() && !cfg.entries[at].header && !cfg.entries[at].keyline &&
         !cfg.entries[at].value.empty())
    ++at;
  for (std::size_t i = h + 1; i < cfg.entries.size() && !cfg.entries[i].header; ++i)
    if (cfg.entries[i].keyline) at = i + 1;
  // Collected first and inserted in one step, so that the comment block stands directly above its
  // key.
  std::vector<TCfgEntry> add;
  addcomments(add, resid, section);
  add.push_back(line);
  cfg.entries.insert(cfg.entries.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
}

bool closecfg()
{
  bool ok = true;
  if (cfg.isopen && cfg.modified) {
    std::vector<std::string> lines;
    for (const TCfgEntry& e : cfg.entries) lines.push_back(written(e));
    ok = replacelines(cfg.filename, lines, 0600);
    if (ok) cfg.modified = false;
    else rfehler1(107, fileuppercase(kTamrixFile));
  }
  // Runs after a failed write too: the state is closed either way, and only the result tells the
  // caller.
  cfg.entries.clear();
  cfg.isopen = false;
  cfg.modified = false;
  return ok;
}

bool cfgisopen() { return cfg.isopen; }

// The reference is to the live list: putcfg() may move its elements and closecfg() empties it.
const std::vector<TCfgEntry>& cfgentries() { return cfg.entries; }

}  // namespace dunrik
