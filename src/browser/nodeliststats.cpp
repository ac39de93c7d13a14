// Nodelist statistics: per zone the regions, nets and nodes of every
// configured nodelist of the plain FidoNet format, the largest nets, and
// how often each nodelist flag occurs.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/statistics.h"
#include "nodelist/nodelistcfg.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr std::size_t kMaxFlags = 500, kMaxLNets = 100;
constexpr int kNode = 2612;
const std::string K = "   ";

// Empty fields are kept, so a field's index stays its column: "Host,,Name" gives three fields with
// f[1] empty. A line without a comma comes back as one field, so f[0] exists whatever the input.
std::vector<std::string> splitfields(const std::string& line)
{
  std::vector<std::string> f;
  std::size_t p = 0;
  for (;;) {
    const std::size_t c = line.find(',', p);
    f.push_back(line.substr(p, c == std::string::npos ? std::string::npos : c - p));
    if (c == std::string::npos) return f;
    p = c + 1;
  }
}

std::string fieldat(const std::vector<std::string>& f, std::size_t i) { return i < f.size() ? f[i] : std::string(); }

// A zone or net number: negative counts as 0, above 16 bits as 65535.
uint16_t number16(const std::string& s)
{
  // atol gives 0 for empty or non-numeric text. Clamping before the cast matters, as 70000 would
  // otherwise wrap to 4464.
  const long v = std::atol(s.c_str());
  return static_cast<uint16_t>(std::clamp<long>(v, 0, 65535));
}

std::string blanks(std::string s, std::size_t maxlen)
{
  std::replace(s.begin(), s.end(), '_', ' ');
  return s.substr(0, maxlen);
}

}  // namespace

// lnets_ is sized from largest_, so largest_ has to be declared ahead of it in the class. The list
// starts out full of default entries, which real nets push off the end.
NodeStat::NodeStat(bool countdown, int32_t largestnets)
    : countdown_(countdown),
      largest_(static_cast<std::size_t>(std::clamp<int32_t>(largestnets, 1, kMaxLNets))),
      lnets_(largest_)
{
}

// Keeps lnets_ sorted by falling size and at constant length: the net goes in front of the first
// entry that is not larger, and the last entry drops out. With 50, 30, 10 in the list, a new net
// of 30 gives 50, new 30, old 30; a net of 5 finds no place and is ignored.
void NodeStat::testlnet(const std::string& host, uint16_t z, uint16_t n, uint16_t nodes)
{
  auto it = std::find_if(lnets_.begin(), lnets_.end(), [nodes](const LargeNet& l) { return l.nodes <= nodes; });
  if (it == lnets_.end()) return;
  lnets_.insert(it, LargeNet{host.substr(0, 30), (std::to_string(z) + ":" + std::to_string(n)).substr(0, 15), nodes});
  lnets_.pop_back();
}

// Adds one list to the totals already held in zones_, lnets_ and flags_, so several lists can be
// read one after another. False means the user broke off, and then the net in progress is not
// ranked; a full zone table returns true without reading a line.
bool NodeStat::read(std::istream& in, uint8_t nls, uint16_t fzone, bool poll)
{
  if (zonesfull()) return true;
  uint16_t z = fzone, n = 0;
  uint16_t nodes = 0;
  std::string hostname;
  bool newfile = true;
  std::string line;
  bool brk = false;
  while (std::getline(in, line)) {
    if (poll) {
      dw_testbrk(brk);
      if (brk) return false;
    }
    // A list with CR LF line ends leaves the CR on the line, where it would stick to the last flag
    // and make it a different name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line.find(',') == std::string::npos) continue;
    const std::vector<std::string> f = splitfields(line);
    const std::string kw = upper437(f[0]);
    if (kw == "ZONE") {
      if (zonesfull()) break;
      // the net in progress belongs to the zone it was listed in
      testlnet(hostname, z, n, nodes);
      z = number16(fieldat(f, 1));
      n = z;
      nodes = 0;
      hostname = blanks(fieldat(f, 2), 30);
      zones_.push_back(NodeZone{z, 0, 0, 0, nls, blanks(fieldat(f, 2), 20)});
      newfile = false;
      continue;
    }
    // A list whose first usable line is not a Zone line gets an entry numbered 0. Without it,
    // zones_.back() below would be the last zone of the list read before, or nothing at all.
    if (newfile) {
      zones_.push_back(NodeZone{0, 0, 0, 0, nls, ""});
      newfile = false;
    }
    NodeZone& zone = zones_.back();
    if (kw == "REGION") {
      zone.regs = static_cast<uint16_t>(zone.regs + 1);
      continue;
    }
    if (kw == "HOST") {
      testlnet(hostname, z, n, nodes);
      hostname = blanks(fieldat(f, 2), 30);
      zone.nets = static_cast<uint16_t>(zone.nets + 1);
      n = number16(fieldat(f, 1));
      nodes = 0;
      continue;
    } else if (kw == "DOWN" && !countdown_) {
      continue;
    }
    // Lines with any keyword not handled above come here, Hub, Pvt and Hold included, and count as
    // one node each.
    zone.nodes += 1;
    nodes = static_cast<uint16_t>(std::min<int>(nodes + 1, 65535));
    for (std::size_t i = 6; i < f.size(); ++i) {
      const std::string flag = upper437(f[i]);
      if (flag.empty() || flag.find_first_of(":!-.") != std::string::npos) continue;
      const std::string name = flag.substr(0, 11);
      // Names are compared after the cut to 11 characters. Once 500 names are held, new ones are
      // dropped while known ones go on counting.
      auto it = std::find_if(flags_.begin(), flags_.end(), [&](const NodeFlag& x) { return x.name == name; });
      if (it != flags_.end())
        it->anz += 1;
      else if (flags_.size() < kMaxFlags)
        flags_.push_back(NodeFlag{name, 1});
    }
  }
  // No Host or Zone line follows the last net, so it is ranked here; leaving the loop because the
  // zone table is full ends up here too.
  testlnet(hostname, z, n, nodes);
  return true;
}

