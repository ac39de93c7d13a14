// The node cache shared by the indexes of all open tables: slots of node
// images keyed by (handle, position), found through a hash map. Node
// writes stay in the cache (write-back) and reach the file when the
// table's index is closed or flushed: the index carries its "open for
// changes" mark meanwhile, so a crash rebuilds it. A read miss replaces
// the slot least recently read; a changed image pushed out of its slot
// waits in the write queue, which goes to the files in position order,
// neighbouring nodes in one write, when it is full or at the flush.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <vector>

#include "database/dbindex.h"
#include "database/dbinternal.h"

namespace dunrik {

namespace {

// The largest node a slot takes; larger ones go past the cache.
constexpr size_t kMaxNode = 1067;
// Bytes of changed images the write queue holds before it is written.
constexpr size_t kQueueBytes = size_t{16} << 20;

// A slot holds one node image, sized to the node (the nodes of a small key
// take a fifth of the largest), so the same memory holds more nodes.
struct CachePage {
  bool used = false;
  bool dirty = false;
  dbrec* dbp = nullptr;
  int32_t ofs = 0;
  uint16_t size = 0;
  double lasttick = 0;
  std::vector<uint8_t> page;
};

struct KeyHash {
  size_t operator()(const std::pair<const dbrec*, int32_t>& k) const
  {
    return std::hash<const void*>()(k.first) * 31 + static_cast<size_t>(k.second);
  }
};

std::vector<CachePage> cache;
// Unused slots, and the used ones in the order of their last read or fill
// (a ring through the sentinel index cache.size(), the oldest first).
std::set<size_t> unused;
std::vector<size_t> lprev, lnext;
// Slot of each (handle, position): open addressing with linear probing in
// a table of at least twice the slots, so that it never fills up.
class SlotMap {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  void reset(size_t slots)
  {
    size_t cap = 16;
    while (cap < 2 * slots + 2) cap *= 2;
    t_.assign(cap, Entry{});
    mask_ = cap - 1;
    n_ = 0;
  }
  uint32_t find(const dbrec* db, int32_t pos) const
  {
    if (n_ == 0) return kNone;
    for (size_t i = home(db, pos);; i = (i + 1) & mask_) {
      const Entry& e = t_[i];
      if (e.slot == kNone) return kNone;
      if (e.db == db && e.pos == pos) return e.slot;
    }
  }
  void set(const dbrec* db, int32_t pos, uint32_t slot)
  {
    size_t i = home(db, pos);
    while (t_[i].slot != kNone && !(t_[i].db == db && t_[i].pos == pos)) i = (i + 1) & mask_;
    if (t_[i].slot == kNone) ++n_;
    t_[i] = Entry{db, pos, slot};
  }
  void erase(const dbrec* db, int32_t pos)
  {
    if (n_ == 0) return;
    size_t i = home(db, pos);
    for (;; i = (i + 1) & mask_) {
      if (t_[i].slot == kNone) return;
      if (t_[i].db == db && t_[i].pos == pos) break;
    }
    // Entries behind the hole that could not sit at their home move up, so
    // that no probe sequence is cut.
    for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      if (t_[j].slot == kNone) break;
      const size_t h = home(t_[j].db, t_[j].pos);
      if (((j - h) & mask_) >= ((j - i) & mask_)) {
        t_[i] = t_[j];
        i = j;
      }
    }
    t_[i] = Entry{};
    --n_;
  }
  bool empty() const { return n_ == 0; }

