/*
 * Reads and writes the table of configured lists and keeps it ordered by the size of the files on
 * disk. Loading cuts the text into blocks, fills one entry per block through apply and passes it
 * to add, which measures and reorders the whole table; saving writes the entries back in that
 * order. The numbers of lines the load could not use are kept in unreadlines until the next save,
 * which needs them to decide about a copy of the old file. The default address parts and the list
 * itself are globals that resetnodelistcfg puts back.
 */
#include "nodelist/nodelistcfg.h"

#include <algorithm>
#include <fstream>

#include "app/files.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/numfmt.h"
#include "msgformat/addresstext.h"
#include "platform/path.h"

namespace dunrik {

uint16_t defaultzone = 0, defaultnet = 0, defaultnode = 0;
std::unique_ptr<TNodeList> nodelist;

namespace {

// Numbers out of range are pulled to the nearest bound, not refused: "Number=1200" gives 999.
int32_t clampval(const std::string& v, int32_t hi) { return std::clamp<int32_t>(ival(v), 0, hi); }

// Only the single letter counts, so "Ja" or "J " with a blank reads as false.
bool yes(const std::string& v) { return v.size() == 1 && (v[0] == 'J' || v[0] == 'j'); }

const char* jn(bool b) { return b ? "J" : "N"; }

// False for a key this reader does not know.
bool apply(TNodeListItem& it, const std::string& key, const std::string& val)
{
  // Keys must arrive in lower case. Format is limited to 6, one above the last known format, so
  // that a number too large stays unknown: 9 becomes 6 and the loader drops the block, where a
  // limit of 5 would turn it into nlPointBoss.
  if (key == "listfile") it.flistfile = val;
  else if (key == "number") it.fnumber = clampval(val, 999);
  else if (key == "updatefile") it.fupdatefile = val;
  else if (key == "updatearchive") it.fupdatearc = val;
  else if (key == "delupdate") it.fdelupdate = yes(val);
  else if (key == "process-by") it.fprocessor = val;
  else if (key == "dodiff") it.fdodiff = yes(val);
  else if (key == "format") it.fformat = static_cast<uint8_t>(clampval(val, 6));
  else if (key == "zone") it.fzone = static_cast<uint16_t>(clampval(val, 32767));
  else if (key == "address") {
    FidoAdr a;
    splitfido(val, a, 2);
    it.fzone = a.zone, it.fnet = a.net, it.fnode = a.node;
  } else {
    return false;
  }
  return true;
}

// Lines of a text file; CR LF, LF and CR all end a line.
std::vector<std::string> readlines(const std::string& path, bool& found)
{
  std::vector<std::string> lines;
  std::ifstream f(path, std::ios::binary);
  found = static_cast<bool>(f);
  if (!found) return lines;
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t i = 0;
  while (i < data.size()) {
    const size_t e = data.find_first_of("\r\n", i);
    if (e == std::string::npos) {
      lines.push_back(data.substr(i));
      break;
    }
    lines.push_back(data.substr(i, e - i));
    // The pair CR LF is skipped as one. Taken singly it would leave an empty line after each DOS
    // line, and since empty lines end a block every entry would fall apart.
    i = e + ((data[e] == '\r' && e + 1 < data.size() && data[e + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

}  // namespace

void setfidodefaults(uint16_t zone, uint16_t net, uint16_t node)
{
  defaultzone = zone, defaultnet = net, defaultnode = node;
}

std::string fidofile(const std::string& name) { return dospath(fidopath + name); }
std::string nodelstcfgname() { return fidofile("NODELST.CFG"); }

void TNodeList::loadconfigfromfile()
{
  bool found = false;
  const std::vector<std::string> lines = readlines(nodelstcfgname(), found);
  size_t i = 0;
  unreadlines.clear();
  while (i < lines.size()) {
    // The format starts at 0, so a block without a usable "Format" line is left out. Several empty
    // lines in a row give blocks without lines, which leave no trace.
    TNodeListItem it;
    std::vector<int> block;  // the numbers of the block's lines
    while (i < lines.size()) {
      const std::string& l = lines[i++];
      if (l.empty()) break;
      block.push_back(static_cast<int>(i));
      const size_t p = l.find('=');
      // Without "=" p is npos and the minimum is 20; the key is then not used, as the test below
      // looks at p first.
      std::string key = l.substr(0, std::min<size_t>(p, 20));
      for (char& c : key) c = asciilower(c);
      if (p == std::string::npos || !apply(it, key, l.substr(p + 1))) unreadlines.push_back(static_cast<int>(i));
      if (p != std::string::npos && p + 1 == l.size()) break;
    }
    // A block of no known format is no list: all its lines are named.
    if (it.fformat >= 1 && it.fformat <= 5)
      add(std::move(it));
    else
      for (const int n : block)
        if (std::find(unreadlines.begin(), unreadlines.end(), n) == unreadlines.end()) unreadlines.push_back(n);
  }
  std::sort(unreadlines.begin(), unreadlines.end());
}

bool TNodeList::saveconfigtofile()
{
  if (!keepunreadlines(nodelstcfgname(), unreadlines)) return false;
  // Forgotten once the old file is kept, so that a second save does not treat the file just
  // rewritten as one with unread lines.
  unreadlines.clear();
  std::vector<std::string> out;
  for (const TNodeListItem& it : items_) {
    out.push_back("Listfile=" + it.flistfile);
    if (it.flistfile.find("###") != std::string::npos) out.push_back("Number=" + strs(it.fnumber));
    if (!it.fupdatefile.empty()) out.push_back("UpdateFile=" + it.fupdatefile);
    if (!it.fupdatearc.empty()) out.push_back("UpdateArchive=" + it.fupdatearc);
    if (!it.fupdatefile.empty()) out.push_back(std::string("DelUpdate=") + jn(it.fdelupdate));
    if (!it.fprocessor.empty()) out.push_back("process-by=" + it.fprocessor);
    out.push_back(std::string("DoDiff=") + jn(it.fdodiff));
    out.push_back("Format=" + strs(it.fformat));
    // A nodelist with zone 0 gets no zone line and reads back as 0. nlPointBoss gets neither zone
    // nor address, since its "Boss," lines carry them.
    if ((it.fformat == nlNodelist && it.fzone != 0) || it.fformat == nlPointHost || it.fformat == nlPointNodes)
      out.push_back("zone=" + strs(it.fzone));
    if (it.fformat == nlPointNode)
      out.push_back("address=" + strs(it.fzone) + ":" + strs(it.fnet) + "/" + strs(it.fnode));
    out.push_back("");
  }
  return replacelines(fidopath + "NODELST.CFG", out, 0600);
}

void TNodeList::add(TNodeListItem item)
{
  items_.push_back(std::move(item));
  for (long n = 0; n < count(); ++n) {
    // All entries are measured again, not just the new one, so files that changed since the last
    // call move too. Sizes beyond 32 bits count as INT32_MAX.
    const std::int64_t size = std::max<std::int64_t>(_filesize(fidopath + getfilename(n)), 0);
    items_[static_cast<size_t>(n)].fsort = static_cast<int32_t>(std::min<std::int64_t>(size, INT32_MAX));
  }
  const size_t n = items_.size();
  // Sizes 10, 30, 20 become 30, 10, 20 in the first pass and 30, 20, 10 in the second. Positions
  // held from before the call may now mean another entry.
  for (size_t pass = 0; pass < n; ++pass)
    for (size_t j = n - 1; j >= 1; --j)
      if (items_[j - 1].fsort < items_[j].fsort) std::swap(items_[j - 1], items_[j]);
}

std::string TNodeList::getfilename(long n) const
{
  if (n < 0 || n >= count()) return "";
  std::string s = items_[static_cast<size_t>(n)].flistfile;
  if (const size_t p = s.find("###"); p != std::string::npos) s.replace(p, 3, formi(items_[static_cast<size_t>(n)].fnumber, 3));
  return s;
}

long TNodeList::getmainnodelist() const
{
  for (long n = count() - 1; n >= 0; --n)
    if (items_[static_cast<size_t>(n)].flistfile == "NODELIST.###") return n;
  return -1;
}

void resetnodelistcfg()
{
  defaultzone = defaultnet = defaultnode = 0;
  nodelist.reset();
}

namespace {
const ResetRegistration reset{"nodelist/nodelistcfg", resetnodelistcfg};
}  // namespace

}  // namespace dunrik