void NodeStat::output(std::ostream& out, const std::vector<std::string>& filenames, uint16_t defaultzone,
                      int32_t minflags)
{
  std::vector<NodeZone> zones = zones_;
  std::stable_sort(zones.begin(), zones.end(), [](const NodeZone& a, const NodeZone& b) {
    // Zones numbered 0 go behind the others, so 2, 0, 1 becomes 1, 2, 0. Equal numbers from
    // several lists keep their reading order through the stable sort.
    if (a.nr == 0 || b.nr == 0) return a.nr != 0 && b.nr == 0;
    return a.nr < b.nr;
  });
  const std::string rule = "-------------+--------------------------+------+-------+-------+-----------";
  out << K << getres2(kNode, 1) << "\n" << K << rule << "\n";
  int64_t regs = 0, nets = 0, nodes = 0;
  for (const NodeZone& z : zones) {
    const std::string fname = z.nlno < filenames.size() ? filenames[z.nlno] : std::string();
    const std::string zname =
        z.nr == 0 ? "(" + std::to_string(defaultzone) + ")" : statnum(z.nr, 3) + ": " + z.name;
    // The last column is nodes per net in whole numbers: 250 nodes in 4 nets give 62, and a zone
    // without nets gives 0 rather than a division by zero.
    out << K << forms(fname, 13) << "| " << forms(zname, 25) << "| " << statnum(z.regs, 4) << " | "
        << statnum(z.nets, 5) << " |" << statnum(z.nodes, 6) << " | " << statnum(z.nets ? z.nodes / z.nets : 0, 6)
        << "\n";
    regs += z.regs;
    nets += z.nets;
    nodes += z.nodes;
  }
  out << K << rule << "\n"
      << K << getres2(kNode, 2) << statnum(regs, 5) << " |" << statnum(nets, 6) << " |" << statnum(nodes, 6) << " | "
      << statnum(nets ? nodes / nets : 0, 6) << "\n\n\n";
  out << getreps2(kNode, 3, std::to_string(largest_)) << "\n\n"
      << K << getres2(kNode, 4) << "\n"
      << K << "--------+--------------------------------+------\n";
  for (const LargeNet& l : lnets_)
    if (l.nodes > 0) out << K << forms(l.netz, 8) << "| " << forms(l.name, 30) << " | " << statnum(l.nodes, 5) << "\n";
  out << "\n\n" << getres2(kNode, 5) << "\n\n";
  std::vector<NodeFlag> flags;
  for (const NodeFlag& f : flags_)
    if (f.anz >= minflags) flags.push_back(f);
  std::sort(flags.begin(), flags.end(), [](const NodeFlag& a, const NodeFlag& b) { return a.name < b.name; });
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (i % 4 == 0) out << K;
    out << forms(flags[i].name, 9) << statnum(flags[i].anz, 5) << " | ";
    if (i % 4 == 3 || i + 1 == flags.size()) out << "\n";
  }
  out << "\n\n";
}

void nodestatistik()
{
  if (!nodelist || !nodelist->fopen) {
    rfehler(2606);
    return;
  }
  int x = 0, y = 0;
  dialog(34, 7, getres2(kNode, 20), x, y);
  dwstat::statbrett = true;
  maddbool(3, 2, getres2(kNode, 21), dwstat::statbrett);
  mhnr(770);
  maddbool(3, 3, getres2(kNode, 22), countdown);
  maddint(3, 5, getres2(kNode, 23), largestnets, 6, 3, 1, 100);
  maddint(3, 6, getres2(kNode, 24), ns_minflags, 6, 3, 1, 999);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  saveconfig2();
  msgbox(60, 5, "", x, y);
  attrtxt(col.colmbox);
  wrt(x + 2, y + 1, getres2(kNode, 25));
  std::string fn = temps(20000);
  std::ofstream out(dospath(fn), std::ios::binary);
  const std::string head = getreps2(kNode, 26, date());
  out << "\n" << head << "\n" << std::string(head.size(), '-') << "\n\n\n";
  NodeStat stat(countdown, largestnets);
  std::vector<std::string> names;
  // Names are collected for all lists, also those of other formats, because output looks them up
  // by the list's index; leaving some out would shift the names.
  for (long i = 0; i < nodelist->count(); ++i) names.push_back(nodelist->getfilename(i));
  // The index is handed to read as a uint8_t, so lists from index 256 on are not read.
  for (long i = 0; i < nodelist->count() && !brk && i < 256; ++i) {
    const TNodeListItem& item = nodelist->getitem(i);
    if (item.fformat != nlNodelist) continue;
    if (stat.zonesfull()) break;
    attrtxt(col.colmboxhigh);
    wrt(x + 2 + static_cast<int>(getres2(kNode, 25).size()), y + 1, forms(names[static_cast<std::size_t>(i)], 12) + " / ");
    std::ifstream in(dospath(fidofile(names[static_cast<std::size_t>(i)])), std::ios::binary);
    if (!in) {
      // one list that cannot be read does not end the statistics
      rfehler1(2610, names[static_cast<std::size_t>(i)]);
      continue;
    }
    brk = !stat.read(in, static_cast<uint8_t>(i), item.fzone, true);
  }
  if (!brk) stat.output(out, names, defaultzone, ns_minflags);
  out.close();
  closebox();
  if (brk)
    _era(fn);
  else
    showstat(fn, getres2(kNode, 27));
}

}  // namespace dunrik