 private:
  struct Entry {
    const dbrec* db = nullptr;
    int32_t pos = 0;
    uint32_t slot = kNone;
  };
  size_t home(const dbrec* db, int32_t pos) const
  {
    uint64_t x = reinterpret_cast<uintptr_t>(db) ^ (static_cast<uint64_t>(static_cast<uint32_t>(pos)) << 16);
    x *= 0x9e3779b97f4a7c15ull;
    return static_cast<size_t>(x >> 32) & mask_;
  }
  std::vector<Entry> t_;
  size_t mask_ = 0;
  size_t n_ = 0;
};
SlotMap where;
uint16_t oldcacheanz = 0;

// Changed images pushed out of their slots, not yet written.
struct Queued {
  dbrec* dbp;
  std::vector<uint8_t> page;
};
// Its entries come and go with the misses: they are taken from a pool, not
// from the heap one by one.
std::pmr::unsynchronized_pool_resource queuepool;
std::pmr::unordered_map<std::pair<const dbrec*, int32_t>, Queued, KeyHash> queue{&queuepool};
size_t queuebytes = 0;
// Image buffers of written queue entries, for slots to fill again.
std::vector<std::vector<uint8_t>> spare;
constexpr size_t kSpares = 4096;

void unqueue(const dbrec& db, int32_t pos)
{
  auto it = queue.find({&db, pos});
  if (it == queue.end()) return;
  queuebytes -= it->second.page.size();
  queue.erase(it);
}

// Writes the queued images of db (nullptr: of every table) in position
// order, a run of neighbouring nodes in one write, and takes them off the
// queue. Images are taken off before their write: after a failure the
// index keeps its mark and is rebuilt.
void write_queue(const dbrec* db)
{
  std::vector<std::pair<std::pair<const dbrec*, int32_t>, Queued>> out;
  for (auto it = queue.begin(); it != queue.end();) {
    if (db && it->first.first != db) {
      ++it;
      continue;
    }
    queuebytes -= it->second.page.size();
    out.emplace_back(it->first, std::move(it->second));
    it = queue.erase(it);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.first.first != b.first.first ? std::less<const dbrec*>()(a.first.first, b.first.first)
                                          : a.first.second < b.first.second;
  });
  // A run goes out in pieces of at most kRunBytes, gathered in one buffer
  // used again and again (one growing buffer for a whole tree written at
  // its close would be copied at every growth).
  constexpr size_t kRunBytes = size_t{256} << 10;
  std::vector<uint8_t> run;
  run.reserve(kRunBytes + kMaxNode);
  std::exception_ptr failed;
  for (size_t i = 0; i < out.size();) {
    dbrec* d = out[i].second.dbp;
    const int32_t start = out[i].first.second;
    run.assign(out[i].second.page.begin(), out[i].second.page.end());
    size_t j = i + 1;
    while (j < out.size() && out[j].second.dbp == d && run.size() < kRunBytes &&
           out[j].first.second == start + static_cast<int64_t>(run.size())) {
      run.insert(run.end(), out[j].second.page.begin(), out[j].second.page.end());
      ++j;
    }
    for (size_t k = i; k < j && spare.size() < kSpares; ++k) spare.push_back(std::move(out[k].second.page));
    // A file that failed takes nothing more (its index is rebuilt at the
    // next open); the other tables' nodes still reach their files, so that
    // one table's full disk never leaves another's index half written.
    try {
      if (!d->ixfile.failed()) d->ixfile.write(start, run.data(), run.size());
    } catch (const DbError&) {
      if (!failed) failed = std::current_exception();
    }
    i = j;
  }
  if (failed) std::rethrow_exception(failed);
}

// The cache's clock is a counter: only the order of the readings counts.
double counter = 0;
double now()
{
  return counter += 1;
}

void unlink(size_t i)
{
  lnext[lprev[i]] = lnext[i];
  lprev[lnext[i]] = lprev[i];
}

void to_tail(size_t i)
{
  const size_t z = cache.size();
  lprev[i] = lprev[z];
  lnext[i] = z;
  lnext[lprev[z]] = i;
  lprev[z] = i;
}

// The highest unused slot, else the one read or filled least recently.
size_t victim()
{
  if (!unused.empty()) return *unused.rbegin();
  return lnext[cache.size()];
}

void reset_slots(size_t n)
{
  queue.clear();
  spare.clear();
  queuebytes = 0;
  cache.assign(n, CachePage{});
  where.reset(n);
  unused.clear();
  for (size_t i = 0; i < n; ++i) unused.insert(i);
  lprev.assign(n + 1, n);
  lnext.assign(n + 1, n);
}

