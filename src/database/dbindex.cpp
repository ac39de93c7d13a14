// The B-tree engine: the .IX1 file with its header, descriptors and nodes,
// keys formed from records, search, insertion and deletion with equal
// keys, walks in key order, the build from the application's key
// expressions, and the checks that send a damaged file to a rebuild.
//
// An index is derived data. A file that is left open for changes by a
// crash, belongs to a table changed without it, or has a header or
// descriptor that does not fit the table is rebuilt at the next open; a
// build writes the new file beside the old one and renames it into place,
// so that an interrupted build leaves no half-built file behind. Damage
// met while the table is in use raises "fehlerhafte Indexdatei: " and
// leaves the file marked for a rebuild.
#include "database/dbindex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

#include "base/debug.h"
#include "base/fileio.h"
#include "database/dbinternal.h"

namespace dunrik {

void db_index_reset_cache();  // dbcache.cpp

namespace {

constexpr uint8_t kIxMagic[4] = {'I', 'X', '1', 26};
constexpr int kMaxLevels = 20;
constexpr size_t kMaxKey = 127;
constexpr size_t kStateByte = 18;  // 1 while the file is open for changes

uint8_t indexversion = 0;
bool found = false;

IxState& state(dbrec& db)
{
  auto* st = dynamic_cast<IxState*>(db.ix.get());
  if (!st) dbinterr("falsche Index-Nr.: 0");
  return *st;
}

std::string ixname(const dbrec& db)
{
  return db.dbname + ".IX1";
}

// Opens the table's .IX1; 0 or the error code. Nodes the node cache does
// not hold are read from whole pages kept in memory, not one system call
// per node.
int open_ixfile(dbrec& db)
{
  const int rc = db.ixfile.open(db_dosname(ixname(db)));
  if (rc == 0) db.ixfile.usecache();
  return rc;
}

[[noreturn]] void damaged(dbrec& db, IxState& st);

// --- raw file access (the in-memory image while a build runs) --------------

int rawread(dbrec& db, IxState& st, int64_t pos, void* buf, size_t n)
{
  if (!st.image) return db.ixfile.read(pos, buf, n);
  if (pos < 0 || pos + static_cast<int64_t>(n) > static_cast<int64_t>(st.image->size())) return 100;
  std::memcpy(buf, st.image->data() + pos, n);
  return 0;
}

void rawwrite(dbrec& db, IxState& st, int64_t pos, const void* buf, size_t n)
{
  if (!st.image) {
    // Nodes lie behind the header and descriptors: writes there (the
    // descriptors) overlap no cached image.
    if (pos + static_cast<int64_t>(n) > st.hdsize) db_cache_discard(db, pos, n);
    db.ixfile.write(pos, buf, n);
    return;
  }
  if (st.image->size() < pos + n) st.image->resize(pos + n, 0);
  std::memcpy(st.image->data() + pos, buf, n);
}

int64_t rawsize(dbrec& db, IxState& st)
{
  if (st.image) return static_cast<int64_t>(st.image->size());
  // Only this handle makes the file longer (its node allocations, which
  // move tail on): the size is asked of the system once.
  if (st.tail == 0) st.tail = db.ixfile.size();
  return st.tail;
}

std::array<uint8_t, 32> encode_header(const IxState& st, bool open_for_changes)
{
  std::array<uint8_t, 32> b{};
  std::memcpy(b.data(), kIxMagic, 4);
  db_put16(&b[4], st.indizes);
  b[6] = st.ixversion;
  db_put16(&b[16], st.hdsize);
  b[kStateByte] = open_for_changes ? 1 : 0;
  for (int i = 0; i < 3; ++i) db_put32(&b[20 + 4 * i], st.stamp[i]);
  return b;
}

std::array<uint8_t, 32> encode_desc(const IxDesc& d)
{
  std::array<uint8_t, 32> b{};
  b[0] = static_cast<uint8_t>(d.feldanz | (d.computed ? 0x80 : 0));
  for (int j = 0; j < 7; ++j) db_put16(&b[2 + 2 * j], d.ifeld[j]);
  b[16] = d.nk;
  b[17] = d.keysize;
  db_put16(&b[18], d.irsize);
  db_put32(&b[20], d.freepos);
  db_put32(&b[24], d.rootpos);
  return b;
}

// While the index is open for changes its descriptors are written with
// its nodes (flushdescs): the mark on disk rebuilds it after a crash.
void writedesc(dbrec& db, IxState& st, int nr)
{
  if (!st.image) {
    st.descdirty = true;
    return;
  }
  auto b = encode_desc(st.desc[nr]);
  rawwrite(db, st, 32 * nr, b.data(), b.size());
}

void flushdescs(dbrec& db, IxState& st)
{
  if (!st.descdirty || st.image) return;
  std::vector<uint8_t> b(32 * static_cast<size_t>(st.indizes));
  for (int i = 1; i <= st.indizes; ++i) {
    auto d = encode_desc(st.desc[i]);
    std::memcpy(&b[32 * static_cast<size_t>(i - 1)], d.data(), d.size());
  }
  st.descdirty = false;
  db.ixfile.write(32, b.data(), b.size());
}

std::array<int32_t, 3> table_stamp(const dbrec& db)
{
  return {db.hd.recs, db.hd.reccount, db.hd.nextinr};
}

// Sets the mark "open for changes" before the first change.
void mark_dirty(dbrec& db, IxState& st)
{
  if (st.dirty || st.image) return;
  uint8_t one = 1;
  db.ixfile.write(kStateByte, &one, 1);
  st.dirty = true;
}

[[noreturn]] void damaged(dbrec& db, IxState& st)
{
  st.damaged = true;
  if (!st.image) {
    try {
      mark_dirty(db, st);
    } catch (const DbError&) {
      // The open for changes mark is best effort here; the error below
      // tells the user what happened.
    }
  }
  debuglog("DWDB", "damaged index file " + ixname(db), 1);
  dbinterr("fehlerhafte Indexdatei: " + ixname(db));
}

// The order n and the node size of a key size.
uint8_t order_of(int keysize)
{
  return static_cast<uint8_t>(std::max(2, 128 / (keysize + 12)));
}

// --- keys --------------------------------------------------------------------

// A six-byte real as text of 20 characters with 3 decimals.
std::string realtext(const uint8_t* p)
{
  double v = 0;
  if (p[0] != 0) {
    uint64_t mant = (static_cast<uint64_t>(p[5] & 0x7f) << 32) | (static_cast<uint64_t>(p[4]) << 24) |
                    (static_cast<uint64_t>(p[3]) << 16) | (static_cast<uint64_t>(p[2]) << 8) | p[1];
    v = (1.0 + static_cast<double>(mant) / 549755813888.0) * std::ldexp(1.0, p[0] - 129);
    if (p[5] & 0x80) v = -v;
  }
  char b[64];
  std::snprintf(b, sizeof b, "%20.3f", v);
  return b;
}

std::string formkey(const dbrec& db, const IxDesc& d, const std::vector<uint8_t>& buf)
{
  std::string k;
  const dbFeldListe& fl = *db.feldlist;
  for (int j = 0; j < d.feldanz; ++j) {
    int nr = d.ifeld[j] & 0x0fff;
    if (nr > fl.felder) continue;
    const dbFeldTyp& f = fl.feld[nr];
    const uint8_t* p = buf.data() + f.fofs;
    switch (f.ftyp) {
      case dbTypInt:
      case dbTypDate:
        for (int b = f.fsize; b-- > 0;) k += static_cast<char>(p[b]);
        break;
      case dbTypString: {
        size_t max = f.fsize - 1u;
        std::string s(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], max));
        if (d.ifeld[j] & 0x8000) s = db_upper(s);
        if (j + 1 < d.feldanz) s.resize(max, ' ');
        k += s;
        break;
      }
      case dbTypReal: k += realtext(p); break;
      default: break;
    }
  }
  // A key never exceeds its room in a node.
  if (k.size() > d.keysize) k.resize(d.keysize);
  return k;
}

// --- nodes ---------------------------------------------------------------------

IxNode newnode(const IxDesc& d)
{
  IxNode a;
  a.e.resize(d.nk + 2u);
  return a;
}

// A node read in place: the image in the cache (or in the build's image),
// valid until the next node read or write. Searches and descents that
// change nothing on their level look at nodes through views, without
// decoding them.
struct NodeView {
  const uint8_t* b = nullptr;
  size_t esize = 0;
  int m = 0;
  const uint8_t* entry(int i) const { return b + 10 + static_cast<size_t>(i - 1) * esize; }
  int32_t data(int i) const { return db_get32(entry(i)); }
  int32_t ref(int i) const { return i == 0 ? db_get32(b + 6) : db_get32(entry(i) + 4); }
  std::string_view key(int i) const
  {
    const uint8_t* p = entry(i);
    return {reinterpret_cast<const char*>(p + 9), p[8]};
  }
};

