// Recovery after an unclean close, and the structural check of a table.
//
// While a table is open for changes its header carries the mark "open for
// changes" (header fill byte 43); the header on disk and the .EB1's free
// lists are then written back only at a clean close. A table that still
// carries the mark at open was left by a crash: the slots and the blocks
// are the truth, and everything derived from them is rebuilt here before
// use: the slot and record counts, the free-slot chain (every deleted slot
// exactly once), the .EB1's block sequence and its free lists (the space
// between the blocks live records refer to is cut into free blocks again,
// so that a block no record refers to becomes free and no block is on two
// lists or handed out twice).
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "database/dbinternal.h"

namespace dunrik {

namespace {

constexpr int kClasses = 52;
constexpr int32_t kChunkRecs = 4096;

// One external field's pair of a live record.
struct XRef {
  int32_t adr;
  int32_t size;
  int32_t recno;
  uint16_t fofs;
};

struct SlotScan {
  int32_t live = 0;
  int32_t maxinr = 0;
  std::vector<int32_t> deleted;       // ascending
  std::map<int32_t, int32_t> links;   // deleted slot -> its link on disk
  std::vector<XRef> refs;             // pairs with SIZE >= 1
};

// Reads every slot once, in chunks.
SlotScan scan_slots(dbrec& db)
{
  SlotScan s;
  const DbHeader& h = db.hd;
  std::vector<uint8_t> buf;
  std::vector<uint16_t> xofs;
  if (db.feldlist)
    for (int i = 1; i <= db.feldlist->felder; ++i)
      if (db.feldlist->feld[i].ftyp == dbTypExtern) xofs.push_back(db.feldlist->feld[i].fofs);
  for (int32_t first = 1; first <= h.recs; first += kChunkRecs) {
    int32_t n = std::min(kChunkRecs, h.recs - first + 1);
    buf.resize(static_cast<size_t>(n) * h.recsize);
    if (db.dbfile.read(db_slotpos(db, first), buf.data(), buf.size()) != 0) break;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t* r = buf.data() + static_cast<size_t>(k) * h.recsize;
      const int32_t recno = first + k;
      if (r[0] & 1) {
        s.deleted.push_back(recno);
        s.links[recno] = db_get32(r + 1);
        continue;
      }
      ++s.live;
      s.maxinr = std::max(s.maxinr, db_get32(r + 1));
      for (uint16_t o : xofs) {
        int32_t size = db_get32(r + o + 4);
        if (size >= 1) s.refs.push_back({db_get32(r + o), size, recno, o});
      }
    }
  }
  return s;
}

// Whether a used block of some class starts at adr and fits the file;
// its class when it does.
int used_block(const dbrec& db, int64_t adr, int64_t fsize)
{
  uint8_t b[5];
  if (adr < 256 || (adr - 256) % 16 != 0 || db.ebfile.read(adr, b, 5) != 0 || b[0] >= kClasses) return -1;
  const int c = b[0];
  const int64_t end = adr + dbds(c);
  int32_t len = db_get32(b + 1);
  uint8_t t = 0;
  if (end > fsize || len < 0 || len > dbds(c) - 6 || db.ebfile.read(end - 1, &t, 1) != 0 || t != c) return -1;
  return c;
}

// Cuts a gap between used blocks into free blocks, largest classes first.
void carve(int64_t pos, int64_t gap, std::vector<std::pair<int64_t, int>>& out)
{
  while (gap >= 32) {
    int best = -1;
    for (int c = kClasses - 1; c >= 0; --c) {
      int64_t rest = gap - dbds(c);
      if (rest == 0 || rest >= 32) {
        if (rest >= 0) {
          best = c;
          break;
        }
      }
    }
    if (best < 0) break;
    out.emplace_back(pos, best);
    pos += dbds(best);
    gap -= dbds(best);
  }
}

void recover_eb(dbrec& db, SlotScan& s)
{
  int64_t fsize = db.ebfile.size();
  std::sort(s.refs.begin(), s.refs.end(), [](const XRef& a, const XRef& b) { return a.adr < b.adr; });
  std::vector<std::pair<int64_t, int>> used;  // position, class
  int64_t cursor = 256;
  int cleared = 0;
  for (const XRef& r : s.refs) {
    const int c = used_block(db, r.adr, fsize);
    if (c < 0 || r.adr < cursor) {
      // A pair that points at no block, or into a block another record
      // holds: the field is emptied rather than sharing bytes.
      uint8_t zero[8] = {};
      db.dbfile.write(db_slotpos(db, r.recno) + r.fofs, zero, 8);
      ++cleared;
      continue;
    }
    used.emplace_back(r.adr, c);
    cursor = r.adr + dbds(c);
  }
  if (cleared) dbconsoleline("<DB> " + db.dbname + ".EB1: " + std::to_string(cleared) + " Verweise geleert");

  std::vector<std::pair<int64_t, int>> frees;
  cursor = 256;
  for (auto [adr, c] : used) {
    carve(cursor, adr - cursor, frees);
    cursor = adr + dbds(c);
  }
  // Space behind the last used block goes: the file ends with it.
  if (cursor < fsize) db.ebfile.truncate(cursor);

  std::array<std::vector<int64_t>, kClasses> lists;
  for (auto [pos, c] : frees) lists[c].push_back(pos);
  db.ehd.freelist.fill(0);
  for (int c = 0; c < kClasses; ++c) {
    const auto& l = lists[c];
    for (size_t k = 0; k < l.size(); ++k) {
      uint8_t want[9];
      want[0] = static_cast<uint8_t>(128 + c);
      db_put32(want + 1, k + 1 < l.size() ? static_cast<int32_t>(l[k + 1]) : 0);
      db_put32(want + 5, k > 0 ? static_cast<int32_t>(l[k - 1]) : 0);
      uint8_t have[9] = {};
      if (db.ebfile.read(l[k], have, 9) != 0 || std::memcmp(have, want, 9) != 0) db.ebfile.write(l[k], want, 9);
      uint8_t t = 0;
      const int64_t last = l[k] + dbds(c) - 1;
      if (db.ebfile.read(last, &t, 1) != 0 || t != want[0]) db.ebfile.write(last, want, 1);
    }
    if (!l.empty()) db.ehd.freelist[c] = static_cast<int32_t>(l[0]);
  }
  auto b = db_encode_eheader(db.ehd);
  db.ebfile.write(0, b.data(), b.size());
}

}  // namespace