CachePage* lookup(const dbrec& db, int32_t pos)
{
  const uint32_t i = where.find(&db, pos);
  return i == SlotMap::kNone ? nullptr : &cache[i];
}

void writeback(CachePage& p)
{
  if (!p.dirty) return;
  p.dirty = false;
  p.dbp->ixfile.write(p.ofs, p.page.data(), p.size);
}

// A changed image leaves its slot for the write queue.
void evict(CachePage& p)
{
  if (!p.used || !p.dirty) return;
  p.dirty = false;
  if (queuebytes + p.size > kQueueBytes) {
    // The page waits in the queue whatever becomes of the writes before
    // it.
    try {
      write_queue(nullptr);
    } catch (const DbError&) {
      queuebytes += p.size;
      p.page.resize(p.size);
      queue[{p.dbp, p.ofs}] = Queued{p.dbp, std::move(p.page)};
      throw;
    }
  }
  queuebytes += p.size;
  p.page.resize(p.size);
  queue[{p.dbp, p.ofs}] = Queued{p.dbp, std::move(p.page)};
}

void drop(CachePage& p)
{
  if (p.used) {
    where.erase(p.dbp, p.ofs);
    const auto i = static_cast<size_t>(&p - cache.data());
    unlink(i);
    unused.insert(i);
  }
  p.used = false;
  p.dirty = false;
}

// take: an image buffer of the right size that the slot takes over as it
// is (a page back from the write queue) instead of a copy of buf.
void fill(size_t slot, dbrec& db, int32_t pos, const uint8_t* buf, size_t size, bool dirty,
          std::vector<uint8_t>* take = nullptr)
{
  CachePage& p = cache[slot];
  evict(p);
  drop(p);
  unused.erase(slot);
  to_tail(slot);
  p.used = true;
  p.dirty = dirty;
  p.lasttick = now();
  p.dbp = &db;
  p.ofs = pos;
  p.size = static_cast<uint16_t>(size);
  if (take) {
    if (!p.page.empty() && spare.size() < kSpares) spare.push_back(std::move(p.page));
    p.page = std::move(*take);
  } else {
    if (p.page.capacity() < size && !spare.empty()) {
      p.page = std::move(spare.back());
      spare.pop_back();
    }
    p.page.assign(buf, buf + size);
  }
  where.set(&db, pos, static_cast<uint32_t>(slot));
}