// Views the node at pos; its count and key lengths are checked.
NodeView viewnode(dbrec& db, IxState& st, const IxDesc& d, int32_t pos, bool allow_empty = false)
{
  if (pos < st.hdsize) damaged(db, st);
  NodeView v;
  if (st.image) {
    if (pos + static_cast<int64_t>(d.irsize) > static_cast<int64_t>(st.image->size())) damaged(db, st);
    v.b = st.image->data() + pos;
  } else {
    int rc = 0;
    v.b = db_cache_peek(db, d.irsize, pos, rc);
    if (!v.b) damaged(db, st);
  }
  v.esize = d.keysize + 9u;
  v.m = static_cast<int16_t>(db_get16(v.b));
  if (v.m > d.nk || v.m < (allow_empty ? 0 : 1)) damaged(db, st);
  for (int i = 1; i <= v.m; ++i)
    if (v.entry(i)[8] > d.keysize) damaged(db, st);
  return v;
}

// Reads the node at pos into a, reusing a's entries (a search reads one
// node per level into the same object, without allocating).
void readnodeinto(IxNode& a, dbrec& db, IxState& st, const IxDesc& d, int32_t pos, bool allow_empty = false)
{
  const NodeView v = viewnode(db, st, d, pos, allow_empty);
  if (a.e.size() != d.nk + 2u) a.e.resize(d.nk + 2u);
  a.pos = pos;
  a.m = v.m;
  a.e[0].ref = v.ref(0);
  for (int i = 1; i <= a.m; ++i) {
    IxEntry& e = a.e[i];
    e.data = v.data(i);
    e.ref = v.ref(i);
    e.key.assign(v.key(i));
  }
  // Entries beyond m are as a new node has them.
  for (size_t i = static_cast<size_t>(a.m) + 1; i < a.e.size(); ++i) {
    IxEntry& e = a.e[i];
    e.data = e.ref = 0;
    e.key.clear();
  }
}

// A node object per tree level for the descents that change nodes, so
// that each level decodes into memory it already has.
IxNode& levelnode(int depth)
{
  thread_local std::array<IxNode, kMaxLevels + 2> pool;
  return pool[static_cast<size_t>(std::clamp(depth, 0, kMaxLevels + 1))];
}

IxNode readnode(dbrec& db, IxState& st, const IxDesc& d, int32_t pos, bool allow_empty = false)
{
  IxNode a = newnode(d);
  readnodeinto(a, db, st, d, pos, allow_empty);
  return a;
}

void writeimage(dbrec& db, IxState& st, int32_t pos, const std::vector<uint8_t>& b)
{
  if (st.image)
    rawwrite(db, st, pos, b.data(), b.size());
  else
    db_cache_write(db, b.size(), pos, b.data());
}

// Changes of one entry in a node with room done on its bytes, without
// decoding it: the image comes out as writenode would write it (zeros
// behind the last entry and behind each key).
void putentry(uint8_t* p, const IxDesc& d, int32_t data, int32_t ref, std::string_view key)
{
  db_put32(p, data);
  db_put32(p + 4, ref);
  const size_t len = std::min<size_t>(key.size(), d.keysize);
  p[8] = static_cast<uint8_t>(len);
  std::memcpy(p + 9, key.data(), len);
  std::memset(p + 9 + len, 0, d.keysize - len);
}

// Inserts (data, ref, key) behind entry x of the node at pos, viewed in
// v, which has fewer than nk entries.
void insert_in_place(dbrec& db, IxState& st, const IxDesc& d, int32_t pos, const NodeView& v, int x, int32_t data,
                     int32_t ref, std::string_view key)
{
  thread_local std::vector<uint8_t> b;
  b.assign(v.b, v.b + d.irsize);
  const size_t esize = d.keysize + 9u;
  uint8_t* at = b.data() + 10 + static_cast<size_t>(x) * esize;
  std::memmove(at + esize, at, static_cast<size_t>(v.m - x) * esize);
  putentry(at, d, data, ref, key);
  db_put16(b.data(), static_cast<uint16_t>(v.m + 1));
  writeimage(db, st, pos, b);
}

// Removes entry x (1 to m) of the node at pos, viewed in v; its new count.
int remove_in_place(dbrec& db, IxState& st, const IxDesc& d, int32_t pos, const NodeView& v, int x)
{
  thread_local std::vector<uint8_t> b;
  b.assign(v.b, v.b + d.irsize);
  const size_t esize = d.keysize + 9u;
  uint8_t* at = b.data() + 10 + static_cast<size_t>(x - 1) * esize;
  std::memmove(at, at + esize, static_cast<size_t>(v.m - x) * esize);
  std::memset(b.data() + 10 + static_cast<size_t>(v.m - 1) * esize, 0, esize);
  db_put16(b.data(), static_cast<uint16_t>(v.m - 1));
  writeimage(db, st, pos, b);
  return v.m - 1;
}

void writenode(dbrec& db, IxState& st, const IxDesc& d, const IxNode& a)
{
  thread_local std::vector<uint8_t> b;
  b.assign(d.irsize, 0);
  db_put16(b.data(), static_cast<uint16_t>(a.m));
  db_put32(&b[6], a.e[0].ref);
  const size_t esize = d.keysize + 9u;
  for (int i = 1; i <= a.m; ++i) {
    uint8_t* p = &b[10 + (i - 1) * esize];
    const IxEntry& e = a.e[i];
    db_put32(p, e.data);
    db_put32(p + 4, e.ref);
    size_t len = std::min<size_t>(e.key.size(), d.keysize);
    p[8] = static_cast<uint8_t>(len);
    std::memcpy(p + 9, e.key.data(), len);
  }
  writeimage(db, st, a.pos, b);
}

// A node position from the free-node list, else the end of the file.
int32_t allocnode(dbrec& db, IxState& st, int nr)
{
  IxDesc& d = st.desc[nr];
  int64_t size = rawsize(db, st);
  if (d.freepos != 0) {
    int32_t pos = d.freepos;
    uint8_t link[4];
    if (pos < st.hdsize) damaged(db, st);
    if (st.image) {
      if (rawread(db, st, pos, link, 4) != 0) damaged(db, st);
    } else {
      // The link lies in the node's image in the cache.
      int rc = 0;
      const uint8_t* p = db_cache_peek(db, d.irsize, pos, rc);
      if (!p) damaged(db, st);
      std::memcpy(link, p, 4);
    }
    int32_t next = db_get32(link);
    if (next != 0 && (next < st.hdsize || next >= size)) damaged(db, st);
    d.freepos = next;
    writedesc(db, st, nr);
    return pos;
  }
  if (size > INT32_MAX - d.irsize) dbioerr(101);
  st.tail = size + d.irsize;  // the node may stay in the cache for a while
  return static_cast<int32_t>(size);
}

void freenode(dbrec& db, IxState& st, int nr, int32_t pos)
{
  IxDesc& d = st.desc[nr];
  if (st.image) {
    uint8_t link[4];
    db_put32(link, d.freepos);
    rawwrite(db, st, pos, link, 4);
  } else {
    // The free node's image goes through the cache like any node write:
    // the link in its first bytes, the rest as it was.
    thread_local std::vector<uint8_t> b;
    b.assign(d.irsize, 0);
    int rc = 0;
    if (const uint8_t* old = db_cache_peek(db, d.irsize, pos, rc)) std::memcpy(b.data(), old, b.size());
    db_put32(b.data(), d.freepos);
    db_cache_write(db, b.size(), pos, b.data());
  }
  d.freepos = pos;
  writedesc(db, st, nr);
}

// Binary search of (k, r) in a node (r = 0: any record); the position of
// the entry found (with r = 0 the first equal key of the node), or of the
// greatest entry below, 0 when there is none.
int nodesearch(const NodeView& a, std::string_view k, int32_t r, bool& fnd)
{
  int l = 0, rr = a.m + 1, x = 0;
  fnd = false;
  while (l + 1 < rr && !fnd) {
    x = (l + rr) / 2;
    int c = a.key(x).compare(k);
    if (c == 0 && (r == 0 || a.data(x) == r))
      fnd = true;
    else if ((c == 0 && r < a.data(x)) || c > 0)
      rr = x;
    else
      l = x;
  }
  if (!fnd) return l;
  if (r == 0)
    while (x > 1 && a.key(x - 1) == k) --x;
  return x;
}

