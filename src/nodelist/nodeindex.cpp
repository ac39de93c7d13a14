/*
 * Builds the node index and the name index from the configured lists. Each list is read line by
 * line and grouped into nets; when a net closes, its node table goes to the index output and a net
 * record stays in memory. After the last list the net records are sorted, cut into ranges and
 * written behind the tables, which gives a chain from range to net record to table to list offset.
 * Sysop names are gathered along the way for the second file. The header comes last, because it
 * needs the offset of the range table.
 */
#include "nodelist/nodeindex.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "msgformat/addresstext.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/userindex.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

void note(const std::string& s) { debuglog("nodelist", s, 2); }

// Describes one node table: anz entries at offset adr, from list number fnr. flags is 1 when the
// table's entries lead to point tables instead of list lines.
struct NetRec {
  uint16_t net = 0, zone = 0, anz = 0;
  uint8_t fnr = 0, flags = 0;
  int32_t adr = 0;
  // Zone in the upper and net in the lower half orders by zone first: 2:240 gives 131312. Zones
  // from 32768 up turn negative and sort in front.
  int32_t sortl() const { return static_cast<int32_t>((static_cast<uint32_t>(zone) << 16) | net); }
};

struct Entry {  // a node entry, or a point of a boss
  uint16_t nr = 0;
  // For a node or point line this is its offset in the list; for a boss it is the offset of its
  // point table in the index.
  int32_t adr = 0;
};

// The index's sort: not stable, and the order it leaves among equal keys
// is part of the file, so it is this one exactly. The smaller part is
// sorted first and the larger one in the loop, which bounds the depth and
// leaves the same result (the parts are disjoint).
template <class T, class Key>
void quicksort(std::vector<T>& a, long l, long r, Key key)
{
  while (l < r) {
    long i = l, j = r;
    const auto x = key(a[static_cast<size_t>((l + r) / 2)]);
    do {
      while (key(a[static_cast<size_t>(i)]) < x) ++i;
      while (x < key(a[static_cast<size_t>(j)])) --j;
      // Equal keys are swapped too; leaving them in place would change the order that ends up in
      // the file.
      if (i <= j) {
        std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
        ++i, --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) quicksort(a, l, j, key);
      l = i;
    } else {
      if (i < r) quicksort(a, i, r, key);
      r = j;
    }
  }
}

void put16(std::string& s, uint16_t v)
{
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}

void put32(std::string& s, int32_t v)
{
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) s += static_cast<char>((u >> (8 * i)) & 0xff);
}

// The index file being written, with its running size.
class IndexOut {
 public:
  // The zero bytes hold the header's place, so pos() gives true file offsets from the first table
  // on; finish fills them in.
  explicit IndexOut(const std::string& path) : f_(path, 0644) { put(std::string(kIdxHeader, '\0')); }
  int32_t pos() const { return static_cast<int32_t>(std::min<int64_t>(pos_, INT32_MAX)); }
  // Stops the reading 524288 bytes below the signed 32-bit limit, which leaves some room for
  // tables still held in memory and for what follows the lists.
  bool full() const { return pos_ > INT32_MAX - 65536 * 8; }
  void put(std::string_view s)
  {
    buf_ += s;
    pos_ += static_cast<int64_t>(s.size());
    if (buf_.size() >= 65536) flush();
  }
  // The header is written over the reserved bytes only after everything else got out, and the
  // commit follows it; a failed write anywhere means no commit.
  bool finish(const std::string& header)
  {
    flush();
    if (!ok_ || f_.fd() < 0) return false;
    if (::pwrite(f_.fd(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return false;
    return f_.commit();
  }

 private:
  void flush()
  {
    if (ok_ && !buf_.empty()) ok_ = f_.write(buf_);
    buf_.clear();
  }
  FileReplacement f_;
  std::string buf_;
  int64_t pos_ = 0;
  bool ok_ = true;
};

// Reads a list line by line. A line ends at CR LF, LF or CR; its offset is
// where its first byte really stands in the file. Longer lines than the
// index reads are cut (the rest still counts into the offsets).
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd), buf_(65536) {}
  bool next(std::string& line, int64_t& start, bool& cut)
  {
    line.clear();
    cut = false;
    start = off_;
    bool any = false;
    for (;;) {
      // At the end a last line without a line end still counts; only an empty rest gives false.
      if (!more()) return any;
      any = true;
      const char c = buf_[pos_++];
      ++off_;
      if (c == '\n') return true;
      if (c == '\r') {
        // more() may refill the buffer here, so a CR LF split between two reads is still one line
        // end.
        if (more() && buf_[pos_] == '\n') ++pos_, ++off_;
        return true;
      }
      if (line.size() < static_cast<size_t>(kMaxLineLen)) line += c;
      else cut = true;
    }
  }
  bool failed() const { return failed_; }

 private:
  bool more()
  {
    if (pos_ < len_) return true;
    if (eof_) return false;
    ssize_t n;
    do n = ::read(fd_, buf_.data(), buf_.size());
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      eof_ = true;
      failed_ = n < 0;
      return false;
    }
    pos_ = 0, len_ = static_cast<size_t>(n);
    return true;
  }
  int fd_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  int64_t off_ = 0;
  bool eof_ = false, failed_ = false;
};

