// Creating tables and reworking whole table files: appending and removing
// a field, emptying, replacing the external field file, packing.
//
// Reworks that rewrite a .DB1 write the new file beside the old one (work
// file "pack.$$$" in the table's directory), force it to the disk and
// rename it over the old one in one step, so that an interruption or a
// failure leaves the old table as it was.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "database/database.h"
#include "database/dbinternal.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"

namespace dunrik {

namespace {



// The on-disk size of a field of a field list (a string's fsize already
// raised by 1), -1 for an unknown type.
int feldsize(const dbFeldTyp& f)
{
  switch (f.ftyp) {
    case dbTypString:
    case dbTypInt:
    case dbTypBinary: return f.fsize;
    case dbTypReal: return 6;
    case dbTypDate: return 4;
    case dbTypExtern: return 8;
    default: return -1;
  }
}

std::array<uint8_t, 32> descriptor(const dbFeldTyp& f)
{
  std::array<uint8_t, 32> d{};
  std::string name = db_upper(f.fname.substr(0, 10));
  d[0] = static_cast<uint8_t>(name.size());
  std::memcpy(&d[1], name.data(), name.size());
  db_put16(&d[16], static_cast<uint16_t>(std::max(feldsize(f), 0)));
  d[18] = f.ftyp;
  if (f.ftyp == dbTypInt || f.ftyp == dbTypReal) {
    d[19] = f.fnlen;
    d[20] = f.fnk;
  }
  return d;
}

uint8_t percent(int64_t part, int64_t whole)
{
  if (whole <= 0) return 100;
  return static_cast<uint8_t>(std::clamp<int64_t>(part * 100 / whole, 0, 100));
}

std::string workname(const std::string& dbpath)
{
  std::string dir = db_dirof(dbpath);
  return (dir == "." ? std::string() : dir + "/") + "pack.$$$";
}

// A new file written under a work name and renamed into place when whole,
// so that a failed write (a full disk) or a killed program leaves no
// half-written table behind, which no later start could open. The rename
// is not synced: a new table holds nothing yet that a power loss could
// take.
void create_whole(const std::string& path, const std::function<void(DbFile&)>& write)
{
  const std::string work = path + ".$$$";
  ::unlink(work.c_str());
  DbFile f;
  int rc = f.open(work, true, true);
  if (rc != 0) dbioerr(rc);
  try {
    write(f);
    rc = f.close();
    if (rc == 0 && fileenv().rename(work, path) != 0) rc = doserror(errno);
    if (rc != 0) dbioerr(rc);
  } catch (const DbError&) {
    f.close();
    ::unlink(work.c_str());
    throw;
  }
}

void create_eb(const std::string& name)
{
  create_whole(db_dosname(name + ".EB1"), [](DbFile& eb) {
    DbDHeader eh;
    std::memcpy(eh.magic.data(), kEbMagic, 4);
    eh.hdsize = 256;
    auto b = db_encode_eheader(eh);
    eb.write(0, b.data(), b.size());
  });
}

// A new .DB1 written beside the old one; commit() puts it in its place.
class WorkFile {
 public:
  explicit WorkFile(const std::string& dbpath) : target_(dbpath), path_(workname(dbpath))
  {
    ::unlink(path_.c_str());
    int rc = file_.open(path_, true, true);
    if (rc != 0) dbioerr(rc);
  }
  ~WorkFile()
  {
    if (!committed_) {
      file_.close();
      ::unlink(path_.c_str());
    }
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  DbFile& file() { return file_; }
  void commit()
  {
    file_.sync();
    int rc = file_.close();
    if (rc == 0) rc = db_rename_over(path_, target_);
    if (rc != 0) dbioerr(rc);
    committed_ = true;
  }

 private:
  std::string target_, path_;
  DbFile file_;
  bool committed_ = false;
};

// Closes a handle on every way out of a rework.
struct HandleGuard {
  DB& db;
  ~HandleGuard()
  {
    if (db) {
      try {
        dbclose(db);
      } catch (const DbError&) {
        // Already on the console; the rework's own error is on its way.
      }
    }
  }
};

void read_slot(const dbrec& db, int32_t n, std::vector<uint8_t>& buf)
{
  buf.resize(db.hd.recsize);
  int rc = db.dbfile.read(db_slotpos(db, n), buf.data(), buf.size());
  if (rc != 0) dbioerr(rc);
}

}  // namespace

void dbcreate(const std::string& filename, dbFeldListe& flp)
{
  if (flp.feld.size() < static_cast<size_t>(flp.felder) + 1) dbinterr("ung\x81ltiger Feldtyp: 0");
  DbHeader h;
  std::memcpy(h.magic.data(), kDbMagic, 4);
  h.felder = flp.felder;
  int64_t recsize = 5;
  bool needx = false;
  for (int i = 1; i <= flp.felder; ++i) {
    dbFeldTyp& f = flp.feld[i];
    if (f.ftyp == dbTypString) ++f.fsize;
    int size = feldsize(f);
    if (size < 0) dbinterr("ung\x81ltiger Feldtyp: " + std::to_string(f.ftyp));
    recsize += size;
    if (f.ftyp == dbTypExtern) needx = true;
  }
  int64_t hdsize = 64 + 32 * (int64_t{flp.felder} + 1);
  if (recsize > 0xffff || hdsize > 0xffff) dbinterr("zu gro\xe1" "er Datensatz");
  h.recsize = static_cast<uint16_t>(recsize);
  h.hdsize = static_cast<uint16_t>(hdsize);

  // The .EB1 first: a table counts as there once its .DB1 is.
  if (needx) create_eb(filename);
  create_whole(db_dosname(filename + ".DB1"), [&](DbFile& f) {
    auto hb = db_encode_header(h, false);
    f.write(0, hb.data(), hb.size());
    dbFeldTyp f0;
    f0.fname = "INT_NR";
    f0.ftyp = dbTypInt;
    f0.fsize = 4;
    f0.fnlen = 11;
    f.write(64, descriptor(f0).data(), 32);
    for (int i = 1; i <= flp.felder; ++i) f.write(64 + 32 * i, descriptor(flp.feld[i]).data(), 32);
  });
  db_safedeletefile(filename + ".IX1");
}

void dbappendfield(const std::string& filename, dbFeldTyp feld)
{
  DB db = nullptr;
  dbopen(db, filename, 0);
  HandleGuard guard{db};
  dbIndexCRec r;
  r.df = filename;
  dbcallicp(r, 7);
  if (feld.ftyp == dbTypString) ++feld.fsize;
  int size = feldsize(feld);
  if (size < 0) dbinterr("ung\x81ltiger Feldtyp: " + std::to_string(feld.ftyp));
  DbHeader h = db->hd;
  int64_t newsize = h.recsize + int64_t{size};
  if (newsize > 0xffff || h.hdsize + 32 > 0xffff) dbinterr("zu gro\xe1" "er Datensatz");

  WorkFile work(db->dbfile.path());
  DbFile& out = work.file();
  std::vector<uint8_t> desc(h.hdsize - 64u);
  int rc = db->dbfile.read(64, desc.data(), desc.size());
  if (rc != 0) dbioerr(rc);
  out.write(64, desc.data(), desc.size());
  out.write(h.hdsize, descriptor(feld).data(), 32);
  std::vector<uint8_t> buf;
  for (int32_t i = h.recs; i >= 1; --i) {
    r.percent = percent(h.recs - i + 1, h.recs);
    dbcallicp(r, 8);
    read_slot(*db, i, buf);
    buf.resize(static_cast<size_t>(newsize), 0);
    out.write(h.hdsize + 32 + int64_t{i - 1} * newsize, buf.data(), buf.size());
  }
  h.felder += 1;
  h.hdsize += 32;
  h.recsize = static_cast<uint16_t>(newsize);
  auto hb = db_encode_header(h, false);
  out.write(0, hb.data(), hb.size());
  dbclose(db);
  work.commit();
  dbcallicp(r, 6);
}

void dbdeletefield(const std::string& filename, const dbFeldStr& name)
{
  DB db = nullptr;
  dbopen(db, filename, 0);
  HandleGuard guard{db};
  // Field 0 holds the internal numbers; without it the table is no table.
  int nr = dbgetfeldnr(db, name);
  if (nr < 1) dbinterr("Ung\x81ltiger Feldname:  " + name);
  dbIndexCRec r;
  r.df = db->dbname;
  dbcallicp(r, 7);
  DbHeader h = db->hd;
  const dbFeldTyp gone = db->feldlist->feld[nr];
  const int32_t newsize = h.recsize - gone.fsize;

  WorkFile work(db->dbfile.path());
  DbFile& out = work.file();
  // The descriptors behind the field move one place to the front.
  std::vector<uint8_t> desc(h.hdsize - 64u);
  int rc = db->dbfile.read(64, desc.data(), desc.size());
  if (rc != 0) dbioerr(rc);
  desc.erase(desc.begin() + 32 * nr, desc.begin() + 32 * (nr + 1));
  out.write(64, desc.data(), desc.size());
  const int64_t newhd = h.hdsize - 32;
  std::vector<uint8_t> buf;
  for (int32_t i = 1; i <= h.recs; ++i) {
    r.percent = percent(i, h.recs);
    dbcallicp(r, 8);
    read_slot(*db, i, buf);
    buf.erase(buf.begin() + gone.fofs, buf.begin() + gone.fofs + gone.fsize);
    out.write(newhd + int64_t{i - 1} * newsize, buf.data(), buf.size());
  }
  h.felder -= 1;
  h.recsize = static_cast<uint16_t>(newsize);
  h.hdsize = static_cast<uint16_t>(newhd);
  auto hb = db_encode_header(h, false);
  out.write(0, hb.data(), hb.size());
  std::string dbname = db->dbname;
  dbclose(db);
  work.commit();
  dbcallicp(r, 6);
  // The index descriptors name key fields by number; those behind the
  // removed field would now name others. The index is built anew.
  db_safedeletefile(dbname + ".IX1");
}

void dbzap(DB& dbp)
{
  dbrec& db = *dbp;
  dblog("DB zappen: " + db.dbname);
  db.clean = true;
  db.newrec = false;
  db.xfresh.clear();
  db.xpending.clear();
  DbHeader& h = db.hd;
  h.recs = h.nextinr = h.firstfree = h.reccount = 0;
  db_writehd(db);
  dblog("   .DB1 k\x81rzen");
  db.dbfile.truncate(h.hdsize);
  if (db.xflag) {
    uint8_t b[256];
    int rc = db.ebfile.read(0, b, 256);
    if (rc != 0) dbioerr(rc);
    db.ehd = db_decode_eheader(b);
    db.ehd.freelist.fill(0);
    std::memcpy(db.ehd.magic.data(), kEbMagic, 4);
    db.ehd.hdsize = 256;
    auto eb = db_encode_eheader(db.ehd);
    db.ebfile.write(0, eb.data(), eb.size());
    dblog("   .EB1 k\x81rzen");
    db.ebfile.truncate(256);
  }
  if (db.indexopen) {
    dblog("   .IX1 neu aufbauen");
    db_index_engine().rebuild(db);
  }
  dbflushclose(dbp);
  dbgotop(dbp);
}

void dbkillxbase(const std::string& filename)
{
  create_eb(filename);
  DB db = nullptr;
  dbopen(db, filename, 0);
  HandleGuard guard{db};
  dbIndexCRec r;
  r.df = db->dbname;
  dbcallicp(r, 11);
  const DbHeader& h = db->hd;
  const dbFeldListe& fl = *db->feldlist;
  std::vector<uint8_t> buf;
  int32_t c1 = 0, c2 = 0;
  for (int32_t n = 1; n <= h.recs; ++n) {
    ++c1;
    read_slot(*db, n, buf);
    if (buf[0] & 1) continue;
    ++c2;
    r.percent = percent(c1, h.recs);
    r.count = c2;
    dbcallicp(r, 8);
    for (int i = 1; i <= fl.felder; ++i) {
      if (fl.feld[i].ftyp != dbTypExtern || db_get32(&buf[fl.feld[i].fofs + 4]) == 0) continue;
      std::memset(&buf[fl.feld[i].fofs], 0, 8);
      db->dbfile.write(db_slotpos(*db, n), buf.data(), buf.size());
      ++c2;
    }
  }
  dbflushclose(db);
  dbclose(db);
  dbcallicp(r, 6);
}

bool dbpack(const std::string& filename)
{
  const std::string path = db_dosname(filename + ".DB1");
  DbFile in;
  if (in.open(path) != 0) return true;
  uint8_t hb[64];
  if (in.read(0, hb, 64) != 0 || std::memcmp(hb, kDbMagic, 4) != 0) return false;
  if (hb[kDbChangeByte] != 0) {
    // Left open for changes (a killed program): its header lags behind the
    // slots. The open recovers the table first.
    in.close();
    try {
      DB db = nullptr;
      dbopen(db, filename, 0);
      dbclose(db);
    } catch (const DbError&) {
      return false;
    }
    if (in.open(path) != 0 || in.read(0, hb, 64) != 0) return false;
  }
  DbHeader h = db_decode_header(hb);
  if (h.hdsize != 64 + 32 * (h.felder + 1) || h.recsize < 5 || h.recs < 0) return false;
  // A header whose writes were suspended may lag as well: the slots in the
  // file count.
  if (hb[kDbSuspendByte] != 0) h.recs = static_cast<int32_t>((in.size() - h.hdsize) / h.recsize);
  int64_t need = int64_t{h.recsize} * std::max(h.reccount, 0) + h.hdsize + 10000;
  if (fileenv().diskfree(db_dirof(path)) < need) return false;

  dbIndexCRec r;
  r.df = filename;
  dbcallicp(r, 9);
  try {
    WorkFile work(path);
    DbFile& out = work.file();
    std::vector<uint8_t> head(h.hdsize);
    int rc = in.read(0, head.data(), head.size());
    if (rc != 0) return false;
    out.write(0, head.data(), head.size());
    std::vector<uint8_t> buf(h.recsize);
    int32_t n = 0;
    int32_t maxinr = 0;
    for (int32_t i = 1; i <= h.recs; ++i) {
      rc = in.read(h.hdsize + int64_t{i - 1} * h.recsize, buf.data(), buf.size());
      if (rc != 0) return false;
      if (buf[0] & 1) continue;
      out.write(h.hdsize + int64_t{n} * h.recsize, buf.data(), buf.size());
      maxinr = std::max(maxinr, db_get32(&buf[1]));
      ++n;
      r.percent = percent(n, h.reccount);
      dbcallicp(r, 10);
    }
    h.recs = h.reccount = n;
    h.firstfree = 0;
    // Internal numbers are never handed out twice, even when the header
    // lagged behind its records.
    h.nextinr = std::max(h.nextinr, maxinr);
    auto nb = db_encode_header(h, false);
    out.write(0, nb.data(), nb.size());
    in.close();
    work.commit();
  } catch (const DbIoError&) {
    return false;
  }
  dbcallicp(r, 6);
  db_safedeletefile(filename + ".IX1");
  return true;
}

}  // namespace dunrik
