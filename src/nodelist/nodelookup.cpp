/*
 * Turns a node address or a sysop name into the data of that node's line in the nodelists.
 * opennodeindex checks both index files and keeps the range table in one shared state. getnodeinfo
 * has search narrow the address from range to net to node, and to the point if asked, until it has
 * a byte offset; readndata reads the line there and setinfo splits it. getnodeuserinfo bisects the
 * name index and passes the chosen address to getnodeinfo. Address lookups need a successful
 * opennodeindex first; tables that do not fit their file go to damaged, which tries a rebuild.
 */
#include "nodelist/nodelookup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "base/debug.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/userindex.h"
#include "platform/path.h"
#include "ui/helpstack.h"
#include "app/boxes.h"
#include "ui/boxes.h"
#include "ui/lister.h"

namespace dunrik {

namespace {

constexpr int kMaxRanges = 300;  // range entries a lookup addresses

// One ten-byte row of the range table: the first net and zone it covers, the number of its nets,
// and where their rows start, counted from adrnetx.
struct RangeEnt {
  uint16_t fromnet = 0, fromzone = 0, anz = 0;
  int32_t adr = 0;
};

struct IndexState {
  std::vector<RangeEnt> ranges;
  int32_t adrnetx = 0;
  int64_t idxsize = 0;
  uint32_t userblocks = 0;
  std::string idxname;  // Linux path of the open node index
  int fd = -1;          // the node index while a lookup or a kept run has it
  bool keep = false;
  // Set while damaged rebuilds, so that a new index failing its own check does not start another
  // rebuild.
  bool rebuilding = false;
};

IndexState& st()
{
  static IndexState s;
  return s;
}

void note(const std::string& s) { debuglog("nodelist", s, 2); }

uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t get32(const unsigned char* p)
{
  return static_cast<int32_t>(static_cast<uint32_t>(get16(p)) | (static_cast<uint32_t>(get16(p + 2)) << 16));
}

// Exactly n bytes at pos, else false.
bool readat(int fd, int64_t pos, void* buf, size_t n)
{
  if (pos < 0) return false;
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, pos + static_cast<int64_t>(done));
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

int64_t filesize(int fd)
{
  const off_t e = ::lseek(fd, 0, SEEK_END);
  return e < 0 ? 0 : static_cast<int64_t>(e);
}

std::string userindexname() { return fidofile("NODEUSER.IDX"); }

// A header that is no index of ours, or a table pointing outside its
// file: reported, the node index deleted and built again from the lists.
void damaged(const std::string& fn, const std::string& why)
{
  IndexState& s = st();
  debuglog("nodelist", "node index " + fn + " damaged (" + why + "); deleted for a rebuild", 1);
  rfehler(2101);
  // The descriptor and the tables must go before the rebuild, or lookups would go on reading the
  // deleted file.
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.keep = false;
  s.ranges.clear();
  s.userblocks = 0;
  if (nodelist) nodelist->fopen = false;
  ::unlink(fn.c_str());
  if (s.rebuilding || !nodelist || nodelist->count() == 0) return;
  s.rebuilding = true;
  if (makenodelistindex()) opennodeindex(fn);
  s.rebuilding = false;
}

bool openidx()
{
  IndexState& s = st();
  if (s.fd >= 0) return true;
  s.fd = ::open(s.idxname.c_str(), O_RDONLY | O_CLOEXEC);
  return s.fd >= 0;
}

void closeidx()
{
  IndexState& s = st();
  if (s.keep || s.fd < 0) return;
  ::close(s.fd);
  s.fd = -1;
}

struct NetEnt {
  uint16_t net = 0, zone = 0, anz = 0;
  uint8_t fnr = 0, flags = 0;
  int32_t adr = 0;
  // Zone in the high half, net in the low half, so comparing two keys orders by zone first: 2:2480
  // gives 2 * 65536 + 2480 = 133552.
  int32_t sortl() const { return static_cast<int32_t>((static_cast<uint32_t>(zone) << 16) | net); }
};

// A table of (number, offset) entries: a net's node table, or a boss's
// point table (count in front). False when it lies outside the file.
bool readentries(int fd, int64_t pos, int count, std::vector<std::pair<uint16_t, int32_t>>& out)
{
  out.clear();
  std::vector<unsigned char> b(static_cast<size_t>(count) * 6);
  if (count > 0 && !readat(fd, pos, b.data(), b.size())) return false;
  for (int i = 0; i < count; ++i) out.emplace_back(get16(&b[6 * i]), get32(&b[6 * i + 2]));
  return true;
}

enum class Look { found, notfound, damaged };

// One search for zone:net/node(.point) in the open index.
Look search(const FidoAdr& a, bool point, nodeinfo& ni, std::string& why)
{
  IndexState& s = st();
  const int nr = static_cast<int>(std::min<size_t>(s.ranges.size(), kMaxRanges));
  // Walks back to the last range that starts at or before the address: with ranges from 2:100 and
  // 2:300, 2:250 belongs to the first. An address below the first start has no match.
  int r = nr - 1;
  while (r >= 0 && (s.ranges[r].fromzone > a.zone || (s.ranges[r].fromzone == a.zone && s.ranges[r].fromnet > a.net))) --r;
  if (r < 0) return Look::notfound;
  const RangeEnt& re = s.ranges[static_cast<size_t>(r)];
  if (re.anz > kRangeNets) {
    why = "a range of " + std::to_string(re.anz) + " nets";
    return Look::damaged;
  }
  std::vector<unsigned char> b(static_cast<size_t>(re.anz) * 12);
  if (re.anz > 0 && !readat(s.fd, static_cast<int64_t>(s.adrnetx) + re.adr, b.data(), b.size())) {
    why = "net table beyond the file";
    return Look::damaged;
  }
  const int32_t key = static_cast<int32_t>((static_cast<uint32_t>(a.zone) << 16) | a.net);
  size_t i = 0;
  auto rec = [&](size_t k) {
    const unsigned char* p = &b[12 * k];
    return NetEnt{get16(p), get16(p + 2), get16(p + 4), p[6], p[7], get32(p + 8)};
  };
  while (i < re.anz && rec(i).sortl() < key) ++i;
  std::vector<std::pair<uint16_t, int32_t>> tab;
  // One net can have several rows, from different lists and for nodes or points, so a miss in one
  // table moves on to the next row.
  for (; i < re.anz && rec(i).sortl() == key; ++i) {
    const NetEnt n = rec(i);
    ni.datei = n.fnr;
    // Bit 0 of flags marks a row whose node table leads to point tables.
    if (((n.flags & 1) != 0) != point) continue;
    if (n.anz > kMaxNetNodes) {
      why = "a net of " + std::to_string(n.anz) + " nodes";
      return Look::damaged;
    }
    if (!readentries(s.fd, n.adr, n.anz, tab)) {
      why = "node table beyond the file";
      return Look::damaged;
    }
    // Numbers ascend in the table, so the first one not below the wanted node decides; a larger
    // one means the node is absent here.
    auto e = std::find_if(tab.begin(), tab.end(), [&](const auto& t) { return t.first >= a.node; });
    if (e == tab.end() || e->first != a.node) continue;
    int32_t line = e->second;
    if (point) {
      unsigned char c[2];
      if (!readat(s.fd, e->second, c, 2)) {
        why = "point table beyond the file";
        return Look::damaged;
      }
      const int cnt = get16(c);
      if (cnt > kMaxBossPoints) {
        why = "a boss with " + std::to_string(cnt) + " points";
        return Look::damaged;
      }
      // For a point, the node's offset leads to a count word with the boss's own table behind it.
      // This call refills tab, so e must not be used after it.
      if (!readentries(s.fd, static_cast<int64_t>(e->second) + 2, cnt, tab)) {
        why = "point table beyond the file";
        return Look::damaged;
      }
      auto p = std::find_if(tab.begin(), tab.end(), [&](const auto& t) { return t.first >= a.point; });
      if (p == tab.end() || p->first != a.point) continue;
      line = p->second;
    }
    // Has to be set before readndata, because setinfo picks the default status "Point" or "Node"
    // by it.
    ni.ispoint = point;
    readndata(n.fnr, line, ni);
    return Look::found;
  }
  return Look::notfound;
}

bool containsnocase(const std::string& s, std::string_view part)
{
  return upper437(s).find(upper437(part)) != std::string::npos;
}

}  // namespace

void opennodeindex(const std::string& fn)
{
  IndexState& s = st();
  s.ranges.clear();
  s.userblocks = 0;
  s.idxname = fn;
  const int fd = ::open(fn.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing or short file leaves zeros here, which fail the mark test below and so take the same
  // path as a damaged index.
  unsigned char h[kIdxHeader] = {};
  int64_t size = 0;
  if (fd >= 0) {
    size = filesize(fd);
    if (!readat(fd, 0, h, sizeof h)) std::fill(std::begin(h), std::end(h), 0);
  }
  // After the four-byte mark come the range table's position, its number of ten-byte rows, and the
  // base that the ranges' net offsets count from.
  const int32_t beradr = get32(h + 4);
  const uint16_t bernum = get16(h + 8);
  const int32_t adrnetx = get32(h + 10);
  std::string why;
  if (std::string(reinterpret_cast<char*>(h), 4) != "IDX\x1a" || beradr < 0 || beradr >= size) why = "header";
  else if (static_cast<int64_t>(beradr) + 10LL * bernum > size) why = "range table beyond the file";
  else if (adrnetx < 0 || adrnetx > size) why = "net table beyond the file";
  const int n = std::min<int>(bernum, kMaxRanges);
  std::vector<unsigned char> b(static_cast<size_t>(n) * 10);
  if (why.empty() && n > 0 && !readat(fd, beradr, b.data(), b.size())) why = "range table unreadable";
  if (fd >= 0) ::close(fd);
  if (!why.empty()) return damaged(fn, why);
  if (bernum > kMaxRanges) note(std::to_string(bernum) + " ranges of nets; lookups read the first 300");
  for (int i = 0; i < n; ++i) s.ranges.push_back({get16(&b[10 * i]), get16(&b[10 * i + 2]), get16(&b[10 * i + 4]), get32(&b[10 * i + 6])});
  s.adrnetx = adrnetx;
  s.idxsize = size;
  // The name index's header: its mark, and a block count the file holds.
  const int ufd = ::open(userindexname().c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char u[14] = {};
  int64_t usize = 0;
  if (ufd >= 0) {
    usize = filesize(ufd);
    if (!readat(ufd, 0, u, sizeof u)) std::fill(std::begin(u), std::end(u), 0);
    ::close(ufd);
  }
  const uint32_t blocks = static_cast<uint32_t>(get32(u + 8));
  if (std::string(reinterpret_cast<char*>(u), 4) != "IDX\x1a") return damaged(fn, "name index header");
  // Block 0 holds the header, hence the one extra: three data blocks need a file of at least 4 *
  // kUserBlock bytes.
  if ((static_cast<int64_t>(blocks) + 1) * kUserBlock > usize) return damaged(fn, "name index shorter than its blocks");
  s.userblocks = blocks;
  // Set last, after both index files passed, since address lookups take it as leave to search.
  if (nodelist) nodelist->fopen = true;
}

// Leaves nodelist->fopen as it is, so the caller clears it, as the update run does; until then an
// address search meets an empty range table and gives no hit.
void closenodeindex()
{
  IndexState& s = st();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.keep = false;
  s.ranges.clear();
  s.ranges.shrink_to_fit();
}

void keepnodeindexopen()
{
  IndexState& s = st();
  if (!nodelist || !nodelist->fopen || s.keep) return;
  if (openidx()) s.keep = true;
}

void keepnodeindexclosed()
{
  IndexState& s = st();
  if (!s.keep) return;
  // Must be cleared first, as closeidx does nothing while it is set.
  s.keep = false;
  closeidx();
}

bool nodeindexkeptopen() { return st().keep; }

bool testnodelist()
{
  const bool ok = nodelist && nodelist->fopen;
  if (!ok) rfehler(2102);
  return ok;
}

bool testdefbox()
{
  if (!deffidobox.empty()) return true;
  rfehler(2118);
  return false;
}

// pointtyp 0 drops the point part and looks up the node, 1 wants exactly the address given, and 2
// falls back to the boss node when the point is not listed. ni is emptied first, so found stays
// false when no index is open.
void getnodeinfo(const std::string& adr, nodeinfo& ni, int pointtyp)
{
  ni = nodeinfo{};
  if (!nodelist || !nodelist->fopen) return;
  FidoAdr a;
  splitfido(adr, a, 2);
  if (pointtyp == 0) a.ispoint = false;
  if (!openidx()) return;
  std::string why;
  Look l = search(a, a.ispoint, ni, why);
  bool point = a.ispoint;
  if (l == Look::notfound && pointtyp == 2 && a.ispoint) {
    point = false;
    l = search(a, false, ni, why);
  }
  closeidx();
  if (l == Look::damaged) {
    ni = nodeinfo{};
    damaged(st().idxname, why);
    // Once more in the index built again.
    static bool again = false;
    // The flag holds the retry to one level; fopen tells whether the rebuild gave a usable index.
    if (!again && nodelist && nodelist->fopen) {
      again = true;
      getnodeinfo(adr, ni, pointtyp);
      again = false;
    }
    return;
  }
  ni.ispoint = point;
}

bool isfidonode(const std::string& adr)
{
  nodeinfo ni;
  getnodeinfo(adr, ni, 1);
  return ni.found;
}

void readndata(uint8_t nfile, int32_t adr, nodeinfo& ni)
{
  ni.found = false;
  if (!nodelist || nfile >= nodelist->count() || adr < 0) return;
  const int fd = ::open(fidofile(nodelist->getfilename(nfile)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[kMaxLineLen];
  ssize_t n = ::pread(fd, buf, sizeof buf, adr);
  ::close(fd);
  if (n < 0) n = 0;
  const std::string_view got(buf, static_cast<size_t>(n));
  // A line ends at CR or LF; none within the bytes read: an empty line.
  const size_t e = got.find_first_of("\r\n");
  setinfo(e == std::string_view::npos ? std::string() : std::string(got.substr(0, e)), ni);
  ni.found = true;
}

void setinfo(std::string line, nodeinfo& ni)
{
  if (line.empty() || line.back() != ',') line += ',';
  size_t pos = 0;
  auto field = [&](bool blanks) {
    const size_t c = line.find(',', pos);
    std::string f = line.substr(pos, c == std::string::npos ? std::string::npos : c - pos);
    pos = c == std::string::npos ? line.size() : c + 1;
    if (blanks) std::replace(f.begin(), f.end(), '_', ' ');
    return f;
  };
  ni.status = field(true);
  if (pos >= line.size()) return;
  if (ni.status.empty()) ni.status = ni.ispoint ? "Point" : "Node";
  field(false);
  ni.boxname = field(true);
  ni.standort = field(true);
  ni.sysop = field(true);
  ni.telefon = field(true);
  ni.baud = std::max<uint16_t>(110, fidonumber(field(false)));
  // The rest of the line without its closing comma: for
  // "Hub,10,Box,Town,Sysop,49-30-1234,9600,CM,XA" this is "CM,XA", and the loop below then sets
  // bit 0x80 and request 15.
  ni.fflags = pos < line.size() ? line.substr(pos, line.size() - pos - 1) : "";
  static const struct {
    const char* flag;
    uint16_t bit, request;
  } kFlags[] = {{"V32B", 0x8, 0},   {"V32", 0x4, 0},   {"HST", 0x2, 0},  {"H14", 0x2, 0},  {"PEP", 0x10, 0},
                {"ZYX", 0x20, 0},   {"H16", 0x40, 0},  {"CM", 0x80, 0},  {"X75", 0x100, 0}, {"V32T", 0x200, 0},
                {"VFC", 0x400, 0},  {"V34", 0x800, 0}, {"XA", 0, 15},    {"XB", 0, 13},    {"XC", 0, 7},
                {"XP", 0, 12},      {"XR", 0, 5},      {"XW", 0, 1},     {"XX", 0, 3}};
  for (;;) {
    std::string f = field(false);
    if (f.empty()) break;
    f.resize(std::min<size_t>(f.size(), 10));
    if (f.find("ISDN") != std::string::npos) ni.flags |= 0x100;
    for (const auto& k : kFlags) {
      // Whole flags are compared, so "V32B" does not set the bit of "V32" as well.
      if (f != k.flag) continue;
      ni.flags |= k.bit;
      if (k.request) ni.request = k.request;
    }
  }
}

std::string formfidophone(const std::string& telefon)
{
  if (containsnocase(telefon, "unpublished")) return telefon;
  // With vorwahl "49-30", natvorwahl "0" and intvorwahl "00", "49-30-1234" becomes "1234";
  // "49-89-1234" shares the part up to the first dash and becomes "089-1234"; "1-212-1234" becomes
  // "001-212-1234".
  if (telefon.rfind(vorwahl, 0) == 0) {
    std::string rest = telefon.substr(vorwahl.size());
    if (!rest.empty() && rest[0] == '-') rest.erase(0, 1);
    return rest;
  }
  const size_t dash = vorwahl.find('-');
  const size_t p = dash == std::string::npos ? 0 : dash + 1;
  if (vorwahl.compare(0, p, telefon, 0, p) == 0 && telefon.size() >= p) return natvorwahl + telefon.substr(p);
  return intvorwahl + telefon;
}

void shrinkpointtonode(FidoAdr& fa, nodeinfo& ni)
{
  if (!fa.ispoint) return;
  FidoAdr boss = fa;
  boss.ispoint = false;
  nodeinfo bi;
  getnodeinfo(makefidoadr(boss, false), bi, 1);
  // The point gives way to its boss when both have the same number or the point's own is
  // unpublished; fa and ni change together so that they keep describing one system.
  if (bi.found && (bi.telefon == ni.telefon || containsnocase(ni.telefon, "unpublished"))) {
    fa.ispoint = false;
    ni = bi;
  }
}

bool fidoisisdn(const FidoAdr& fa)
{
  nodeinfo ni;
  getnodeinfo(makefidoadr(fa, true), ni, 2);
  return ni.fflags.find("ISDN") != std::string::npos || ni.fflags.find("X75") != std::string::npos;
}

bool findfidoaddress(const std::string& fn, FidoAdr& fa)
{
  std::ifstream f(fn, std::ios::binary);
  if (!f) return false;
  std::string line;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (int n = 0; n < 100 && std::getline(f, line); ++n) {
    size_t c = line.find(':', 1);
    while (c != std::string::npos) {
      size_t e = c + 1;
      while (e < line.size() && digit(line[e])) ++e;
      // A colon counts when digits and a slash follow, which passes over times such as 12:30. From
      // "at 2:240/5.1" the part "2:240/5" is taken; a point number is left out.
      if (e > c + 1 && e < line.size() && line[e] == '/') {
        size_t b = c;
        while (b > 0 && digit(line[b - 1])) --b;
        size_t t = e + 1;
        while (t < line.size() && digit(line[t])) ++t;
        splitfido(line.substr(b, t - b), fa, defaultzone);
        return true;
      }
      c = line.find(':', std::max(e, c + 1));
    }
  }
  return false;
}

std::string fidoisbinkp(const FidoAdr& fa)
{
  nodeinfo ni;
  getnodeinfo(makefidoadr(fa, true), ni, 1);
  return ni.found && ni.fflags.find("IBN") != std::string::npos ? ni.boxname : "";
}

// Puts the last word in front, the order in which names are compared with the name index: "One Two
// Three" becomes "THREE ONE TWO", and "Three, One" becomes "THREE ONE". A single word stays alone.
std::string normsearchname(const std::string& name)
{
  std::string s;
  const size_t comma = name.find(',');
  if (comma != std::string::npos) {
    s = name.substr(0, comma) + " " + trim(name.substr(comma + 1));
  } else {
    const std::string t = trim(name);
    const size_t b = t.rfind(' ');
    s = b == std::string::npos ? t : t.substr(b + 1) + " " + trim(t.substr(0, b));
  }
  return upper437(trim(s));
}

namespace {

// The data blocks of the name index, read one at a time.
class UserBlocks {
 public:
  UserBlocks() : fd_(::open(userindexname().c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~UserBlocks()
  {
    if (fd_ >= 0) ::close(fd_);
  }
  UserBlocks(const UserBlocks&) = delete;
  UserBlocks& operator=(const UserBlocks&) = delete;
  // Block nr (1 .. userblocks); an unreadable block has no records.
  const std::vector<UserRec>& read(uint32_t nr)
  {
    // Set even when the read fails, so cur tells where the scan stands. The returned reference
    // holds its records until the next read.
    cur_ = nr;
    std::string b(kUserBlock, '\0');
    recs_.clear();
    if (fd_ >= 0 && readat(fd_, static_cast<int64_t>(nr) * kUserBlock, b.data(), b.size())) {
      bool cut = false;
      recs_ = decodeuserblock(b, cut);
      if (cut) rfehler(2120);
    }
    return recs_;
  }
  uint32_t cur() const { return cur_; }
  const std::vector<UserRec>& recs() const { return recs_; }
  // An empty block gives "", which sorts below a search name, so the bisection moves up past it.
  std::string firstcut(size_t len) const { return recs_.empty() ? std::string() : recs_[0].name.substr(0, len); }

 private:
  int fd_;
  uint32_t cur_ = 0;
  std::vector<UserRec> recs_;
};

int choosebox(const std::vector<std::string>& lines)
{
  HelpPage hp(80);
  auto list = listbox(76, static_cast<std::int32_t>(lines.size()), 8, "");
  for (const auto& l : lines) list->addline(l);
  const bool brk = list->show();
  const int idx = brk ? -1 : list->fselline;
  list.reset();
  closebox();
  return idx < 0 || static_cast<size_t>(idx) >= lines.size() ? -1 : idx;
}

// The exact width matters: getnodeuserinfo cuts the address out of the finished line by column.
std::string padcut(const std::string& s, size_t w)
{
  std::string r = s.substr(0, w);
  r.resize(w, ' ');
  return r;
}

}  // namespace

void getnodeuserinfo(FidoAdr& fa, nodeinfo& ni, const NodeUserChooser& choose)
{
  ni = nodeinfo{};
  IndexState& s = st();
  if (s.userblocks == 0) return;
  const std::string name = normsearchname(fa.username);
  if (name.empty()) return;
  const size_t len = name.size();
  UserBlocks ub;
  uint32_t lo = 1, hi = s.userblocks;
  bool equal = false;
  do {
    // Narrows down to two neighbouring blocks or to one whose first name matches. lo becomes mid,
    // not mid + 1, because a block that starts below the name can still contain it.
    const uint32_t mid = (lo + hi) / 2;
    ub.read(mid);
    const std::string f = ub.firstcut(len);
    equal = f == name;
    if (f < name) lo = mid;
    else hi = mid;
  } while (hi - lo >= 2 && !equal);
  if (!equal && lo < ub.cur()) ub.read(lo);
  // If the block starts above the name, there is nothing to list. Otherwise the next line steps
  // back over blocks that start with a match, as the run may begin in an earlier one.
  if (ub.firstcut(len) > name) return;
  while (ub.firstcut(len) == name && ub.cur() > 1) ub.read(ub.cur() - 1);
  // The first record not below the name, then the run of matches.
  size_t i = 0;
  // Steps to the next record, across block borders; the last block or one without records ends the
  // scan.
  auto advance = [&] {
    if (++i < ub.recs().size()) return true;
    if (ub.cur() >= s.userblocks) return false;
    ub.read(ub.cur() + 1);
    i = 0;
    return !ub.recs().empty();
  };
  bool more = !ub.recs().empty();
  while (more && ub.recs()[i].name < name) more = advance();
  std::vector<std::string> lines;
  while (more && ub.recs()[i].name.compare(0, len, name) == 0) {
    const UserRec& r = ub.recs()[i];
    nodeinfo li;
    li.ispoint = r.point != 0;
    readndata(r.fnr, r.fadr, li);
    FidoAdr a;
    a.zone = r.zone, a.net = r.net, a.node = r.node, a.point = r.point, a.ispoint = r.point != 0;
    const std::string where = a.ispoint ? li.standort : li.boxname + ", " + li.standort;
    // The address starts at column 25: one blank, 22 of name, two blanks. The cut after the choice
    // relies on these widths, so change both together.
    lines.push_back(" " + padcut(topallstr(r.name), 22) + "  " + padcut(makefidoadr(a, true), 15) + " " +
                    padcut(where, 32));
    more = advance();
  }
  if (lines.empty()) return;
  int pick = 0;
  if (lines.size() > 1) pick = choose ? choose(lines) : choosebox(lines);
  // Leaving without a choice keeps fa unchanged and ni empty.
  if (pick < 0 || static_cast<size_t>(pick) >= lines.size()) return;
  splitfido(trim(lines[static_cast<size_t>(pick)].substr(25, 15)), fa, defaultzone);
  getnodeinfo(makefidoadr(fa, true), ni, 1);
}

void resetnodelookup()
{
  // Closes the descriptor before the state is overwritten, or it would stay open with its number
  // lost.
  closenodeindex();
  IndexState& s = st();
  s = IndexState{};
}

namespace {
const ResetRegistration reset{"nodelist/nodelookup", resetnodelookup};
}  // namespace

}  // namespace dunrik