// Shared by the parsers of all lists: tables, names and net records pile up here across lists, and
// netsfull keeps the overflow note to one per build.
struct Build {
  IndexOut& out;
  UserCollector& users;
  std::vector<NetRec>& nets;
  NodeIndexProgress* prog;
  bool netsfull = false;
};

std::string keyword(std::string_view s)
{
  std::string k(s);
  for (size_t i = 0; i < k.size(); ++i) k[i] = i == 0 ? asciiupper(k[i]) : asciilower(k[i]);
  return k;
}

// One list read into the index.
class ListParser {
 public:
  // An nlPointNode list belongs to one node given in its settings, so the boss is started here and
  // the numbered lines that follow become its points.
  ListParser(Build& b, const TNodeListItem& it, uint8_t fnr, std::string name)
      : b_(b), fmt_(it.fformat), fnr_(fnr), name_(std::move(name))
  {
    zone_ = it.fzone;
    if (fmt_ == nlNodelist && zone_ == 0) zone_ = defaultzone;
    if (fmt_ == nlPointNode) {
      net_ = it.fnet;
      startboss(it.fnode);
    }
  }

  void line(const std::string& l, int32_t off)
  {
    if (l.empty() || l[0] == ';') return;
    const size_t c1 = l.find(',');
    if (c1 == std::string::npos) return;
    std::string kw = (fmt_ == nlPointNode || c1 == 0) ? "" : keyword(std::string_view(l).substr(0, c1));
    const std::string_view rest = std::string_view(l).substr(c1 + 1);
    const std::string f2(rest.substr(0, rest.find(',')));
    const bool opens = kw == "Zone" || kw == "Region" || kw == "Host";
    if (fmt_ == nlPointBoss) return bossline(kw, f2, opens, l, off);
    if (fmt_ == nlPointHost && kw == "Host") {
      // Its second field is the boss's address, not a number. A field
      // without "net/" is no address: the points that follow have no boss
      // and are passed over. A boss of another net closes the net before,
      // so that its nodes keep their own net.
      FidoAdr a;
      splitfido(f2, a, zone_);
      if (f2.find('/') == std::string::npos || a.net == 0) return closeboss();
      if (a.net != net_) closenet();
      else closeboss();
      net_ = a.net;
      startboss(a.node);
      return;
    }
    const uint16_t n = fidonumber(f2);
    if (n == 0) return;
    if (opens) {
      closenet();
      if (kw == "Zone") zone_ = n;
      net_ = n;
      // In a node list the opening line is itself entry 0 of the new net; in point lists node 0
      // becomes the boss of the points until another is named.
      if (fmt_ == nlNodelist) node(0, off, l);
      else startboss(0);
      shownet();
      return;
    }
    if (fmt_ == nlNodelist) node(n, off, l);
    else if (fmt_ == nlPointNodes && kw != "Point") {
      // Any numbered line here but "Point" names a boss: after ",5,..." a "Point,1,..." line is
      // point 1 of node 5.
      closeboss();
      startboss(n);
    } else point(n, off, l);
  }

  void end()
  {
    closenet();
    if (cutlines_ > 0) note(name_ + ": " + strs(cutlines_) + " lines longer than " + strs(kMaxLineLen) + " characters read cut");
  }
  void linecut() { ++cutlines_; }

 private:
  bool pointlist() const { return fmt_ != nlNodelist; }