void droppath(dbrec& db, int nr)
{
  if (db.actindex == nr || db.pathindex == nr) db.pathlevel = 0;
}

// --- search ------------------------------------------------------------------

// Searches index nr for (k, r) and builds the node path. The result is the
// record number found, or that of the first entry above (k, r); with none
// left DEOF is set (both flags on an empty index).
int32_t search_tree(dbrec& db, IxState& st, int nr, std::string_view key, int32_t r)
{
  const IxDesc& d = st.desc[nr];
  const std::string_view k = key.substr(0, kMaxKey);
  db.pathlevel = 0;
  found = false;
  if (d.rootpos == 0) {
    db.dbof = db.deof = true;
    return 0;
  }
  db.dbof = db.deof = false;
  int32_t pos = d.rootpos;
  int32_t result = 0;
  bool fnd = false;
  NodeView a;
  int x = 0;
  while (pos != 0) {
    if (db.pathlevel >= kMaxLevels) damaged(db, st);
    a = viewnode(db, st, d, pos);
    x = nodesearch(a, k, r, fnd);
    int lv = ++db.pathlevel;
    db.pathpos[lv] = pos;
    db.pathidx[lv] = static_cast<int8_t>(x == a.m ? -x : x);
    if (fnd) {
      result = a.data(x);
      break;
    }
    pos = a.ref(x);
  }
  found = fnd;
  if (fnd) {
    for (int l = 1; l <= db.pathlevel; ++l) db.pathidx[l] = static_cast<int8_t>(std::abs(db.pathidx[l]));
    if (r != 0) return result;
    // To the first entry of that key in the whole tree: equal keys may lie
    // in the left subtree of the one found.
    int lastfind = db.pathlevel;
    int lv = db.pathlevel;
    NodeView cur = a;
    int cx = x;
    bool curfound = true;
    for (;;) {
      int32_t child;
      if (curfound) {
        child = cur.ref(cx - 1);
        if (child == 0) break;
        db.pathidx[lv] = static_cast<int8_t>(cx - 1);
      } else {
        if (!(cur.key(cur.m) < k) || cur.ref(cur.m) == 0) break;
        child = cur.ref(cur.m);
        db.pathidx[lv] = static_cast<int8_t>(cur.m);
      }
      if (lv >= kMaxLevels) damaged(db, st);
      cur = viewnode(db, st, d, child);
      bool f2 = false;
      cx = nodesearch(cur, k, 0, f2);
      ++lv;
      db.pathpos[lv] = child;
      db.pathidx[lv] = static_cast<int8_t>(cx);
      curfound = f2;
      if (f2) {
        result = cur.data(cx);
        lastfind = lv;
      }
    }
    if (lv > lastfind) {
      db.pathlevel = static_cast<uint8_t>(lastfind);
      db.pathidx[lastfind] = static_cast<int8_t>(db.pathidx[lastfind] + 1);
    } else {
      db.pathlevel = static_cast<uint8_t>(lv);
    }
    return result;
  }
  // Not found: on to the entry after (k, r). Levels that ended behind
  // their last key go; the deepest one left advances by one.
  while (db.pathlevel >= 1 && db.pathidx[db.pathlevel] < 0) --db.pathlevel;
  for (int l = 1; l <= db.pathlevel; ++l) db.pathidx[l] = static_cast<int8_t>(std::abs(db.pathidx[l]));
  if (db.pathlevel == 0) {
    db.deof = true;
    return 0;
  }
  int lv = db.pathlevel;
  db.pathidx[lv] = static_cast<int8_t>(db.pathidx[lv] + 1);
  const NodeView n = viewnode(db, st, d, db.pathpos[lv]);
  if (db.pathidx[lv] > n.m) damaged(db, st);
  return n.data(db.pathidx[lv]);
}

// --- insertion -----------------------------------------------------------------

// Inserts (k, r) below pos; true when an entry rises out of that node
// (it is in up).
bool insert_below(dbrec& db, IxState& st, int nr, int32_t pos, std::string_view k, int32_t r, IxEntry& up,
                  int depth)
{
  if (pos == 0) {
    up = IxEntry{r, 0, std::string(k)};
    return true;
  }
  if (depth > kMaxLevels) damaged(db, st);
  const IxDesc& d = st.desc[nr];
  const int nk = d.nk;
  int x = 0;
  {
    const NodeView v = viewnode(db, st, d, pos);
    bool fnd = false;
    x = nodesearch(v, k, r, fnd);
    const int32_t child = v.ref(x);
    if (child == 0 && v.m < nk) {
      // A leaf with room (most inserts): the entry goes in on its bytes.
      insert_in_place(db, st, d, pos, v, x, r, 0, k);
      return false;
    }
    if (child != 0 && !insert_below(db, st, nr, child, k, r, up, depth + 1)) return false;
    if (child == 0) up = IxEntry{r, 0, std::string(k)};
  }
  // The level changes (the levels below left its node as it was). With
  // room the entry goes in on the node's bytes; a split decodes it.
  if (const NodeView v = viewnode(db, st, d, pos); v.m < nk) {
    insert_in_place(db, st, d, pos, v, x, up.data, up.ref, up.key);
    return false;
  }
  IxNode& a = levelnode(depth);
  readnodeinto(a, db, st, d, pos);
  // The node splits around its middle.
  const int n = nk / 2;
  IxEntry rising;
  if (x < n) {
    rising = std::move(a.e[n]);
    for (int j = n - 1; j > x; --j) a.e[j + 1] = std::move(a.e[j]);
    a.e[x + 1] = std::move(up);
  } else if (x > n) {
    rising = std::move(a.e[n + 1]);
    for (int j = n + 2; j <= x; ++j) a.e[j - 1] = std::move(a.e[j]);
    a.e[x] = std::move(up);
  } else {
    rising = std::move(up);
  }
  IxNode b = newnode(d);
  b.pos = allocnode(db, st, nr);
  b.e[0].ref = rising.ref;
  for (int j = n + 1; j <= nk; ++j) b.e[j - n] = std::move(a.e[j]);
  b.m = nk - n;
  a.m = n;
  rising.ref = b.pos;
  writenode(db, st, d, b);
  writenode(db, st, d, a);
  up = std::move(rising);
  return true;
}

void insert_key(dbrec& db, IxState& st, int nr, std::string_view key, int32_t r)
{
  IxEntry up;
  const std::string_view k = key.substr(0, kMaxKey);
  if (insert_below(db, st, nr, st.desc[nr].rootpos, k, r, up, 1)) {
    IxDesc& d = st.desc[nr];
    IxNode root = newnode(d);
    root.pos = allocnode(db, st, nr);
    root.m = 1;
    root.e[0].ref = d.rootpos;
    root.e[1] = std::move(up);
    writenode(db, st, d, root);
    d.rootpos = root.pos;
    writedesc(db, st, nr);
  }
  droppath(db, nr);
}

// --- deletion -------------------------------------------------------------------

// The child of entry s of c has fallen below n entries: it borrows from
// or merges with a neighbour. c is written; its count may fall.
void repair(dbrec& db, IxState& st, int nr, IxNode& c, int s)
{
  const IxDesc& d = st.desc[nr];
  const int n = d.nk / 2;
  IxNode a = readnode(db, st, d, c.e[s].ref, true);
  if (s < c.m) {
    IxNode b = readnode(db, st, d, c.e[s + 1].ref);
    const int mb = b.m;
    const int k = (mb - n + 1) / 2;
    if (k <= 0 && a.m + 1 + mb > d.nk) damaged(db, st);
    a.e[a.m + 1] = c.e[s + 1];
    a.e[a.m + 1].ref = b.e[0].ref;
    if (k > 0) {
      for (int j = 1; j < k; ++j) a.e[a.m + 1 + j] = std::move(b.e[j]);
      a.m += k;
      c.e[s + 1].data = b.e[k].data;
      c.e[s + 1].key = std::move(b.e[k].key);
      b.e[0].ref = b.e[k].ref;
      for (int j = k + 1; j <= mb; ++j) b.e[j - k] = std::move(b.e[j]);
      b.m = mb - k;
      writenode(db, st, d, a);
      writenode(db, st, d, b);
      writenode(db, st, d, c);
    } else {
      for (int j = 1; j <= mb; ++j) a.e[a.m + 1 + j] = std::move(b.e[j]);
      a.m += 1 + mb;
      for (int j = s + 2; j <= c.m; ++j) c.e[j - 1] = std::move(c.e[j]);
      --c.m;
      writenode(db, st, d, a);
      writenode(db, st, d, c);
      freenode(db, st, nr, b.pos);
    }
  } else {
    IxNode b = readnode(db, st, d, c.e[s - 1].ref);
    const int mb = b.m + 1;
    const int k = (mb - n) / 2;
    if (k > 0) {
      for (int j = a.m; j >= 1; --j) a.e[j + k] = std::move(a.e[j]);
      a.e[k] = c.e[s];
      a.e[k].ref = a.e[0].ref;
      for (int j = 1; j < k; ++j) a.e[j] = std::move(b.e[mb - k + j]);
      a.e[0].ref = b.e[mb - k].ref;
      c.e[s].data = b.e[mb - k].data;
      c.e[s].key = std::move(b.e[mb - k].key);
      b.m = mb - k - 1;
      a.m += k;
      writenode(db, st, d, a);
      writenode(db, st, d, b);
      writenode(db, st, d, c);
    } else {
      if (mb + a.m > d.nk) damaged(db, st);
      b.e[mb] = c.e[s];
      b.e[mb].ref = a.e[0].ref;
      for (int j = 1; j <= a.m; ++j) b.e[mb + j] = std::move(a.e[j]);
      b.m = mb + a.m;
      --c.m;
      writenode(db, st, d, b);
      writenode(db, st, d, c);
      freenode(db, st, nr, a.pos);
    }
  }
}