void db_recover(dbrec& db)
{
  DbHeader& h = db.hd;
  dblog("   " + db.dbname + ": Wiederherstellung nach Abbruch");
  const int64_t fsize = db.dbfile.size();
  h.recs = static_cast<int32_t>((fsize - h.hdsize) / h.recsize);
  // The reserve of appends through the mapped end: slots never written
  // have their first 8 bytes zero (a written slot carries its internal
  // number there).
  const int32_t tail = db_get32(&h.fill[kDbTailByte - 42]);
  if (tail >= 1) {
    const size_t head = std::min<size_t>(8, h.recsize);
    uint8_t b[8];
    while (h.recs >= tail && db.dbfile.read(db_slotpos(db, h.recs), b, head) == 0 &&
           std::all_of(b, b + head, [](uint8_t c) { return c == 0; }))
      --h.recs;
  }
  db_put32(&h.fill[kDbTailByte - 42], 0);
  const int64_t end = h.hdsize + static_cast<int64_t>(h.recs) * h.recsize;
  if (end != fsize) db.dbfile.truncate(end);
  SlotScan s = scan_slots(db);

  // The free-slot chain anew: every deleted slot once, in ascending order.
  for (size_t k = 0; k < s.deleted.size(); ++k) {
    const int32_t want = k + 1 < s.deleted.size() ? s.deleted[k + 1] : 0;
    if (s.links[s.deleted[k]] == want) continue;
    uint8_t b[4];
    db_put32(b, want);
    db.dbfile.write(db_slotpos(db, s.deleted[k]) + 1, b, 4);
  }
  h.firstfree = s.deleted.empty() ? 0 : s.deleted[0];
  h.reccount = s.live;
  h.nextinr = std::max(h.nextinr, s.maxinr);
  if (db.xflag) recover_eb(db, s);
  db.changing = false;
  db.hdupdate = true;
  db_writehd(db);
}