  void bossline(const std::string& kw, const std::string& f2, bool opens, const std::string& l, int32_t off)
  {
    if (kw == "Boss") {
      // The address counts, not a number: node 0 is the boss of a host's
      // points. A field without "/" is no address; the points that follow
      // have no boss.
      FidoAdr a;
      splitfido(f2, a, zone_);
      if (f2.find('/') == std::string::npos) {
        closeboss();
        bossknown_ = false;
        return;
      }
      if (a.zone != zone_ || a.net != net_) {
        // The old net must be closed before zone_ and net_ change, since closenet writes its
        // record with them.
        closenet();
        zone_ = a.zone, net_ = a.net;
        startboss(a.node);
        shownet();
      } else if (!bossknown_ || a.node != lastboss_) {
        // A repeated "Boss" line for the same node does not get here, so its further points join
        // the same table.
        closeboss();
        startboss(a.node);
      }
      lastboss_ = a.node;
      bossknown_ = true;
    } else if (opens) {
      // Closes the net; the next "Boss" line starts a boss even when it
      // names the last one again.
      closenet();
      bossknown_ = false;
    } else if (kw.empty() || kw == "Point" || kw == "Pvt" || kw == "Down" || kw == "Hold") {
      if (const uint16_t n = fidonumber(f2)) point(n, off, l);
    }
  }

  void shownet()
  {
    if (b_.prog) {
      b_.prog->net(zone_, net_);
      b_.prog->names(b_.users.count());
    }
  }

  // Runs before the table limits are checked, so the sysop of an entry that no longer fits is
  // still handed to the name collector. Lines without a sysop field add none.
  void name(uint16_t node, uint16_t pt, int32_t off, const std::string& l)
  {
    std::string f;
    if (sysopfield(l, f))
      b_.users.add({normsysop(f), zone_, net_, node, pt, fnr_, off});
  }

  void node(uint16_t n, int32_t off, const std::string& l)
  {
    name(n, 0, off, l);
    addnode(n, off);
  }

  void addnode(uint16_t n, int32_t adr)
  {
    if (nodes_.size() < static_cast<size_t>(kMaxNetNodes)) {
      nodes_.push_back({n, adr});
    } else if (!nodesfull_) {
      nodesfull_ = true;
      note(name_ + ": net " + strs(zone_) + ":" + strs(net_) + " has more than " + strs(kMaxNetNodes) +
           " nodes; the rest is not indexed");
    }
  }

  void point(uint16_t p, int32_t off, const std::string& l)
  {
    if (!hasboss_) return;
    name(boss_, p, off, l);
    if (points_.size() < static_cast<size_t>(kMaxBossPoints)) {
      points_.push_back({p, off});
    } else if (!pointsfull_) {
      pointsfull_ = true;
      note(name_ + ": node " + strs(zone_) + ":" + strs(net_) + "/" + strs(boss_) + " has more than " +
           strs(kMaxBossPoints) + " points; the rest is not indexed");
    }
  }

  void startboss(uint16_t n)
  {
    hasboss_ = true, boss_ = n;
    points_.clear();
    pointsfull_ = false;
  }

  // The boss's points become its point table; a boss without points
  // gives no entry.
  void closeboss()
  {
    if (hasboss_ && !points_.empty()) {
      // Layout: a 16-bit count, then six bytes per point in list order; three points take 20
      // bytes. The position must be taken before put moves it, as the boss's node entry refers to
      // it.
      const int32_t pos = b_.out.pos();
      std::string s;
      put16(s, static_cast<uint16_t>(points_.size()));
      for (const Entry& p : points_) put16(s, p.nr), put32(s, p.adr);
      b_.out.put(s);
      addnode(boss_, pos);
    }
    hasboss_ = false;
    points_.clear();
  }

  void closenet()
  {
    // The last boss goes first: its table adds an entry to nodes_, which is tested next.
    if (pointlist()) closeboss();
    if (!nodes_.empty()) {
      if (b_.nets.size() < static_cast<size_t>(kMaxNets)) {
        b_.nets.push_back({net_, zone_, static_cast<uint16_t>(nodes_.size()), fnr_,
                           static_cast<uint8_t>(pointlist() ? 1 : 0), b_.out.pos()});
        // The record above already holds the offset where this table will start, so nothing may be
        // put between the two. The table carries no count; the record's anz has it.
        quicksort(nodes_, 0, static_cast<long>(nodes_.size()) - 1, [](const Entry& e) { return e.nr; });
        std::string s;
        for (const Entry& e : nodes_) put16(s, e.nr), put32(s, e.adr);
        b_.out.put(s);
      } else if (!b_.netsfull) {
        b_.netsfull = true;
        note("more than " + strs(kMaxNets) + " nets; the rest is not indexed");
      }
    }
    nodes_.clear();
    nodesfull_ = false;
  }

