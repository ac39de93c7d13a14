// The node cache shared by the indexes of all open tables: slots of node
// images keyed by (handle, position). Write-through, so it only saves
// reads; a read miss replaces the slot least recently read.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "database/dbindex.h"
#include "database/dbinternal.h"

namespace dunrik {

namespace {

struct CachePage {
  bool used = false;
  const dbrec* dbp = nullptr;
  int32_t ofs = 0;
  double lasttick = 0;
  std::array<uint8_t, 1067> page{};
};

std::vector<CachePage> cache;
uint16_t oldcacheanz = 0;

constexpr double kNoTime = 2147483647.0;

double system_days()
{
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(ms) / 86400000.0;
}

double now()
{
  return db_cache_clock();
}

void fill(CachePage& p, const dbrec& db, int32_t pos, const uint8_t* buf, size_t size)
{
  p.used = true;
  p.lasttick = now();
  p.dbp = &db;
  p.ofs = pos;
  std::memcpy(p.page.data(), buf, std::min(size, p.page.size()));
}

}  // namespace

Hook<double()> db_cache_clock(system_days);

void dbsetindexcache(uint16_t pages)
{
  cache.assign(pages, CachePage{});
}

void dbreleasecache()
{
  cache.clear();
  cache.shrink_to_fit();
}

void dbdisableindexcache()
{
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
  for (size_t i = cache.size(); i-- > 0;) {
    CachePage& p = cache[i];
    if (p.used && p.dbp == &db && p.ofs == pos) {
      std::memcpy(buf, p.page.data(), size);
      p.lasttick = now();
      return 0;
    }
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
  fill(cache[victim], db, pos, buf, size);
  return 0;
}

void db_cache_write(dbrec& db, size_t size, int32_t pos, const uint8_t* buf)
{
  db.ixfile.write(pos, buf, size);
  if (cache.empty()) return;
  // A hit is updated without growing younger; otherwise the last unused
  // slot, else the oldest (the lower one among equal times).
  size_t cand = 0;
  double age = kNoTime;
  for (size_t i = 0; i < cache.size(); ++i) {
    CachePage& p = cache[i];
    if (p.used && p.dbp == &db && p.ofs == pos) {
      std::memcpy(p.page.data(), buf, std::min(size, p.page.size()));
      return;
    }
    if (!p.used) {
      cand = i;
      age = 0;
    } else if (p.lasttick < age) {
      cand = i;
      age = p.lasttick;
    }
  }
  if (size > CachePage{}.page.size()) return;
  fill(cache[cand], db, pos, buf, size);
}

void db_cache_forget(const dbrec& db)
{
  for (CachePage& p : cache)
    if (p.dbp == &db) p.used = false;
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
  oldcacheanz = 0;
  db_cache_clock.reset();
}

}  // namespace dunrik