// Removes the greatest entry below pos into out; the node's new count.
int delete_last(dbrec& db, IxState& st, int nr, int32_t pos, IxEntry& out, int depth)
{
  if (depth > kMaxLevels) damaged(db, st);
  const IxDesc& d = st.desc[nr];
  int m = 0;
  int32_t child = 0;
  {
    const NodeView v = viewnode(db, st, d, pos);
    m = v.m;
    child = v.ref(m);
  }
  IxNode& a = levelnode(depth);
  if (child != 0) {
    int cm = delete_last(db, st, nr, child, out, depth + 1);
    if (cm >= d.nk / 2) return m;
    readnodeinto(a, db, st, d, pos);
    repair(db, st, nr, a, a.m);
    return a.m;
  }
  const NodeView v = viewnode(db, st, d, pos);
  out.data = v.data(m);
  out.ref = 0;
  out.key.assign(v.key(m));
  return remove_in_place(db, st, d, pos, v, m);
}

// Deletes (k, r) below pos; the node's new count. gone tells whether the
// entry was there.
int delete_below(dbrec& db, IxState& st, int nr, int32_t pos, std::string_view k, int32_t r, bool& gone,
                 int depth)
{
  if (depth > kMaxLevels) damaged(db, st);
  const IxDesc& d = st.desc[nr];
  const int n = d.nk / 2;
  bool fnd = false, leaf = false;
  int x = 0, m = 0;
  int32_t child = 0;
  {
    const NodeView v = viewnode(db, st, d, pos);
    x = nodesearch(v, k, r, fnd);
    m = v.m;
    child = v.ref(x);
    leaf = v.ref(0) == 0;
    if (fnd && leaf) {
      gone = true;
      return remove_in_place(db, st, d, pos, v, x);
    }
  }
  IxNode& a = levelnode(depth);
  if (!fnd) {
    if (child == 0) return m;
    int cm = delete_below(db, st, nr, child, k, r, gone, depth + 1);
    if (!gone || cm >= n) return m;
    readnodeinto(a, db, st, d, pos);
    repair(db, st, nr, a, x);
    return a.m;
  }
  gone = true;
  readnodeinto(a, db, st, d, pos);
  IxEntry last;
  int cm = delete_last(db, st, nr, a.e[x - 1].ref, last, depth + 1);
  a.e[x].data = last.data;
  a.e[x].key = std::move(last.key);
  writenode(db, st, d, a);
  if (cm < n) repair(db, st, nr, a, x - 1);
  return a.m;
}

// Deletes (k, r) from index nr; false when it was not there.
bool delete_key(dbrec& db, IxState& st, int nr, std::string_view key, int32_t r)
{
  IxDesc& d = st.desc[nr];
  bool gone = false;
  if (d.rootpos != 0) {
    int rm = delete_below(db, st, nr, d.rootpos, key.substr(0, kMaxKey), r, gone, 1);
    if (gone && rm == 0) {
      IxNode root = readnode(db, st, d, d.rootpos, true);
      d.rootpos = root.e[0].ref;
      freenode(db, st, nr, root.pos);
    }
  }
  writedesc(db, st, nr);
  droppath(db, nr);
  return gone;
}

// --- walking ---------------------------------------------------------------------

// Follows last children from pos down to a leaf, appending the levels to
// the path behind level lv; the leaf.
IxNode descend_last(dbrec& db, IxState& st, const IxDesc& d, int32_t pos, int& lv)
{
  IxNode a;
  while (pos != 0) {
    if (lv >= kMaxLevels) damaged(db, st);
    a = readnode(db, st, d, pos);
    ++lv;
    db.pathpos[lv] = pos;
    db.pathidx[lv] = static_cast<int8_t>(a.m);
    pos = a.e[a.m].ref;
  }
  return a;
}

// One step along the path; false when it runs out (the flag of that end
// is set). The record number of the entry reached goes to recno.
bool step(dbrec& db, IxState& st, int dir)
{
  const IxDesc& d = st.desc[db.pathindex];
  int lv = db.pathlevel;
  IxNode a = readnode(db, st, d, db.pathpos[lv]);
  int i = db.pathidx[lv];
  if (i < 0 || i > a.m) damaged(db, st);
  if (dir > 0) {
    if (a.e[i].ref != 0) {
      int32_t pos = a.e[i].ref;
      for (;;) {
        if (lv >= kMaxLevels) damaged(db, st);
        a = readnode(db, st, d, pos);
        ++lv;
        db.pathpos[lv] = pos;
        if (a.e[0].ref == 0) break;
        db.pathidx[lv] = 0;
        pos = a.e[0].ref;
      }
      db.pathidx[lv] = 1;
      db.recno = a.e[1].data;
    } else if (i >= a.m) {
      for (;;) {
        if (--lv < 1) {
          db.pathlevel = 0;
          db.deof = true;
          return false;
        }
        a = readnode(db, st, d, db.pathpos[lv]);
        db.pathidx[lv] = static_cast<int8_t>(db.pathidx[lv] + 1);
        if (db.pathidx[lv] <= a.m) break;
      }
      db.recno = a.e[db.pathidx[lv]].data;
    } else {
      db.pathidx[lv] = static_cast<int8_t>(i + 1);
      db.recno = a.e[i + 1].data;
    }
  } else {
    if (i < 1) damaged(db, st);
    if (a.e[i - 1].ref != 0) {
      db.pathidx[lv] = static_cast<int8_t>(i - 1);
      a = descend_last(db, st, d, a.e[i - 1].ref, lv);
      db.recno = a.e[a.m].data;
    } else if (i == 1) {
      for (;;) {
        if (--lv < 1) {
          db.pathlevel = 0;
          db.dbof = true;
          return false;
        }
        if (db.pathidx[lv] >= 1) break;
      }
      a = readnode(db, st, d, db.pathpos[lv]);
      if (db.pathidx[lv] > a.m) damaged(db, st);
      db.recno = a.e[db.pathidx[lv]].data;
    } else {
      db.pathidx[lv] = static_cast<int8_t>(i - 1);
      db.recno = a.e[i - 1].data;
    }
  }
  db.pathlevel = static_cast<uint8_t>(lv);
  return true;
}

// Rebuilds the node path of the current record in the current index.
// mustfind: the record's key must be there (else it must not, and the
// position moves on to the next greater entry).
void rebuild_path(dbrec& db, IxState& st, bool mustfind, const std::vector<uint8_t>& image)
{
  const int nr = db.actindex;
  db.pathindex = static_cast<uint16_t>(nr);
  int32_t res = search_tree(db, st, nr, formkey(db, st.desc[nr], image), db.recno);
  if (mustfind && !found) {
    st.damaged = true;
    mark_dirty(db, st);
    dbinterr("Ha! Fataler Fehler! Satz futsch!");
  }
  if (!mustfind) {
    if (found) {
      st.damaged = true;
      mark_dirty(db, st);
      dbinterr("Huch! \x9a" "berfl\x81ssiger Datensatz!");
    }
    if (!db.deof) db.recno = res;
  }
}

// Reads the record an index entry names, as dbgo does.
void go_record(dbrec& db, IxState& st, int32_t recno)
{
  // A key of a record that is not in the file (a failed write left it):
  // the index does not fit the table.
  if (recno < 1 || recno > db.hd.recs) damaged(db, st);
  db.recno = recno;
  db_readrec(db, true);
  if (db.recbuf[0] & 1) {
    // The index names a deleted record: it no longer fits the table.
    db.deof = true;
    st.damaged = true;
    mark_dirty(db, st);
    dbinterr("dbGo auf gel\x94schten Datensatz!");
  }
  db.dbof = db.deof = false;
}