  Build& b_;
  uint8_t fmt_, fnr_;
  std::string name_;
  uint16_t zone_ = 0, net_ = 0;
  std::vector<Entry> nodes_, points_;
  bool nodesfull_ = false, pointsfull_ = false;
  // A flag of its own, because 0 is a valid boss_.
  bool hasboss_ = false;
  uint16_t boss_ = 0;
  bool bossknown_ = true;  // the last "Boss" line's node is remembered
  uint16_t lastboss_ = 0;
  int64_t cutlines_ = 0;
};

bool readlist(Build& b, const TNodeListItem& it, uint8_t fnr, const std::string& name, const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    debuglog("nodelist", "list " + path + " missing, not indexed", 3);
    return false;
  }
  if (b.prog) b.prog->list(name);
  ListParser p(b, it, fnr, name);
  LineReader r(fd);
  std::string l;
  int64_t off = 0;
  bool cut = false;
  while (r.next(l, off, cut)) {
    if (off > INT32_MAX || b.out.full()) {
      note(name + ": list or index beyond 2 GB; the rest is not indexed");
      break;
    }
    if (cut) p.linecut();
    p.line(l, static_cast<int32_t>(off));
  }
  if (r.failed()) note(name + ": read error, the rest is not indexed");
  // Needed after a break or a read error too, or the net still open would be lost.
  p.end();
  ::close(fd);
  return true;
}

struct Range {
  uint16_t fromnet = 0, fromzone = 0, anz = 0;
  int32_t adr = 0;
};

// Ranges of at most 199 net records; records of one zone and net never
// straddle two ranges.
std::vector<Range> makeranges(const std::vector<NetRec>& nets)
{
  std::vector<Range> ranges;
  size_t pos = 0;
  int32_t adr = 0;
  while (pos < nets.size()) {
    size_t blk = std::min<size_t>(kRangeNets, nets.size() - pos);
    if (blk == static_cast<size_t>(kRangeNets)) {
      // A full block gives up its last net: if the final three of 200 records are 2:240, k is 3,
      // the range gets 197 and the next one starts with 2:240.
      const NetRec& last = nets[pos + blk - 1];
      size_t k = 1;
      while (k < blk && nets[pos + blk - 1 - k].sortl() == last.sortl()) ++k;
      if (k == blk) {
        note("more than " + strs(kRangeNets - 1) + " net records of " + strs(last.zone) + ":" + strs(last.net) +
             "; a range ends inside them");
        // Taking all of them off would leave an empty range and the loop would never advance.
        k = 1;
      }
      blk -= k;
    }
    ranges.push_back({nets[pos].net, nets[pos].zone, static_cast<uint16_t>(blk), adr});
    // A net record takes 12 bytes in the file, and the offsets count from the first net record: a
    // second range after 197 records has adr 2364.
    adr += static_cast<int32_t>(12 * blk);
    pos += blk;
  }
  // Without nets one zero range is written, so the range table is never empty.
  if (ranges.empty()) ranges.push_back({});
  if (ranges.size() > 300) note(strs(static_cast<int32_t>(ranges.size())) + " ranges of nets; lookups read the first 300");
  return ranges;
}

// The progress box: file, net and name count on one row, the last steps
// in their place.
class BoxProgress : public NodeIndexProgress {
 public:
  BoxProgress()
  {
    msgbox(59, 5, getres2(2101, 1), x_, y_);
    fwrt(x_ + 3, y_ + 2, getres2(2101, 2));
    fwrt(x_ + 25, y_ + 2, getres2(2101, 3));
    fwrt(x_ + 43, y_ + 2, getres2(2101, 4));
    screenflush();
  }
  ~BoxProgress() override { closebox(); }
  BoxProgress(const BoxProgress&) = delete;
  BoxProgress& operator=(const BoxProgress&) = delete;