std::string db_check(dbrec& db)
{
  std::string bad;
  auto fault = [&](const std::string& s) { bad += s + "\n"; };
  const DbHeader& h = db.hd;
  const int64_t fsize = db.dbfile.size();
  if (fsize != h.hdsize + static_cast<int64_t>(h.recs) * h.recsize) fault(".DB1: size does not match RECS");
  SlotScan s = scan_slots(db);
  if (s.live != h.reccount)
    fault(".DB1: RECCOUNT " + std::to_string(h.reccount) + " for " + std::to_string(s.live) + " live records");
  if (s.maxinr > h.nextinr) fault(".DB1: NEXTINR below a number in use");
  std::set<int32_t> chain;
  for (int32_t cur = h.firstfree; cur != 0;) {
    if (cur < 0 || cur > h.recs || !s.links.count(cur)) {
      fault(".DB1: free chain reaches slot " + std::to_string(cur) + ", which is not deleted");
      break;
    }
    if (!chain.insert(cur).second) {
      fault(".DB1: free chain loops at " + std::to_string(cur));
      break;
    }
    cur = s.links[cur];
  }
  if (chain.size() != s.deleted.size())
    fault(".DB1: " + std::to_string(s.deleted.size() - chain.size()) + " deleted slots off the free chain");

  if (db.xflag) {
    const int64_t esize = db.ebfile.size();
    std::map<int64_t, int> freeb, usedb;  // position -> class
    int64_t pos = 256;
    while (pos < esize) {
      uint8_t b = 0, t = 0;
      if (db.ebfile.read(pos, &b, 1) != 0 || (b & 127) >= kClasses) {
        fault(".EB1: no block head at " + std::to_string(pos));
        break;
      }
      const int c = b & 127;
      if (pos + dbds(c) > esize || db.ebfile.read(pos + dbds(c) - 1, &t, 1) != 0 || t != b) {
        fault(".EB1: block at " + std::to_string(pos) + " has no matching trailer");
        break;
      }
      ((b & 128) ? freeb : usedb)[pos] = c;
      pos += dbds(c);
    }
    std::set<int64_t> listed;
    for (int c = 0; c < kClasses; ++c) {
      int32_t prev = 0;
      for (int32_t cur = db.ehd.freelist[c]; cur != 0;) {
        auto it = freeb.find(cur);
        if (it == freeb.end() || it->second != c) {
          fault(".EB1: list " + std::to_string(c) + " reaches " + std::to_string(cur) + ", no free block of its class");
          break;
        }
        if (!listed.insert(cur).second) {
          fault(".EB1: free block " + std::to_string(cur) + " on a list twice");
          break;
        }
        uint8_t hb[9];
        db.ebfile.read(cur, hb, 9);
        if (db_get32(hb + 5) != prev) fault(".EB1: wrong back link at " + std::to_string(cur));
        prev = cur;
        cur = db_get32(hb + 1);
      }
    }
    for (auto [p, c] : freeb)
      if (!listed.count(p)) fault(".EB1: free block " + std::to_string(p) + " on no list");
    std::set<int64_t> refd;
    for (const XRef& r : s.refs) {
      if (!usedb.count(r.adr)) fault(".EB1: record " + std::to_string(r.recno) + " points at no used block");
      else if (!refd.insert(r.adr).second) fault(".EB1: block " + std::to_string(r.adr) + " held by two records");
    }
    for (auto [p, c] : usedb)
      if (!refd.count(p)) fault(".EB1: block " + std::to_string(p) + " belongs to no record");
  }

  if (db.indexopen) {
    auto* st = db_ixstate(db);
    for (int nr = 1; st && nr <= st->indizes; ++nr) {
      std::string e = db_ix_check(db, nr);
      if (!e.empty()) fault(".IX1 index " + std::to_string(nr) + ": " + e);
      auto entries = db_ix_entries(db, nr);
      if (static_cast<int32_t>(entries.size()) != s.live)
        fault(".IX1 index " + std::to_string(nr) + ": " + std::to_string(entries.size()) + " keys for " +
              std::to_string(s.live) + " records");
      std::vector<uint8_t> save = db.recbuf;
      const int32_t saverec = db.recno;
      std::set<int32_t> seen;
      for (auto& [key, recno] : entries) {
        if (recno < 1 || recno > h.recs || s.links.count(recno) || !seen.insert(recno).second) {
          fault(".IX1 index " + std::to_string(nr) + ": key points at slot " + std::to_string(recno));
          continue;
        }
        db.recno = recno;
        db.dbfile.read(db_slotpos(db, recno), db.recbuf.data(), db.recbuf.size());
        if (db_ix_key(db, nr, false) != key)
          fault(".IX1 index " + std::to_string(nr) + ": key of record " + std::to_string(recno) + " differs");
      }
      db.recbuf = save;
      db.recno = saverec;
    }
  }
  return bad;
}

}  // namespace dunrik