// --- opening and building ----------------------------------------------------------

// The table's file name with extension, without directory.
std::string tablefile(const std::string& dbname)
{
  auto cut = dbname.find_last_of("/\\:");
  return cut == std::string::npos ? dbname : dbname.substr(cut + 1);
}

// The size a key of these fields counts.
int keysize_of(const dbFeldListe& fl, const IxDesc& d)
{
  int size = 0;
  for (int j = 0; j < d.feldanz; ++j) {
    const dbFeldTyp& f = fl.feld[d.ifeld[j] & 0x0fff];
    size += f.ftyp == dbTypString ? f.fsize - 1 : f.fsize;
  }
  return size;
}

void mark_indexed(dbrec& db, const IxState& st)
{
  for (int i = 1; i <= st.indizes; ++i)
    for (int j = 0; j < st.desc[i].feldanz; ++j) db.feldlist->feld[st.desc[i].ifeld[j] & 0x0fff].indexed = true;
}

// Parses the key expression of index i given by the callback.
IxDesc parse_expression(dbrec& db, dbIndexCRec& r)
{
  IxDesc d;
  std::string expr = r.indexstr;
  int keysize = 0;
  if (!expr.empty() && expr[0] == '!') {
    d.computed = true;
    keysize = r.indexsize;
    d.keyfunc = r.indexfunc;
    expr.erase(0, 1);
  }
  expr = db_upper(expr) + "/";
  size_t start = 0;
  while (start < expr.size()) {
    size_t slash = expr.find('/', start);
    std::string name = expr.substr(start, slash - start);
    start = slash + 1;
    uint16_t mark = 0;
    if (!name.empty() && name[0] == '+') {
      name.erase(0, 1);
      mark = 0x8000;
    }
    name = name.substr(0, 10);
    int nr = dbgetfeldnr(&db, name);
    if (nr < 0 || d.feldanz >= 7) dbinterr("Ung\x81ltiges Index-Feld: " + name);
    d.ifeld[d.feldanz++] = static_cast<uint16_t>(nr | mark);
    db.feldlist->feld[nr].indexed = true;
    const dbFeldTyp& f = db.feldlist->feld[nr];
    if (!d.computed) keysize += f.ftyp == dbTypString ? f.fsize - 1 : f.fsize;
  }
  if (keysize > static_cast<int>(kMaxKey)) {
    dbconsoleline("<DB> interner Fehler: zu gro\xe1" "er Indexschl\x81ssel");
    dbfatalexit();
  }
  d.keysize = static_cast<uint8_t>(keysize);
  d.nk = static_cast<uint8_t>(2 * order_of(keysize));
  d.irsize = static_cast<uint16_t>((keysize + 9) * d.nk + 10);
  return d;
}

// Memory for the build's large arrays. Fresh memory costs a page fault
// per 4 KB page at its first touch, which took most of a build's time:
// arrays of a megabyte and more are mapped on their own, aligned for and
// advised to take huge pages (one fault per 2 MB where the system allows
// it; where it does not, they are ordinary pages as before).
template <class T>
struct BuildAlloc {
  using value_type = T;
  BuildAlloc() = default;
  template <class U>
  BuildAlloc(const BuildAlloc<U>&) noexcept
  {
  }
  static constexpr size_t kLarge = size_t{1} << 20;
  static constexpr size_t kHuge = size_t{2} << 20;
  static size_t mapped(size_t n) { return (n * sizeof(T) + kHuge - 1) / kHuge * kHuge; }
  T* allocate(size_t n)
  {
    if (n * sizeof(T) < kLarge) return std::allocator<T>().allocate(n);
    const size_t len = mapped(n);
    void* p = ::mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // The part on a 2 MB boundary is kept, the rest given back.
    auto* base = static_cast<char*>(p);
    const size_t lead = (kHuge - reinterpret_cast<uintptr_t>(base) % kHuge) % kHuge;
    if (lead > 0) ::munmap(base, lead);
    ::munmap(base + lead + len, kHuge - lead);
    ::madvise(base + lead, len, MADV_HUGEPAGE);
    return reinterpret_cast<T*>(base + lead);
  }
  void deallocate(T* p, size_t n) noexcept
  {
    if (n * sizeof(T) < kLarge)
      std::allocator<T>().deallocate(p, n);
    else
      ::munmap(p, mapped(n));
  }
  template <class U>
  bool operator==(const BuildAlloc<U>&) const noexcept
  {
    return true;
  }
};
template <class T>
using BuildVector = std::vector<T, BuildAlloc<T>>;

// The keys of one index gathered by a build, packed one behind the other
// in slots of the key size and a length byte (a std::string per key would
// take eight times the memory for short keys, and the build's time goes
// mostly into touching fresh memory).
class KeyStore {
 public:
  explicit KeyStore(size_t keysize = 0) : stride_(keysize + 1) {}
  void reserve(size_t n) { bytes_.reserve(n * stride_); }
  // Appends k (at most the key size); its number.
  uint32_t add(std::string_view k)
  {
    const size_t at = bytes_.size();
    bytes_.resize(at + stride_);
    const size_t len = std::min(k.size(), stride_ - 1);
    bytes_[at] = static_cast<uint8_t>(len);
    std::memcpy(&bytes_[at + 1], k.data(), len);
    return static_cast<uint32_t>(at / stride_);
  }
  std::string_view operator[](uint32_t i) const
  {
    const uint8_t* p = &bytes_[static_cast<size_t>(i) * stride_];
    return {reinterpret_cast<const char*>(p + 1), p[0]};
  }
  void clear() { bytes_ = {}; }

 private:
  size_t stride_;
  BuildVector<uint8_t> bytes_;
};

// A key of the build: its first eight bytes as a number (in the order of
// the bytes, zeros after the end), its record and where the whole key is.
struct Sortkey {
  uint64_t prefix;
  int32_t recno;
  uint32_t at;
};

// Sorts by key, then record number, in place (a second array of the keys
// would be fresh memory, which is what a build's time goes into): a radix
// sort on the prefixes from their first byte on, each bucket then by its
// next byte (a byte the same in the whole bucket is passed over); small
// buckets and runs of equal prefixes by the whole keys.
void sortkeys(BuildVector<Sortkey>& v, const KeyStore& text)
{
  auto less = [&text](const Sortkey& a, const Sortkey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.at != b.at) {
      const int c = text[a.at].compare(text[b.at]);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  };
  struct Part {
    Sortkey* first;
    size_t n;
    int shift;
  };
  std::vector<Part> todo{{v.data(), v.size(), 56}};
  while (!todo.empty()) {
    const Part part = todo.back();
    todo.pop_back();
    Sortkey* const a = part.first;
    if (part.n < 64 || part.shift < 0) {
      std::sort(a, a + part.n, less);
      continue;
    }
    const int shift = part.shift;
    auto byte = [shift](const Sortkey& k) { return static_cast<size_t>((k.prefix >> shift) & 0xff); };
    std::array<size_t, 256> count{};
    for (size_t i = 0; i < part.n; ++i) ++count[byte(a[i])];
    if (count[byte(a[0])] == part.n) {
      todo.push_back({a, part.n, shift - 8});
      continue;
    }
    std::array<size_t, 256> next{}, end{};
    size_t sum = 0;
    for (size_t b = 0; b < 256; ++b) {
      next[b] = sum;
      sum += count[b];
      end[b] = sum;
    }
    // Each key is moved straight to the next free place of its bucket, the
    // key found there goes on to its own, until one belongs where the cycle
    // began.
    for (size_t b = 0; b < 256; ++b) {
      while (next[b] < end[b]) {
        Sortkey x = a[next[b]];
        for (size_t d = byte(x); d != b; d = byte(x)) std::swap(x, a[next[d]++]);
        a[next[b]++] = x;
      }
    }
    for (size_t b = 0; b < 256; ++b)
      if (count[b] > 1) todo.push_back({a + end[b] - count[b], count[b], shift - 8});
  }
}