// Every dirty page goes out; a failed write is raised once all were tried.
void flush_all()
{
  std::exception_ptr failed;
  for (CachePage& p : cache)
    if (p.used) try {
        evict(p);
      } catch (const DbError&) {
        if (!failed) failed = std::current_exception();
      }
  try {
    write_queue(nullptr);
  } catch (const DbError&) {
    if (!failed) failed = std::current_exception();
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace

void dbsetindexcache(uint16_t pages)
{
  flush_all();
  reset_slots(pages);
}

void dbreleasecache()
{
  // Tables still open wrote their nodes at close; what is left belongs to
  // handles gone without a close and is dropped.
  reset_slots(0);
  cache.shrink_to_fit();
}

void dbdisableindexcache()
{
  // The cache goes also when a table's nodes found no room: that table's
  // index file took the failure and is rebuilt at its next open.
  std::exception_ptr failed;
  try {
    flush_all();
  } catch (const DbError&) {
    failed = std::current_exception();
  }
  oldcacheanz = static_cast<uint16_t>(cache.size());
  dbreleasecache();
  if (failed) std::rethrow_exception(failed);
}

void dbenableindexcache()
{
  dbsetindexcache(oldcacheanz);
}

const uint8_t* db_cache_peek(dbrec& db, size_t size, int32_t pos, int& rc)
{
  rc = 0;
  thread_local std::vector<uint8_t> scratch;
  if (cache.empty() || size > kMaxNode) {
    scratch.resize(size);
    rc = db.ixfile.read(pos, scratch.data(), size);
    return rc == 0 ? scratch.data() : nullptr;
  }
  CachePage* p = lookup(db, pos);
  if (p && p->page.size() < size) {
    // An image shorter than asked for: the file holds the rest.
    writeback(*p);
    drop(*p);
    p = nullptr;
  }
  if (p) {
    p->lasttick = now();
    const auto i = static_cast<size_t>(p - cache.data());
    if (lnext[i] != cache.size()) {  // not the youngest already
      unlink(i);
      to_tail(i);
    }
    return p->page.data();
  }
  const size_t slot = victim();
  auto q = queue.find({&db, pos});
  if (q != queue.end() && q->second.page.size() == size) {
    // Back from the write queue into a slot, still to be written.
    std::vector<uint8_t> image = std::move(q->second.page);
    queuebytes -= size;
    queue.erase(q);
    fill(slot, db, pos, image.data(), size, true, &image);
    return cache[slot].page.data();
  }
  if (q != queue.end()) write_queue(&db);
  scratch.resize(size);
  rc = db.ixfile.read(pos, scratch.data(), size);
  if (rc != 0) return nullptr;
  fill(slot, db, pos, scratch.data(), size, false);
  return cache[slot].page.data();
}

int db_cache_read(dbrec& db, size_t size, int32_t pos, uint8_t* buf)
{
  int rc = 0;
  const uint8_t* p = db_cache_peek(db, size, pos, rc);
  if (p) std::memcpy(buf, p, size);
  return rc;
}

void db_cache_write(dbrec& db, size_t size, int32_t pos, const uint8_t* buf)
{
  if (cache.empty() || size > kMaxNode) {
    unqueue(db, pos);
    if (CachePage* p = lookup(db, pos)) drop(*p);
    db.ixfile.write(pos, buf, size);
    return;
  }
  // A hit is updated without growing younger (an image in a slot is never
  // also in the write queue); otherwise the last unused slot, else the
  // oldest (the lower one among equal times).
  if (CachePage* p = lookup(db, pos)) {
    p->page.assign(buf, buf + size);
    p->size = static_cast<uint16_t>(size);
    p->dirty = true;
    return;
  }
  unqueue(db, pos);
  fill(victim(), db, pos, buf, size, true);
}

void db_cache_flush(dbrec& db)
{
  // The changed images join the queue (they stay in their slots, clean),
  // and the table's part of the queue is written.
  for (CachePage& p : cache) {
    if (!p.used || !p.dirty || p.dbp != &db) continue;
    queuebytes += p.size;
    queue[{p.dbp, p.ofs}] = Queued{p.dbp, std::vector<uint8_t>(p.page.begin(), p.page.begin() + p.size)};
    p.dirty = false;
  }
  write_queue(&db);
}

void db_cache_discard(const dbrec& db, int64_t pos, size_t n)
{
  for (auto it = queue.begin(); it != queue.end();) {
    const int32_t ofs = it->first.second;
    if (it->first.first == &db && ofs < pos + static_cast<int64_t>(n) &&
        pos < ofs + static_cast<int64_t>(it->second.page.size())) {
      queuebytes -= it->second.page.size();
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
  if (where.empty()) return;
  for (CachePage& p : cache)
    if (p.used && p.dbp == &db && p.ofs < pos + static_cast<int64_t>(n) && pos < p.ofs + p.size) drop(p);
}

void db_cache_forget(const dbrec& db)
{
  for (auto it = queue.begin(); it != queue.end();) {
    if (it->first.first == &db) {
      queuebytes -= it->second.page.size();
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
  for (CachePage& p : cache)
    if (p.dbp == &db) drop(p);
}

std::vector<DbCacheSlot> db_cache_slots()
{
  std::vector<DbCacheSlot> v;
  for (const CachePage& p : cache) v.push_back({p.used, p.dbp, p.ofs, p.lasttick});
  return v;
}

void db_index_reset_cache()
{
  dbreleasecache();
  counter = 0;
  oldcacheanz = 0;
}

}  // namespace dunrik
