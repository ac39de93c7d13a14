// The node cache shared by the indexes of all open tables: slots of node
// images keyed by (handle, position), found through a hash map. Node
// writes stay in the cache (write-back) and reach the file when their slot
// is taken for another node or when the table's index is closed: the index
// carries its "open for changes" mark meanwhile, so a crash rebuilds it. A
// read miss replaces the slot least recently read.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "database/dbindex.h"
#include "database/dbinternal.h"

namespace dunrik {

namespace {

struct CachePage {
  bool used = false;
  bool dirty = false;
  dbrec* dbp = nullptr;
  int32_t ofs = 0;
  uint16_t size = 0;
  double lasttick = 0;
  std::array<uint8_t, 1067> page{};
};

struct KeyHash {
  size_t operator()(const std::pair<const dbrec*, int32_t>& k) const
  {
    return std::hash<const void*>()(k.first) * 31 + static_cast<size_t>(k.second);
  }
};

std::vector<CachePage> cache;
std::unordered_map<std::pair<const dbrec*, int32_t>, size_t, KeyHash> where;
uint16_t oldcacheanz = 0;

constexpr double kNoTime = 2147483647.0;

// The default clock is a counter: only the order of the readings counts.
double counter = 0;
double next_tick()
{
  return counter += 1;
}

double now()
{
  return db_cache_clock();
}

CachePage* lookup(const dbrec& db, int32_t pos)
{
  auto it = where.find({&db, pos});
  return it == where.end() ? nullptr : &cache[it->second];
}

void writeback(CachePage& p)
{
  if (!p.dirty) return;
  p.dirty = false;
  p.dbp->ixfile.write(p.ofs, p.page.data(), p.size);
}

void drop(CachePage& p)
{
  if (p.used) where.erase({p.dbp, p.ofs});
  p.used = false;
  p.dirty = false;
}

void fill(size_t slot, dbrec& db, int32_t pos, const uint8_t* buf, size_t size, bool dirty)
{
  CachePage& p = cache[slot];
  writeback(p);
  drop(p);
  p.used = true;
  p.dirty = dirty;
  p.lasttick = now();
  p.dbp = &db;
  p.ofs = pos;
  p.size = static_cast<uint16_t>(size);
  std::memcpy(p.page.data(), buf, std::min(size, p.page.size()));
  where[{&db, pos}] = slot;
}

void flush_all()
{
  for (CachePage& p : cache)
    if (p.used) writeback(p);
}

}  // namespace

Hook<double()> db_cache_clock(next_tick);

void dbsetindexcache(uint16_t pages)
{
  flush_all();
  cache.assign(pages, CachePage{});
  where.clear();
}

void dbreleasecache()
{
  // Tables still open wrote their nodes at close; what is left belongs to
  // handles gone without a close and is dropped.
  cache.clear();
  cache.shrink_to_fit();
  where.clear();
}

void dbdisableindexcache()
{
  flush_all();
  oldcacheanz = static_cast<uint16_t>(cache.size());
  dbreleasecache();
}

void dbenableindexcache()
{
  dbsetindexcache(oldcacheanz);
}

int db_cache_read(dbrec& db, size_t size, int32_t pos, uint8_t* buf)
{
  if (cache.empty() || size > CachePage{}.page.size()) return db.ixfile.read(pos, buf, size);
  if (CachePage* p = lookup(db, pos)) {
    std::memcpy(buf, p->page.data(), size);
    p->lasttick = now();
    return 0;
  }
  int rc = db.ixfile.read(pos, buf, size);
  if (rc != 0) return rc;
  // The highest unused slot, else the one read least recently (the higher
  // one among equal times).
  size_t victim = cache.size() - 1;
  double oldest = kNoTime;
  for (size_t i = cache.size(); i-- > 0;) {
    if (!cache[i].used) {
      victim = i;
      break;
    }
    if (cache[i].lasttick < oldest) {
      oldest = cache[i].lasttick;
      victim = i;
    }
  }
  fill(victim, db, pos, buf, size, false);
  return 0;
}

void db_cache_write(dbrec& db, size_t size, int32_t pos, const uint8_t* buf)
{
  if (cache.empty() || size > CachePage{}.page.size()) {
    if (CachePage* p = lookup(db, pos)) drop(*p);
    db.ixfile.write(pos, buf, size);
    return;
  }
  // A hit is updated without growing younger; otherwise the last unused
  // slot, else the oldest (the lower one among equal times).
  if (CachePage* p = lookup(db, pos)) {
    std::memcpy(p->page.data(), buf, size);
    p->size = static_cast<uint16_t>(size);
    p->dirty = true;
    return;
  }
  size_t cand = 0;
  double age = kNoTime;
  for (size_t i = 0; i < cache.size(); ++i) {
    const CachePage& p = cache[i];
    if (!p.used) {
      cand = i;
      age = 0;
    } else if (p.lasttick < age) {
      cand = i;
      age = p.lasttick;
    }
  }
  fill(cand, db, pos, buf, size, true);
}

void db_cache_flush(dbrec& db)
{
  std::vector<CachePage*> mine;
  for (CachePage& p : cache)
    if (p.used && p.dirty && p.dbp == &db) mine.push_back(&p);
  std::sort(mine.begin(), mine.end(), [](const CachePage* a, const CachePage* b) { return a->ofs < b->ofs; });
  for (CachePage* p : mine) writeback(*p);
}

void db_cache_discard(const dbrec& db, int64_t pos, size_t n)
{
  if (where.empty()) return;
  for (CachePage& p : cache)
    if (p.used && p.dbp == &db && p.ofs < pos + static_cast<int64_t>(n) && pos < p.ofs + p.size) drop(p);
}

void db_cache_forget(const dbrec& db)
{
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
  db_cache_clock.reset();
}

}  // namespace dunrik