// Builds index nr bottom-up from its entries in key order: the nodes of a
// level are filled evenly, as full as the order allows (every node but the
// root keeps at least n entries), and the entries between them rise to the
// level above (the sorted keys serve as the entries, without a copy).
// Returns the root's position, 0 for no entries.
int32_t bulkload(dbrec& db, IxState& st, int nr, const KeyStore& text, BuildVector<Sortkey> items)
{
  const IxDesc& d = st.desc[nr];
  const size_t nk = d.nk;
  const size_t esize = d.keysize + 9u;
  BuildVector<int32_t> kids(items.size() + 1, 0);
  // One node of count entries from items[from], with their children. The
  // build's image grows by the node (zeros), whose entries are put in place.
  auto put = [&](size_t from, size_t count) {
    const int32_t pos = allocnode(db, st, nr);
    if (!st.image || pos != static_cast<int64_t>(st.image->size())) damaged(db, st);
    st.image->resize(st.image->size() + d.irsize, 0);
    uint8_t* b = st.image->data() + pos;
    db_put16(b, static_cast<uint16_t>(count));
    db_put32(b + 6, kids[from]);
    for (size_t j = 0; j < count; ++j) {
      uint8_t* p = b + 10 + j * esize;
      const std::string_view k = text[items[from + j].at];
      db_put32(p, items[from + j].recno);
      db_put32(p + 4, kids[from + j + 1]);
      const size_t len = std::min<size_t>(k.size(), d.keysize);
      p[8] = static_cast<uint8_t>(len);
      std::memcpy(p + 9, k.data(), len);
    }
    return pos;
  };
  for (;;) {
    const size_t m = items.size();
    if (m == 0) return kids[0];
    if (m <= nk) return put(0, m);
    // Each node takes its entries and the one behind it (the last node's
    // is counted but does not exist).
    const size_t total = m + 1;
    const size_t k = (total + nk) / (nk + 1);
    BuildVector<Sortkey> up;
    BuildVector<int32_t> upkids;
    up.reserve(k);
    upkids.reserve(k + 1);
    size_t idx = 0;
    for (size_t g = 0; g < k; ++g) {
      const size_t take = total / k + (g < total % k ? 1 : 0) - 1;
      upkids.push_back(put(idx, take));
      idx += take;
      if (g + 1 < k) up.push_back(items[idx++]);
    }
    items = std::move(up);
    kids = std::move(upkids);
  }
}

// Writes the in-memory image of the whole file beside the old one, forces
// it to the disk and renames it into place.
void write_image(dbrec& db, const std::vector<uint8_t>& image)
{
  const std::string path = db_dosname(ixname(db));
  FileReplacement out(path, 0600, path + ".$$$");
  if (!out.write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size())) || !out.commit())
    dbioerr(doserror(out.error()));
}

// Builds the whole .IX1 from the table and opens it. The file is written
// beside the old one and renamed into place when complete. Without room
// for it (a full disk) the index stays in memory: the table can be read
// and changed, and the file is written at a close with room again.
void build(dbrec& db, std::unique_ptr<IxState>& stp)
{
  struct Restore {
    dbrec& db;
    IxState& st;
    ~Restore()
    {
      if (!st.inmemory) {
        st.image = nullptr;
        st.memimage = {};
      }
      dbenableindexcache();
    }
  };
  try {
    dbdisableindexcache();
  } catch (const DbIoError&) {
    // Another table's nodes found no room: its index file took the failure
    // and is rebuilt at its next open. This table's build goes on.
  }
  db.ixfile.close();
  stp = std::make_unique<IxState>();
  IxState& st = *stp;
  std::vector<uint8_t>& image = st.memimage;
  Restore restore{db, st};
  st.image = &image;
  st.ixversion = indexversion;

  dbIndexCRec r;
  r.df = tablefile(db.dbname);
  dbcallicp(r, 1);
  st.indizes = r.indexnr;
  st.hdsize = static_cast<uint16_t>((st.indizes + 1) * 32);
  image.assign(st.hdsize, 0);
  st.desc.assign(st.indizes + 1u, IxDesc{});
  for (int i = 1; i <= st.indizes; ++i) {
    r.indexnr = static_cast<uint8_t>(i);
    r.indexstr.clear();
    r.indexfunc = nullptr;
    r.indexsize = 0;
    dbcallicp(r, 2);
    st.desc[i] = parse_expression(db, r);
    writedesc(db, st, i);
  }

  db.indexopen = false;
  dbcallicp(r, 3);
  // The keys are gathered, sorted and the trees built bottom-up. The sort
  // moves small records: the first eight key bytes as a number (in the
  // order of the bytes), the record number and where the whole key is;
  // whole keys are compared only where the first eight bytes agree.
  auto prefix_of = [](std::string_view k) {
    uint64_t v = 0;
    for (size_t j = 0; j < 8; ++j) v = (v << 8) | (j < k.size() ? static_cast<uint8_t>(k[j]) : 0u);
    return v;
  };
  std::vector<KeyStore> keytext;
  std::vector<BuildVector<Sortkey>> keys(st.indizes + 1u);
  keytext.emplace_back();
  for (int i = 1; i <= st.indizes; ++i) {
    keytext.emplace_back(std::min<size_t>(st.desc[i].keysize, kMaxKey));
    keytext[i].reserve(static_cast<size_t>(std::max(0, db.hd.reccount)));
    keys[i].reserve(static_cast<size_t>(std::max(0, db.hd.reccount)));
  }
  auto add = [&] {
    r.percent = static_cast<uint8_t>(db.hd.recs > 0 ? int64_t{db.recno} * 100 / db.hd.recs : 100);
    dbcallicp(r, 4);
    for (int i = 1; i <= st.indizes; ++i) {
      const uint32_t at = keytext[i].add(formkey(db, st.desc[i], db.recbuf));
      keys[i].push_back({prefix_of(keytext[i][at]), db.recno, at});
    }
  };
  if (dl) {
    // With the trace on, the walk shows every record read.
    for (dbgotop(&db); !db.deof; dbskip(&db, 1)) add();
  } else {
    // The same walk in physical order, the slots read 256 KB at a time
    // into one buffer (not cleared first: each read fills what is used).
    dbflush(&db);
    const int32_t per = std::max(1, (256 << 10) / db.hd.recsize);
    const auto chunk = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(per) * db.hd.recsize);
    for (int32_t first = 1; first <= db.hd.recs; first += per) {
      const int32_t count = std::min(per, db.hd.recs - first + 1);
      int rc = db.dbfile.read(db_slotpos(db, first), chunk.get(), static_cast<size_t>(count) * db.hd.recsize);
      if (rc != 0) dbioerr(rc);
      for (int32_t j = 0; j < count; ++j) {
        const uint8_t* slot = chunk.get() + static_cast<size_t>(j) * db.hd.recsize;
        if (slot[0] & 1) continue;
        std::memcpy(db.recbuf.data(), slot, db.hd.recsize);
        db.recno = first + j;
        add();
      }
    }
    db.recno = db.hd.recs + 1;
    db.dbof = false;
    db.deof = true;
  }
  // The file's final size is known: its memory is taken at once.
  size_t total = image.size();
  for (int i = 1; i <= st.indizes; ++i) {
    size_t m = keys[i].size(), nodes = 0;
    const size_t nk = st.desc[i].nk;
    for (; m > nk; m = (m + 1 + nk) / (nk + 1) - 1) nodes += (m + 1 + nk) / (nk + 1);
    total += (nodes + (m > 0 ? 1 : 0)) * st.desc[i].irsize;
  }
  image.reserve(total);
  for (int i = 1; i <= st.indizes; ++i) {
    const KeyStore& text = keytext[i];
    sortkeys(keys[i], text);
    st.desc[i].rootpos = bulkload(db, st, i, text, std::move(keys[i]));
    keytext[i].clear();
    writedesc(db, st, i);
  }
  dbcallicp(r, 6);

  st.stamp = table_stamp(db);
  auto hb = encode_header(st, false);
  std::memcpy(image.data(), hb.data(), hb.size());
  db.indexopen = true;
  db.pathlevel = 0;
  try {
    write_image(db, image);
  } catch (const DbIoError& e) {
    if (e.code() != 101) throw;
    // The old file no longer fits the table: it goes, and gives its room.
    db_safedeletefile(ixname(db));
    st.inmemory = true;
    dbconsoleline("<DB> " + ixname(db) + ": Datentr\x84ger voll - Index vorerst nur im Speicher");
    return;
  }
  int rc = open_ixfile(db);
  if (rc != 0) dbioerr(rc);
}