  // The screen reaches the terminal when a key is read; during the build
  // the box flushes it itself, for the nets every 25th time.
  void list(const std::string& fn) override
  {
    fwrt(x_ + 10, y_ + 2, forms(fn, 12));
    screenflush();
  }
  void net(uint16_t zone, uint16_t net) override
  {
    fwrt(x_ + 31, y_ + 2, forms(strs(zone) + ":" + strs(net), 11));
    if (++nets_ % 25 == 0) screenflush();
  }
  // Clamped to the six columns it has; it shows with the next flush.
  void names(int64_t n) override { fwrt(x_ + 49, y_ + 2, strsn(static_cast<int32_t>(std::min<int64_t>(n, 999999)), 6)); }
  void phase(int line) override
  {
    phasetext_ = getres2(2101, line);
    fwrt(x_ + 3, y_ + 2, forms(phasetext_, 53));
    screenflush();
  }
  void percent(int p) override
  {
    // Overwrites the end of the current phase text, so phase has to come first: with 30 characters
    // the number starts at the 27th.
    const int x = x_ + 3 + std::max(0, static_cast<int>(phasetext_.size()) - 4);
    fwrt(x, y_ + 2, strsn(p, 3));
    screenflush();
  }

 private:
  int x_ = 0, y_ = 0, nets_ = 0;
  std::string phasetext_;
};

}  // namespace

NodeIndexResult buildnodeindex(const TNodeList& nl, const std::string& nodeidx, const std::string& useridx,
                               NodeIndexProgress* progress)
{
  NodeIndexResult res;
  IndexOut out(nodeidx);
  UserCollector users;
  std::vector<NetRec> nets;
  Build b{out, users, nets, progress};
  for (long n = 0; n < nl.count(); ++n) {
    if (n >= kMaxLists) {
      note("more than " + strs(kMaxLists) + " lists; the rest is not indexed");
      break;
    }
    const std::string name = nl.getfilename(n);
    // A list that cannot be opened is skipped but keeps its number, so fnr stays the position in
    // nl.
    readlist(b, nl.getitem(n), static_cast<uint8_t>(n), name, fidofile(name));
  }
  if (progress) progress->names(users.count()), progress->phase(5);
  // Brings the records of one net from different lists together, which makeranges relies on.
  quicksort(nets, 0, static_cast<long>(nets.size()) - 1, [](const NetRec& r) { return r.sortl(); });
  const std::vector<Range> ranges = makeranges(nets);
  const int32_t beradr = out.pos();
  std::string s;
  for (const Range& r : ranges) put16(s, r.fromnet), put16(s, r.fromzone), put16(s, r.anz), put32(s, r.adr);
  for (const NetRec& r : nets) {
    put16(s, r.net), put16(s, r.zone), put16(s, r.anz);
    s += static_cast<char>(r.fnr);
    s += static_cast<char>(r.flags);
    put32(s, r.adr);
  }
  out.put(s);
  if (progress) progress->phase(6), progress->phase(7);
  // On failure the function leaves without finish, so the node index is not committed without its
  // name index.
  if (!users.writeindex(useridx, [&](int p) {
        if (progress) progress->percent(p);
      })) {
    debuglog("nodelist", "name index " + useridx + " not written", 1);
    return res;
  }
  std::string head = "IDX\x1a";
  put32(head, beradr);
  put16(head, static_cast<uint16_t>(ranges.size()));
  // Start of the net records: a range takes 10 bytes, so with three ranges they lie 30 bytes
  // behind beradr.
  put32(head, beradr + static_cast<int32_t>(10 * ranges.size()));
  head.resize(kIdxHeader, '\0');
  if (!out.finish(head)) {
    debuglog("nodelist", "node index " + nodeidx + " not written", 1);
    return res;
  }
  res.ok = true;
  res.nets = static_cast<int64_t>(nets.size());
  res.ranges = static_cast<int64_t>(ranges.size());
  res.names = users.count();
  return res;
}

std::unique_ptr<NodeIndexProgress> nodeindexbox() { return std::make_unique<BoxProgress>(); }

bool makenodelistindex()
{
  if (!nodelist) return false;
  const auto box = nodeindexbox();
  return buildnodeindex(*nodelist, dospathnew(fidopath + "NODELIST.IDX"), dospathnew(fidopath + "NODEUSER.IDX"),
                        box.get()).ok;
}

}  // namespace dunrik
