// External fields: variable-length contents kept in blocks of the table's
// .EB1, with 52 size classes, a free list per class, splitting of larger
// free blocks and merging of a freed block with one free neighbour.
//
// Every position and length read from the file is checked against the
// file before it is used: a damaged .EB1 is refused with the engine's
// error, and free lists that no longer match the blocks (a header that
// lagged behind at a crash) are dropped rather than followed.
#include <algorithm>
#include <cstring>

#include "database/database.h"
#include "database/dbinternal.h"

namespace dunrik {

namespace {

constexpr int kClasses = 52;
constexpr int64_t kMaxBlock = 1610612736;
constexpr int64_t kChunk = 131072;

int xclass(int64_t s)
{
  for (int c = 0; c < kClasses; ++c)
    if (dbds(c) >= s + 6) return c;
  return -1;
}

int64_t ebsize(const dbrec& db)
{
  return db.ebfile.size();
}

// While the table is open for changes the header is written at the clean
// close; a crash before rebuilds the lists from the blocks.
void write_ehd(dbrec& db)
{
  if (db.changing) return;
  auto b = db_encode_eheader(db.ehd);
  db.ebfile.write(0, b.data(), b.size());
}

// Whether a free block of class c stands at pos; its links when it does.
bool free_block(const dbrec& db, int64_t pos, int c, int32_t* next = nullptr, int32_t* last = nullptr)
{
  if (pos < 256 || c < 0 || c >= kClasses || pos + dbds(c) > ebsize(db)) return false;
  uint8_t b[9];
  if (db.ebfile.read(pos, b, 9) != 0 || b[0] != 128 + c) return false;
  if (next) *next = db_get32(b + 1);
  if (last) *last = db_get32(b + 5);
  return true;
}

void write_free(dbrec& db, int64_t pos, int c, int32_t next, int32_t last)
{
  uint8_t b[9];
  b[0] = static_cast<uint8_t>(128 + c);
  db_put32(b + 1, next);
  db_put32(b + 5, last);
  db.ebfile.write(pos, b, 9);
  uint8_t t = b[0];
  db.ebfile.write(pos + dbds(c) - 1, &t, 1);
}

void set_link(dbrec& db, int64_t pos, int c, int offset, int32_t value)
{
  if (pos == 0 || !free_block(db, pos, c)) return;
  uint8_t b[4];
  db_put32(b, value);
  db.ebfile.write(pos + offset, b, 4);
}

void set_next(dbrec& db, int64_t pos, int c, int32_t v) { set_link(db, pos, c, 1, v); }
void set_last(dbrec& db, int64_t pos, int c, int32_t v) { set_link(db, pos, c, 5, v); }

// Whether pos is a free block of class c fit to be taken as the head of
// its list: both class bytes, no predecessor, and a successor that is a
// free block of the class pointing back at it.
bool sound_head(const dbrec& db, int64_t pos, int c)
{
  int32_t next = 0, last = 0;
  uint8_t t = 0;
  if (!free_block(db, pos, c, &next, &last) || last != 0) return false;
  if (db.ebfile.read(pos + dbds(c) - 1, &t, 1) != 0 || t != 128 + c) return false;
  if (next == 0) return true;
  int32_t nlast = -1;
  return next != pos && free_block(db, next, c, nullptr, &nlast) && nlast == pos;
}

// Pushes a block written as free on the head of its class's list.
void push_free(dbrec& db, int64_t pos, int c)
{
  int32_t oldhead = db.ehd.freelist[c];
  if (oldhead != 0 && !free_block(db, oldhead, c)) oldhead = 0;
  write_free(db, pos, c, oldhead, 0);
  set_last(db, oldhead, c, static_cast<int32_t>(pos));
  db.ehd.freelist[c] = static_cast<int32_t>(pos);
}

// Takes a free block off its list.
void unlink_free(dbrec& db, int64_t pos, int c, int32_t next, int32_t last)
{
  if (db.ehd.freelist[c] == pos)
    db.ehd.freelist[c] = next != 0 && free_block(db, next, c) ? next : 0;
  else
    set_next(db, last, c, next);
  set_last(db, next, c, last);
}

int64_t allocate(dbrec& db, int64_t s)
{
  if (s + 6 > kMaxBlock) dbinterr("zu gro\xe1" "es externes Feld!");
  const int c = xclass(s);
  auto& fl = db.ehd.freelist;
  for (;;) {
    int i = c;
    if (fl[i] == 0) {
      i = c + 2;
      while (i < kClasses && fl[i] == 0) i += (c % 2) ? 2 : 1;
    }
    int64_t x;
    bool from_list = i < kClasses && !((c == 0 || c == 2) && (i - c) % 2 == 1);
    if (from_list) {
      x = fl[i];
      if (!sound_head(db, x, i)) {
        // The list head is no free block of its class heading a sound
        // list: the list is dropped (its blocks come back at the next
        // open) rather than followed into bytes another block holds.
        fl[i] = 0;
        db.xlost = true;
        write_ehd(db);
        continue;
      }
      int32_t next = 0;
      free_block(db, x, i, &next);
      fl[i] = next;
      set_last(db, fl[i], i, 0);
      // Split from the start; the wanted block ends up at the end.
      int cur = i;
      while (cur > c) {
        int part, rest;
        if (c % 2 == 0 && cur % 2 == 1 && cur - c >= 3) {
          part = cur - 1;
          rest = cur - 3;
        } else {
          part = cur - 2;
          rest = cur - 2;
        }
        push_free(db, x, part);
        x += dbds(part);
        cur = rest;
      }
      if (cur != c) dbinterr("fehlerhafte EB:  " + db.dbname);
    } else {
      x = ebsize(db);
    }
    uint8_t head[5];
    head[0] = static_cast<uint8_t>(c);
    db_put32(head + 1, static_cast<int32_t>(s));
    db.ebfile.write(x, head, 5);
    uint8_t t = head[0];
    db.ebfile.write(x + dbds(c) - 1, &t, 1);
    if (from_list) write_ehd(db);
    return x;
  }
}

// Merged class of two free blocks of classes p and q, -1 when they do not
// merge.
int merged_class(int p, int q)
{
  int g = std::max(p, q), l = std::min(p, q);
  int r = -1;
  if (p == q) r = p + 2;
  else if ((g % 2 == 1 && g - l == 3) || (g % 2 == 0 && g - l == 2)) r = g + 1;
  return r < kClasses ? r : -1;
}

int extfeld(DB dbp, const dbFeldStr& name)
{
  int nr = dbgetfeldnr(dbp, name);
  if (nr < 0 || dbp->feldlist->feld[nr].ftyp != dbTypExtern) dbinterr("unbekannter Feldname: " + name);
  return nr;
}

// Field access needs a current record, as the other field routines do.
void need_current(DB dbp, int nr)
{
  if (dbp->dbof || dbp->deof)
    dbinterr(dbp->dbname + ": ReadN(" + dbp->feldlist->feld[nr].fname + ") at " + (dbp->dbof ? "B" : "E") + "OF!");
}

struct Pair {
  int32_t adr;
  int32_t size;
};

Pair get_pair(const dbrec& db, int nr)
{
  const uint8_t* p = &db.recbuf[db.feldlist->feld[nr].fofs];
  return {db_get32(p), db_get32(p + 4)};
}

void put_pair(dbrec& db, int nr, Pair pr)
{
  uint8_t* p = &db.recbuf[db.feldlist->feld[nr].fofs];
  db_put32(p, pr.adr);
  db_put32(p + 4, pr.size);
}

// The stored length of a field's content; 0 when the field is empty. A
// block that is not a used block inside the file, or a length that runs
// past its block, is refused.
int32_t content_length(DB dbp, int nr)
{
  dbrec& db = *dbp;
  need_current(dbp, nr);
  Pair pr = get_pair(db, nr);
  if (pr.size < 1) return 0;
  uint8_t b[5];
  int64_t adr = pr.adr;
  bool ok = adr >= 256 && db.ebfile.read(adr, b, 5) == 0 && b[0] < kClasses &&
            adr + dbds(b[0]) <= ebsize(db);
  int32_t len = ok ? db_get32(b + 1) : -1;
  if (!ok || len < 0 || len > dbds(b[0]) - 6) dbinterr("fehlerhafte EB:  " + db.dbname);
  return len;
}

void read_content(DB dbp, int nr, int64_t offset, void* buf, int64_t n)
{
  if (n <= 0) return;
  Pair pr = get_pair(*dbp, nr);
  if (dbp->ebfile.read(pr.adr + 5 + offset, buf, static_cast<size_t>(n)) != 0)
    dbinterr("fehlerhafte EB:  " + dbp->dbname);
}

// Gives the field a block for s bytes (keeping the old one when it is of
// the same class) and returns its position; the pair is updated.
int64_t place(DB dbp, int nr, int64_t s)
{
  dbrec& db = *dbp;
  need_current(dbp, nr);
  if (s + 6 > kMaxBlock) dbinterr("zu gro\xe1" "es externes Feld!");
  db_touch(db);
  Pair old = get_pair(db, nr);
  bool keep = false;
  if (old.size != 0) {
    bool valid = false;
    if (old.size > 0) {
      uint8_t cb = 0;
      valid = old.adr >= 256 && db.ebfile.read(old.adr, &cb, 1) == 0 && cb < kClasses;
    }
    // A block the file's record still refers to is neither overwritten
    // nor freed before the record has been written: an interruption in
    // between leaves the record with its old content, never a mix.
    auto fresh = std::find(db.xfresh.begin(), db.xfresh.end(), old.adr);
    if (valid && fresh != db.xfresh.end()) {
      if (s > 0 && xclass(old.size) == xclass(s)) {
        keep = true;
      } else {
        db.xfresh.erase(fresh);
        db_xfree(db, old.adr);
      }
    } else if (valid) {
      db.xpending.push_back(old.adr);
    }
  }
  int64_t adr = old.adr;
  if (s > 0 && !keep) {
    adr = allocate(db, s);
    db.xfresh.push_back(static_cast<int32_t>(adr));
  }
  put_pair(db, nr, {static_cast<int32_t>(adr), static_cast<int32_t>(s)});
  db.clean = false;
  return adr;
}

}  // namespace

int64_t dbds(int c)
{
  return (c % 2 == 0 ? int64_t{32} : int64_t{48}) << (c / 2);
}

void db_xfree(dbrec& db, int64_t a)
{
  uint8_t prevb = 0, cb = 0;
  if (a < 256 || db.ebfile.read(a - 1, &prevb, 1) != 0 || db.ebfile.read(a, &cb, 1) != 0) {
    dbconsole("\aFehler in externer Datei!");
    return;
  }
  if (cb & 0x80) dbinterr("Versuch, einen gel\x94schten DBD-Satz zu l\x94schen!");
  const int64_t fsize = ebsize(db);
  if (cb >= kClasses || a + dbds(cb) > fsize) {
    dbconsole("\aFehler in externer Datei!");
    return;
  }
  const int c = cb;
  if (a > 256) {
    int32_t next = 0, last = 0;
    int64_t npos = -1;
    int q = -1;
    if (prevb & 0x80) {
      int p = prevb - 128;
      if (p < kClasses && free_block(db, a - dbds(p), p, &next, &last)) {
        npos = a - dbds(p);
        q = p;
      }
    } else if (a + dbds(c) < fsize) {
      uint8_t nb = 0;
      if (db.ebfile.read(a + dbds(c), &nb, 1) == 0 && (nb & 0x80) && nb - 128 < kClasses &&
          free_block(db, a + dbds(c), nb - 128, &next, &last)) {
        npos = a + dbds(c);
        q = nb - 128;
      }
    }
    int m = q >= 0 ? merged_class(c, q) : -1;
    if (m >= 0) {
      unlink_free(db, npos, q, next, last);
      push_free(db, std::min(npos, a), m);
      write_ehd(db);
      return;
    }
  }
  push_free(db, a, c);
  write_ehd(db);
}

int32_t dbxsize(DB dbp, const dbFeldStr& feld)
{
  int nr = extfeld(dbp, feld);
  return get_pair(*dbp, nr).size;
}

void dbreadx(DB dbp, const dbFeldStr& feld, int32_t& size, void* buffer)
{
  int nr = extfeld(dbp, feld);
  int32_t len = content_length(dbp, nr);
  int32_t n = size > 0 ? std::min(size, len) : len;
  read_content(dbp, nr, 0, buffer, n);
  size = n;
}

std::string dbreadxbytes(DB dbp, const dbFeldStr& feld, int32_t limit)
{
  int nr = extfeld(dbp, feld);
  int32_t len = content_length(dbp, nr);
  int32_t n = limit > 0 ? std::min(limit, len) : len;
  std::string s(static_cast<size_t>(n), '\0');
  read_content(dbp, nr, 0, s.data(), n);
  return s;
}

std::string dbreadxstr(DB dbp, const dbFeldStr& feld, int32_t& size)
{
  std::string raw = dbreadxbytes(dbp, feld, size > 0 ? size : 0);
  std::string text = raw.size() > 1 ? raw.substr(1, 255) : std::string();
  size = static_cast<int32_t>(text.size());
  return text;
}

std::string dbreadxstr(DB dbp, const dbFeldStr& feld)
{
  int32_t size = 0;
  return dbreadxstr(dbp, feld, size);
}

void dbreadxf(DB dbp, const dbFeldStr& feld, int32_t offset, int32_t& size,
              const std::function<void(std::string_view)>& sink)
{
  int nr = extfeld(dbp, feld);
  int32_t len = content_length(dbp, nr);
  int64_t from = std::clamp<int64_t>(offset, 0, len);
  std::string chunk;
  for (int64_t pos = from; pos < len; pos += kChunk) {
    int64_t n = std::min<int64_t>(kChunk, len - pos);
    chunk.resize(static_cast<size_t>(n));
    read_content(dbp, nr, pos, chunk.data(), n);
    sink(chunk);
  }
  size = static_cast<int32_t>(len - from);
}

void dbreadxx(DB dbp, const dbFeldStr& feld, int32_t& size, const std::string& filename, bool append)
{
  extfeld(dbp, feld);
  DbFile out;
  std::string path = db_dosname(filename);
  int rc = append ? out.open(path) : 5;
  if (rc != 0) rc = out.open(path, true, false, 0644);
  if (rc != 0) dbioerr(rc);
  int64_t pos = append ? out.size() : 0;
  dbreadxf(dbp, feld, 0, size, [&](std::string_view s) {
    out.write(pos, s.data(), s.size());
    pos += static_cast<int64_t>(s.size());
  });
  rc = out.close();
  if (rc != 0) dbioerr(rc);
}

void dbwritex(DB dbp, const dbFeldStr& feld, uint32_t size, const void* buffer)
{
  int nr = extfeld(dbp, feld);
  try {
    int64_t adr = place(dbp, nr, size);
    if (size == 0) return;
    std::vector<uint8_t> b(size + 4u);
    db_put32(b.data(), static_cast<int32_t>(size));
    std::memcpy(b.data() + 4, buffer, size);
    dbp->ebfile.write(adr + 1, b.data(), b.size());
  } catch (const DbIoError&) {
    db_undo_record(*dbp);
    throw;
  }
}

void dbwritexstr(DB dbp, const dbFeldStr& feld, uint32_t size, std::string_view s)
{
  std::string image(256, '\0');
  size_t n = std::min<size_t>(s.size(), 255);
  image[0] = static_cast<char>(n);
  std::memcpy(image.data() + 1, s.data(), n);
  dbwritex(dbp, feld, std::min<uint32_t>(size, 256), image.data());
}

void dbwritexx(DB dbp, const dbFeldStr& feld, const std::string& filename)
{
  int nr = extfeld(dbp, feld);
  DbFile in;
  int rc = in.open(db_dosname(filename));
  if (rc != 0) dbioerr(rc);
  int64_t s = in.size();
  try {
    int64_t adr = place(dbp, nr, s);
    uint8_t len[4];
    db_put32(len, static_cast<int32_t>(s));
    dbp->ebfile.write(adr + 1, len, 4);
    std::vector<uint8_t> chunk;
    for (int64_t pos = 0; pos < s; pos += kChunk) {
      int64_t n = std::min(kChunk, s - pos);
      chunk.resize(static_cast<size_t>(n));
      rc = in.read(pos, chunk.data(), chunk.size());
      if (rc != 0) dbioerr(rc);
      dbp->ebfile.write(adr + 5 + pos, chunk.data(), chunk.size());
    }
  } catch (const DbIoError&) {
    db_undo_record(*dbp);
    throw;
  }
}

void dbgetfrag(DB dbp, uint8_t typ, int32_t& size, int32_t& anz, int32_t& gsize)
{
  dbrec& db = *dbp;
  anz = gsize = 0;
  size = typ < kClasses ? static_cast<int32_t>(dbds(typ)) : 0;
  if (typ >= kClasses) return;
  int64_t limit = ebsize(db) / dbds(typ) + 1;  // more blocks cannot exist: a loop
  int32_t pos = db.ehd.freelist[typ];
  int32_t next = 0;
  while (pos != 0 && anz < limit && free_block(db, pos, typ, &next)) {
    ++anz;
    gsize = static_cast<int32_t>(std::min<int64_t>(int64_t{gsize} + dbds(typ), INT32_MAX));
    pos = next;
  }
}

}  // namespace dunrik