// Reads the header and descriptors; false when the file cannot serve the
// table and is to be rebuilt.
bool read_file(dbrec& db, IxState& st)
{
  uint8_t h[32];
  if (db.ixfile.read(0, h, 32) != 0) return false;
  if (std::memcmp(h, kIxMagic, 4) != 0) {
    db.ixfile.close();
    dbinterr("fehlerhafte Indexdatei: " + ixname(db));
  }
  st.indizes = db_get16(h + 4);
  st.ixversion = h[6];
  st.hdsize = db_get16(h + 16);
  for (int i = 0; i < 3; ++i) st.stamp[i] = db_get32(h + 20 + 4 * i);
  const char* why = nullptr;
  const int64_t fsize = db.ixfile.size();
  if (st.hdsize != (st.indizes + 1) * 32 || fsize < st.hdsize)
    why = "header";
  else if (h[kStateByte] != 0)
    why = "left open for changes";
  else if (st.stamp != table_stamp(db))
    why = "table changed without its index";
  std::vector<uint8_t> b(st.hdsize > 32 ? st.hdsize - 32u : 0u);
  if (!why && db.ixfile.read(32, b.data(), b.size()) != 0) why = "descriptors";
  st.desc.assign(st.indizes + 1u, IxDesc{});
  const dbFeldListe& fl = *db.feldlist;
  for (int i = 1; !why && i <= st.indizes; ++i) {
    const uint8_t* p = &b[32 * (i - 1)];
    IxDesc& d = st.desc[i];
    d.feldanz = p[0] & 0x7f;
    d.computed = p[0] & 0x80;
    for (int j = 0; j < 7; ++j) d.ifeld[j] = db_get16(p + 2 + 2 * j);
    d.nk = p[16];
    d.keysize = p[17];
    d.irsize = db_get16(p + 18);
    d.freepos = db_get32(p + 20);
    d.rootpos = db_get32(p + 24);
    bool ok = d.feldanz >= 1 && d.feldanz <= 7 && d.keysize <= kMaxKey;
    for (int j = 0; ok && j < d.feldanz; ++j) ok = (d.ifeld[j] & 0x0fff) <= fl.felder;
    ok = ok && (d.computed || d.keysize == keysize_of(fl, d)) && d.nk == 2 * order_of(d.keysize) &&
         d.irsize == (d.keysize + 9) * d.nk + 10;
    for (int32_t pos : {d.freepos, d.rootpos})
      ok = ok && (pos == 0 || (pos >= st.hdsize && pos + int64_t{d.irsize} <= fsize));
    if (!ok) why = "descriptor";
  }
  if (why) {
    debuglog("DWDB", ixname(db) + ": " + why + ", rebuilding", 2);
    return false;
  }
  // A computed key's function comes from the callback; its keys are
  // formed from the fields named after the "!".
  for (int i = 1; i <= st.indizes; ++i) {
    IxDesc& d = st.desc[i];
    if (!d.computed) continue;
    dbIndexCRec r;
    r.df = tablefile(db.dbname);
    r.indexnr = static_cast<uint8_t>(i);
    dbcallicp(r, 2);
    if (r.indexsize != d.keysize) dbinterr("Index(datei?) fehlerhaft!");
    d.keyfunc = r.indexfunc;
  }
  return true;
}

// --- the engine ----------------------------------------------------------------------

class BTreeEngine final : public DbIndexEngine {
 public:
  void open(dbrec& db) override
  {
    auto st = std::make_unique<IxState>();
    const std::string path = db_dosname(ixname(db));
    bool ok = db_file_exists(path) && open_ixfile(db) == 0 && read_file(db, *st);
    if (ok) {
      mark_indexed(db, *st);
      db.indexopen = true;
    } else {
      build(db, st);
    }
    db.ix = std::move(st);
    db.pathindex = 0;
    db.actindex = 0;
    db.pathlevel = 0;
    if (state(db).indizes >= 1) dbsetindex(&db, 1);
  }

  void close(dbrec& db, bool temporary) override
  {
    auto* st = dynamic_cast<IxState*>(db.ix.get());
    if (st && st->inmemory && !st->damaged && !db.dbfile.failed()) {
      // An index kept in memory for want of room: its file now, if there
      // is room; else the next open builds it again.
      try {
        st->stamp = table_stamp(db);
        auto hb = encode_header(*st, false);
        std::memcpy(st->memimage.data(), hb.data(), hb.size());
        write_image(db, st->memimage);
        st->inmemory = false;
        st->image = nullptr;
        st->memimage = {};
      } catch (const DbIoError&) {
        dbconsoleline("<DB> " + ixname(db) + ": Datentr\x84ger voll - Index wird neu angelegt");
      }
      if (temporary) return;
    }
    if (st && db.ixfile.is_open()) {
      // The mark goes only when everything reached the file; a failure
      // leaves it, and the next open rebuilds.
      // After a failed write to the table or its index the index may not
      // match the table: it keeps its mark and is rebuilt.
      if (db.dbfile.failed() || db.ixfile.failed() || db.voided) st->damaged = true;
      try {
        if (!st->damaged) {
          db_cache_flush(db);
          flushdescs(db, *st);
        }
        if (!st->damaged && (st->dirty || st->stamp != table_stamp(db))) {
          db.ixfile.sync();
          st->stamp = table_stamp(db);
          auto hb = encode_header(*st, false);
          db.ixfile.write(0, hb.data(), hb.size());
          db.ixfile.sync();
          st->dirty = false;
        }
      } catch (const DbError&) {
        dbconsoleline("<DB> interner Fehler beim Schlie\xe1" "en von " + ixname(db));
      }
    }
    db.ixfile.close();
    db_cache_forget(db);
    if (!temporary) db.ix.reset();
  }

  void reopen(dbrec& db) override
  {
    auto* st = dynamic_cast<IxState*>(db.ix.get());
    if (st && st->inmemory) return;
    int rc = open_ixfile(db);
    if (rc != 0) dbioerr(rc);
  }

  void rebuild(dbrec& db) override
  {
    db.ixfile.close();
    db_cache_forget(db);
    db.ix.reset();
    db.indexopen = false;
    db_safedeletefile(ixname(db));
    open(db);
  }

  void update_keys(dbrec& db) override
  {
    IxState& st = state(db);
    for (int i = 1; i <= st.indizes; ++i) {
      std::string k = formkey(db, st.desc[i], db.recbuf);
      if (db.newrec) {
        mark_dirty(db, st);
        insert_key(db, st, i, k, db.recno);
        continue;
      }
      std::string old = formkey(db, st.desc[i], db.orecbuf);
      if (old == k) continue;
      mark_dirty(db, st);
      if (!delete_key(db, st, i, old, db.recno)) lost_key(db, st);
      insert_key(db, st, i, k, db.recno);
    }
  }

  void undo_keys(dbrec& db) override
  {
    IxState& st = state(db);
    for (int i = 1; i <= st.indizes; ++i) {
      std::string k = formkey(db, st.desc[i], db.recbuf);
      if (db.newrec) {
        if (!delete_key(db, st, i, k, db.recno)) lost_key(db, st);
        continue;
      }
      std::string old = formkey(db, st.desc[i], db.orecbuf);
      if (old == k) continue;
      if (!delete_key(db, st, i, k, db.recno)) lost_key(db, st);
      insert_key(db, st, i, old, db.recno);
    }
  }

  void delete_keys(dbrec& db) override
  {
    IxState& st = state(db);
    st.successor = successor(db, st);
    for (int i = 1; i <= st.indizes; ++i) {
      mark_dirty(db, st);
      if (!delete_key(db, st, i, formkey(db, st.desc[i], db.recbuf), db.recno)) lost_key(db, st);
    }
  }

  void check_path(dbrec& db) override
  {
    if (db.pathindex != db.actindex) {
      db.pathlevel = 0;
      db.pathindex = db.actindex;
    }
  }

  void skip(dbrec& db, int32_t n) override
  {
    IxState& st = state(db);
    if (n < 0 && db.deof) dbinterr("Skip at EOF");
    if (n > 0 && db.dbof) dbinterr("Skip at BOF");
    if (db.dbof || db.deof) return;
    if (db.pathlevel == 0) rebuild_path(db, st, true, db.recbuf);
    if (n == 0) {
      db_readrec(db, true);
      return;
    }
    for (int32_t c = 0; c < std::abs(n); ++c) {
      if (!step(db, st, n > 0 ? 1 : -1)) return;
      if (db.recno < 1 || db.recno > db.hd.recs) damaged(db, st);
      db_readrec(db, true);
    }
  }

  void gotop(dbrec& db) override { dbseek(&db, db.actindex, ""); }

  void goend(dbrec& db) override
  {
    IxState& st = state(db);
    dbflush(&db);
    const IxDesc& d = st.desc[db.actindex];
    db.pathindex = db.actindex;
    db.pathlevel = 0;
    if (d.rootpos == 0) {
      db.dbof = db.deof = true;
      return;
    }
    db.dbof = db.deof = false;
    int lv = 0;
    IxNode a = descend_last(db, st, d, d.rootpos, lv);
    db.pathlevel = static_cast<uint8_t>(lv);
    go_record(db, st, a.e[a.m].data);
  }

  void after_delete(dbrec& db) override
  {
    IxState& st = state(db);
    const int32_t next = std::exchange(st.successor, -1);
    if (next >= 0) {
      // Known before the delete: on to it without a search; the path is
      // built again when a skip asks for it.
      db.pathlevel = 0;
      if (next == 0) {
        db.dbof = st.desc[db.actindex].rootpos == 0;
        db.deof = true;
        return;
      }
      go_record(db, st, next);
      return;
    }
    // The slot's first bytes now hold the free-chain link: the key comes
    // from the image the record had before.
    rebuild_path(db, st, false, db.orecbuf);
    if (!db.dbof && !db.deof) db_readrec(db, true);
  }

  void forget(dbrec& db) override { db_cache_forget(db); }

 private:
  // The record after the current one in the current index, taken from the
  // node path while it still stands on the current record (a seek or skip
  // just built it): 0 at the end, -1 when the path does not tell (after
  // the delete a search finds the next record then).
  static int32_t successor(dbrec& db, IxState& st)
  {
    const int nr = db.actindex;
    if (nr == 0 || db.pathindex != nr || db.pathlevel == 0) return -1;
    const IxDesc& d = st.desc[nr];
    const int lv = db.pathlevel;
    int32_t child = 0;
    {
      const NodeView v = viewnode(db, st, d, db.pathpos[lv]);
      const int i = db.pathidx[lv];
      if (i < 1 || i > v.m || v.data(i) != db.recno || v.key(i) != formkey(db, d, db.recbuf)) return -1;
      child = v.ref(i);
      if (child == 0 && i < v.m) return v.data(i + 1);
    }
    // Down to the first entry of the right subtree, else up to the first
    // level with an entry right of the path.
    for (int depth = lv; child != 0; ++depth) {
      if (depth >= kMaxLevels) damaged(db, st);
      const NodeView v = viewnode(db, st, d, child);
      if (v.ref(0) == 0) return v.data(1);
      child = v.ref(0);
    }
    for (int l = lv - 1; l >= 1; --l) {
      const NodeView v = viewnode(db, st, d, db.pathpos[l]);
      const int i = db.pathidx[l];
      if (i < 0 || i > v.m) return -1;
      if (i < v.m) return v.data(i + 1);
    }
    return 0;
  }

  // An old key that should be there is not: the index does not fit the
  // table. It is rebuilt at the next open.
  static void lost_key(dbrec& db, IxState& st)
  {
    st.damaged = true;
    debuglog("DWDB", ixname(db) + ": key missing, rebuilding at the next open", 1);
  }
};

}  // namespace

// --- application interface ---------------------------------------------------------

DbIndexEngine& db_btree_engine()
{
  static BTreeEngine engine;
  return engine;
}

IxState* db_ixstate(dbrec& db)
{
  return db.indexopen ? dynamic_cast<IxState*>(db.ix.get()) : nullptr;
}

void dbsetindexversion(uint8_t v)
{
  indexversion = v;
}

uint8_t dbgetindexversion(const std::string& filename)
{
  DbFile f;
  if (f.open(db_dosname(filename)) != 0) return 255;
  uint8_t h[32];
  if (f.read(0, h, 32) != 0) return 255;
  return h[6];
}

void dbsetindex(DB dbp, uint16_t nr)
{
  dbrec& db = *dbp;
  if (nr == db.actindex) return;
  auto* st = dynamic_cast<IxState*>(db.ix.get());
  if (!db.indexopen || !st || nr > st->indizes) dbinterr("falsche Index-Nr.: " + std::to_string(nr));
  db.actindex = nr;
  db.pathlevel = 0;
}

uint16_t dbgetindex(DB dbp)
{
  return dbp->actindex;
}

void dbseek(DB dbp, uint16_t nr, std::string_view key)
{
  dbrec& db = *dbp;
  dbflush(dbp);
  auto* st = dynamic_cast<IxState*>(db.ix.get());
  if (!db.indexopen || !st || nr < 1 || nr > st->indizes) dbinterr("falsche Index-Nr.: " + std::to_string(nr));
  int32_t res = search_tree(db, *st, nr, key, 0);
  db.pathindex = nr;
  if (!found && db.deof) return;
  go_record(db, *st, res);
}

void dbflushindex(DB dbp)
{
  if (!dbp || !dbp->indexopen || !dbp->ixfile.is_open()) return;
  db_cache_flush(*dbp);
  if (auto* st = db_ixstate(*dbp)) flushdescs(*dbp, *st);
}

bool dbfound()
{
  return found;
}

std::string dblongstr(int32_t l)
{
  auto u = static_cast<uint32_t>(l);
  return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}

std::string dbintstr(int16_t i)
{
  auto u = static_cast<uint16_t>(i);
  return {static_cast<char>(u >> 8), static_cast<char>(u)};
}

std::string db_ix_key(dbrec& db, int nr, bool old)
{
  IxState& st = state(db);
  return formkey(db, st.desc.at(nr), old ? db.orecbuf : db.recbuf);
}

IxNode db_ix_readnode(dbrec& db, int nr, int32_t pos)
{
  IxState& st = state(db);
  return readnode(db, st, st.desc.at(nr), pos, true);
}

namespace {

struct Checker {
  Checker(dbrec& db_, IxState& st_, const IxDesc& d_) : db(db_), st(st_), d(d_) {}
  dbrec& db;
  IxState& st;
  const IxDesc& d;
  std::set<int32_t> nodes;
  int leafdepth = -1;
  bool have_last = false;
  std::string lastkey;
  int32_t lastrec = 0;
  std::vector<std::pair<std::string, int32_t>>* out = nullptr;

  std::string walk(int32_t pos, int depth, bool root)
  {
    if (depth > kMaxLevels) return "deeper than " + std::to_string(kMaxLevels) + " levels";
    if (!nodes.insert(pos).second) return "node " + std::to_string(pos) + " reached twice";
    IxNode a = readnode(db, st, d, pos, true);
    if (a.m < (root ? 1 : d.nk / 2) || a.m > d.nk)
      return "node " + std::to_string(pos) + " holds " + std::to_string(a.m) + " keys";
    bool leaf = a.e[0].ref == 0;
    if (leaf && leafdepth < 0) leafdepth = depth;
    if (leaf && depth != leafdepth) return "leaves at depths " + std::to_string(leafdepth) + " and " + std::to_string(depth);
    for (int i = 0; i <= a.m; ++i) {
      if ((a.e[i].ref == 0) != leaf) return "node " + std::to_string(pos) + " mixes leaf and inner links";
      if (i > 0) {
        const IxEntry& e = a.e[i];
        if (have_last && (e.key < lastkey || (e.key == lastkey && e.data <= lastrec)))
          return "entries out of order in node " + std::to_string(pos);
        have_last = true;
        lastkey = e.key;
        lastrec = e.data;
        if (out) out->emplace_back(e.key, e.data);
      }
      if (!leaf) {
        std::string w = walk(a.e[i].ref, depth + 1, false);
        if (!w.empty()) return w;
      }
    }
    return {};
  }
};

}  // namespace

std::string db_ix_check(dbrec& db, int nr)
{
  IxState& st = state(db);
  const IxDesc& d = st.desc.at(nr);
  Checker c{db, st, d};
  if (d.rootpos != 0) {
    std::string w = c.walk(d.rootpos, 1, true);
    if (!w.empty()) return w;
  }
  std::set<int32_t> freed;
  for (int32_t pos = d.freepos; pos != 0;) {
    if (c.nodes.count(pos)) return "free node " + std::to_string(pos) + " is in the tree";
    if (!freed.insert(pos).second) return "free-node list runs in a circle";
    // The link is in the node's image (the cache may hold a newer one).
    std::vector<uint8_t> node(d.irsize);
    if (pos < st.hdsize) return "free node outside the file";
    if (st.image ? rawread(db, st, pos, node.data(), 4) != 0 : db_cache_read(db, node.size(), pos, node.data()) != 0)
      return "free node outside the file";
    pos = db_get32(node.data());
  }
  return {};
}

std::vector<std::pair<std::string, int32_t>> db_ix_entries(dbrec& db, int nr)
{
  IxState& st = state(db);
  std::vector<std::pair<std::string, int32_t>> v;
  Checker c{db, st, st.desc.at(nr)};
  c.out = &v;
  if (st.desc[nr].rootpos != 0) c.walk(st.desc[nr].rootpos, 1, true);
  return v;
}

void db_index_reset()
{
  indexversion = 0;
  found = false;
  db_index_reset_cache();
}

}  // namespace dunrik
