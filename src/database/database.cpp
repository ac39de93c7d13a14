// Table files (.DB1): opening with the integrity test and its repair,
// closing, the current record, walking in physical order, appending and
// deleting with the free-slot chain, field access and the header words.
#include "database/database.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "database/dbfailure.h"
#include "database/dbinternal.h"
#include "platform/path.h"

namespace dunrik {

namespace {


// The two marks as places in the header's fill bytes (dbinternal.h).
constexpr size_t kSuspendMark = kDbSuspendByte - 42;
constexpr size_t kChangeMark = kDbChangeByte - 42;
// Internal numbers reserved on disk at a time while open for changes.
constexpr int32_t kInrReserve = 1024;

// Texts in code page 437.
const std::string kOeffnen = "\x94" "ffnen";          // oeffnen
const std::string kSchliessen = "schlie\xe1" "en";   // schliessen

DbIndexEngine* index_engine = nullptr;  // nullptr: the B-tree engine

bool keyorder(const dbrec& db)
{
  return db.indexopen && db.actindex != 0;
}


[[noreturn]] void bad_database(DB& dbp, std::unique_ptr<dbrec>& db, std::string name)
{
  db->dbfile.close();
  db.reset();
  dbp = nullptr;
  dbinterr("Fehlerhafte Datenbank:  " + name);
}

// Repairs a damaged .DB1 and ends the program (see integrity()).
[[noreturn]] void repair(DB& dbp, std::unique_ptr<dbrec>& db, int64_t fsize)
{
  dbrec& d = *db;
  DbHeader& h = d.hd;
  dbconsoleline("");
  dbconsoleline("<DB> interner Fehler: " + d.dbname + ".DB1 ist fehlerhaft!");
  dbconsoleline(dbinfoline(d));
  dbconsoleline(std::string(50, ' '));
  dbconsoleline("Datenbank wird korrigiert - bitte starten Sie das Programm");
  dbconsoleline("danach neu. Evtl. wird die Datei neu indiziert.");

  h.recs = static_cast<int32_t>((fsize - h.hdsize) / h.recsize);
  d.dbfile.truncate(h.hdsize + static_cast<int64_t>(h.recs) * h.recsize);

  // The header may lag behind the slots (a crash while it was being
  // updated, or while its writes were suspended): count the records again
  // and keep the next internal number above every number in use.
  int32_t count = 0;
  int32_t maxinr = 0;
  std::vector<uint8_t> deleted(static_cast<size_t>(h.recs) + 1, 0);
  for (int32_t n = 1; n <= h.recs; ++n) {
    uint8_t b[5];
    if (d.dbfile.read(db_slotpos(d, n), b, 5) != 0) break;
    if (b[0] & 1) {
      deleted[n] = 1;
    } else {
      ++count;
      maxinr = std::max(maxinr, db_get32(b + 1));
    }
  }
  h.reccount = count;
  h.nextinr = std::max(h.nextinr, maxinr);

  // The free-slot chain: cut where it leaves the file, reaches a slot that
  // is not deleted, or comes back to a slot already visited.
  bool cut = false;
  if (h.firstfree < 0 || h.firstfree > h.recs) {
    h.firstfree = 0;
    cut = true;
  } else {
    int32_t prev = 0;
    int32_t cur = h.firstfree;
    std::vector<uint8_t> seen(static_cast<size_t>(h.recs) + 1, 0);
    while (cur != 0) {
      if (seen[cur] || !deleted[cur]) {
        if (prev == 0) {
          h.firstfree = 0;
        } else {
          uint8_t zero[4] = {0, 0, 0, 0};
          d.dbfile.write(db_slotpos(d, prev) + 1, zero, 4);
        }
        cut = true;
        break;
      }
      seen[cur] = 1;
      uint8_t link[4];
      if (d.dbfile.read(db_slotpos(d, cur) + 1, link, 4) != 0) break;
      int32_t next = db_get32(link);
      if (next < 0 || next > h.recs) {
        uint8_t zero[4] = {0, 0, 0, 0};
        d.dbfile.write(db_slotpos(d, cur) + 1, zero, 4);
        cut = true;
        break;
      }
      prev = cur;
      cur = next;
    }
  }
  if (cut) dbconsoleline("Bitte packen Sie anschlie\xe1" "end die Datenbank!");

  d.hdupdate = true;
  d.changing = true;  // the next open recovers the rest (.EB1 included)
  db_writehd(d);
  d.dbfile.close();
  std::string ix = d.dbname + ".IX1";
  db.reset();
  dbp = nullptr;
  db_safedeletefile(ix);
  dbfatalexit();
}

// The integrity test of dbopen, before the descriptors are read.
void integrity(DB& dbp, std::unique_ptr<dbrec>& db, bool unclean)
{
  DbHeader& h = db->hd;
  int64_t fsize = db->dbfile.size();
  if (fsize < h.hdsize) bad_database(dbp, db, db->dbname);
  if (unclean) return;  // recovered once the fields are known
  bool sound = h.recs >= 0 && fsize == h.hdsize + static_cast<int64_t>(h.recs) * h.recsize &&
               h.firstfree >= 0 && h.firstfree <= h.recs && h.reccount >= 0 &&
               h.fill[kSuspendMark] == 0;
  if (!sound) repair(dbp, db, fsize);
  if (h.reccount > h.recs) {
    h.reccount = h.recs;
    db_writehd(*db);
  }
}

void read_fields(DB& dbp, std::unique_ptr<dbrec>& db)
{
  DbHeader& h = db->hd;
  dballocatefl(db->feldlist, h.felder);
  std::vector<uint8_t> desc(32 * (static_cast<size_t>(h.felder) + 1));
  if (db->dbfile.read(64, desc.data(), desc.size()) != 0) bad_database(dbp, db, db->dbname);
  uint32_t ofs = 1;
  for (int i = 0; i <= h.felder; ++i) {
    const uint8_t* p = desc.data() + 32 * i;
    dbFeldTyp& f = db->feldlist->feld[i];
    f.fname.assign(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], 10));
    f.fsize = db_get16(p + 16);
    f.ftyp = p[18];
    f.fnlen = p[19];
    f.fnk = p[20];
    f.fofs = static_cast<uint16_t>(std::min<uint32_t>(ofs, 0xffff));
    f.indexed = false;
    ofs += f.fsize;
    // A field the record cannot hold would make every access run out of
    // the record buffer.
    if ((f.ftyp == dbTypExtern && f.fsize != 8) || (f.ftyp == dbTypString && f.fsize < 1) ||
        (i == 0 && f.fsize != 4))
      bad_database(dbp, db, db->dbname);
    if (f.ftyp == dbTypExtern) db->xflag = true;
  }
  if (ofs != h.recsize) bad_database(dbp, db, db->dbname);
}

void open_eb(DB& dbp, std::unique_ptr<dbrec>& db, const std::string& name)
{
  dblog("   .EB1 " + kOeffnen + "..");
  int rc = db->ebfile.open(db_dosname(name + ".EB1"));
  if (rc != 0) {
    db.reset();
    dbp = nullptr;
    dbioerr(rc);
  }
  uint8_t b[256] = {};
  bool ok = db->ebfile.read(0, b, 256) == 0 && std::memcmp(b, kEbMagic, 4) == 0;
  if (ok) {
    db->ehd = db_decode_eheader(b);
    ok = db->ehd.hdsize == 256;
  }
  if (!ok) {
    db.reset();
    dbp = nullptr;
    dbinterr("fehlerhafte EB:  " + name);
  }
}

int feldnr(DB dbp, const dbFeldStr& name)
{
  int nr = dbgetfeldnr(dbp, name);
  if (nr < 0) dbinterr("unbekannter Feldname: " + name);
  return nr;
}

void physskip(dbrec& db, int32_t n)
{
  if (n < 0) {
    if (db.deof) dbinterr("Skip at EOF");
    int32_t c = 0;
    while (!db.dbof && c > n) {
      --db.recno;
      if (db.recno >= 1) {
        db_readrec(db);
        if (!(db.recbuf[0] & 1)) --c;
      } else {
        db.dbof = true;
      }
    }
  } else if (n > 0) {
    if (db.dbof) dbinterr("Skip at BOF");
    int32_t c = 0;
    while (!db.deof && c < n) {
      ++db.recno;
      if (db.recno <= db.hd.recs) {
        db_readrec(db);
        if (!(db.recbuf[0] & 1)) ++c;
      } else {
        db.deof = true;
      }
    }
  } else if (!db.dbof && !db.deof) {
    db_readrec(db);
  }
}

void need_record(DB dbp, bool reading, const std::string& fname)
{
  if (!dbp->dbof && !dbp->deof) return;
  std::string where = std::string(dbp->dbof ? "B" : "E") + "OF!";
  if (reading) dbinterr(dbp->dbname + ": ReadN(" + fname + ") at " + where);
  dbinterr("WriteN(" + fname + ") at " + where);
}

}  // namespace

// --- shared routines -------------------------------------------------------

DbIndexEngine& db_index_engine()
{
  return index_engine ? *index_engine : db_btree_engine();
}

void set_db_index_engine(DbIndexEngine* engine)
{
  index_engine = engine;
}

std::string db_dosname(const std::string& dosname)
{
  return dospath(dosname);
}

std::string db_dirof(const std::string& path)
{
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int64_t db_slotpos(const dbrec& db, int32_t n)
{
  return db.hd.hdsize + static_cast<int64_t>(n - 1) * db.hd.recsize;
}

std::array<uint8_t, 64> db_encode_header(const DbHeader& h, bool suspended)
{
  std::array<uint8_t, 64> b{};
  std::memcpy(b.data(), h.magic.data(), 4);
  db_put32(&b[4], h.recs);
  db_put32(&b[8], h.nextinr);
  db_put32(&b[12], h.firstfree);
  for (int i = 0; i < 8; ++i) db_put16(&b[16 + 2 * i], h.userflags[i]);
  db_put16(&b[32], h.felder);
  db_put16(&b[34], h.recsize);
  db_put16(&b[36], h.hdsize);
  db_put32(&b[38], h.reccount);
  std::memcpy(&b[42], h.fill.data(), 22);
  b[42 + kSuspendMark] = suspended ? 1 : 0;
  return b;
}

DbHeader db_decode_header(const uint8_t* b)
{
  DbHeader h;
  std::memcpy(h.magic.data(), b, 4);
  h.recs = db_get32(b + 4);
  h.nextinr = db_get32(b + 8);
  h.firstfree = db_get32(b + 12);
  for (int i = 0; i < 8; ++i) h.userflags[i] = db_get16(b + 16 + 2 * i);
  h.felder = db_get16(b + 32);
  h.recsize = db_get16(b + 34);
  h.hdsize = db_get16(b + 36);
  h.reccount = db_get32(b + 38);
  std::memcpy(h.fill.data(), b + 42, 22);
  return h;
}

std::array<uint8_t, 256> db_encode_eheader(const DbDHeader& h)
{
  std::array<uint8_t, 256> b{};
  std::memcpy(b.data(), h.magic.data(), 4);
  db_put16(&b[4], h.hdsize);
  for (int i = 0; i < 5; ++i) db_put16(&b[6 + 2 * i], h.userflags[i]);
  for (int i = 0; i < 52; ++i) db_put32(&b[32 + 4 * i], h.freelist[i]);
  return b;
}

DbDHeader db_decode_eheader(const uint8_t* b)
{
  DbDHeader h;
  std::memcpy(h.magic.data(), b, 4);
  h.hdsize = db_get16(b + 4);
  for (int i = 0; i < 5; ++i) h.userflags[i] = db_get16(b + 6 + 2 * i);
  for (int i = 0; i < 52; ++i) h.freelist[i] = db_get32(b + 32 + 4 * i);
  return h;
}

void db_writehd(dbrec& db)
{
  auto b = db_encode_header(db.hd, !db.hdupdate);
  if (db.changing && db.inrreserve > db.hd.nextinr) db_put32(&b[8], db.inrreserve);
  b[42 + kChangeMark] = db.changing ? 1 : 0;
  const int64_t tail = db.dbfile.tail_start();
  db_put32(&b[kDbTailByte], tail < 0 ? 0 : static_cast<int32_t>((tail - db.hd.hdsize) / db.hd.recsize + 1));
  db.dbfile.write(0, b.data(), b.size());
}

void db_readrec(dbrec& db, bool from_index)
{
  if (dl) dblog("   " + db.dbname + " - Read(" + std::to_string(db.recno) + ")");
  int rc = db.recno >= 1 ? db.dbfile.read(db_slotpos(db, db.recno), db.recbuf.data(), db.recbuf.size())
                         : 100;
  if (rc != 0) {
    dbconsoleline("");
    dbconsoleline("<DB> interner Fehler " + std::to_string(rc) + " beim Lesen aus " + db.dbname + ".DB1");
    dbconsoleline(dbinfoline(db));
    if (db.indexopen && rc == 100) {
      dbconsoleline(std::string(79, ' '));
      dbconsoleline("Indexdatei ist fehlerhaft und wird bei n\x84" "chstem Programmstart neu angelegt. ");
      db.dbfile.close();
      db_index_engine().close(db, false);
      db_safedeletefile(db.dbname + ".IX1");
    } else {
      dw_db_error();
    }
    dbfatalexit();
  }
  if (db.indexopen) db.orecbuf = db.recbuf;
  if (from_index && (db.recbuf[0] & 1))
    dbconsole("\aFehlerhafte Indexdatei:  " + db.dbname + ".IX1\a");
}

void db_undo_record(dbrec& db)
{
  if (db.newrec) {
    // The slot was never written: it goes back where the append took it
    // from (the internal number stays used).
    db.hd.recs = db.appendhd.recs;
    db.hd.firstfree = db.appendhd.firstfree;
    db.hd.reccount = db.appendhd.reccount;
    std::fill(db.recbuf.begin(), db.recbuf.end(), 0);
    db.recno = db.hd.recs + 1;
    db.dbof = false;
    db.deof = true;
  } else if (db.recno < 1 || db.recno > db.hd.recs ||
             db.dbfile.read(db_slotpos(db, db.recno), db.recbuf.data(), db.recbuf.size()) != 0) {
    db.deof = true;
  }
  if (db.indexopen) db.orecbuf = db.recbuf;
  // Blocks allocated for the lost content are referred to by nothing.
  if (!db.xfresh.empty()) db.xlost = true;
  db.xfresh.clear();
  db.xpending.clear();
  db.clean = true;
  db.newrec = false;
  db.pathlevel = 0;
}

void db_touch(dbrec& db)
{
  if (db.changing) return;
  db.changing = true;
  db_writehd(db);
}

void db_writeback(dbrec& db)
{
  if (!db.changing && db.hdupdate) return;
  if (db.changing && db.xflag) {
    auto b = db_encode_eheader(db.ehd);
    db.ebfile.write(0, b.data(), b.size());
  }
  // The file goes back to the end of its slots before the header says
  // that it fits them.
  db.dbfile.tail_release();
  db.hdupdate = true;
  db.changing = db.xlost || db.voided;
  db.inrreserve = 0;
  db_writehd(db);
}

// --- opening and closing ---------------------------------------------------

namespace {

// The open of dbopen into the handle db (a new one, or one whose files
// were closed and whose state was set back).
void openhandle(DB& dbp, std::unique_ptr<dbrec> db, const std::string& name, uint16_t flags)
{
  db->tempclosed = false;
  db->dbname = name;
  db->hdupdate = true;
  int rc = db->dbfile.open(db_dosname(name + ".DB1"));
  if (rc != 0) dbioerr(rc);
  db->dbfile.usecache();
  db->clean = true;
  db->newrec = false;
  uint8_t b[64] = {};
  if (db->dbfile.read(0, b, 64) != 0 || std::memcmp(b, kDbMagic, 4) != 0) bad_database(dbp, db, name);
  db->hd = db_decode_header(b);
  const DbHeader& h = db->hd;
  if (h.hdsize != 64 + 32 * (h.felder + 1) || h.recsize < 5) bad_database(dbp, db, name);
  const bool unclean = db->hd.fill[kChangeMark] != 0;
  db->hd.fill[kChangeMark] = 0;
  integrity(dbp, db, unclean);
  read_fields(dbp, db);
  if (db->xflag) open_eb(dbp, db, name);
  if (unclean) db_recover(*db);
  db->recbuf.assign(h.recsize, 0);
  if (flags & dbFlagIndexed) {
    dblog("   .IX1 " + kOeffnen + "..");
    db->orecbuf.assign(h.recsize, 0);
    db_index_engine().open(*db);
  } else {
    db->indexopen = false;
  }
  dbp = db.release();
  dbgotop(dbp);
  dblog("   " + kOeffnen + " erfolgreich");
}

// The close of dbclose up to freeing the handle; the failure to raise
// once the handle is gone.
std::exception_ptr closefiles(std::unique_ptr<dbrec>& db)
{
  // A failed write-back is raised after the handle is gone, so that the
  // caller learns that the last change did not reach the file.
  std::exception_ptr failed;
  try {
    dbflush(db.get());
    db_writeback(*db);
  } catch (const DbError&) {
    failed = std::current_exception();
  }
  // The index writes back what its cache holds: a failure there is the
  // caller's failure too.
  if (db->indexopen) {
    dblog("   .IX1 " + kSchliessen + "..");
    db_index_engine().close(*db, false);
  }
  // After a failed write the header may not match the slots: the mark
  // "open for changes" stays, so that the next open recovers the table
  // from its slots and blocks (and rebuilds its index).
  if (dbfailed(db.get())) {
    if (!db->dbfile.mark(42 + kChangeMark, 1)) dbconsoleline("<DB> " + db->dbname + ".DB1: Reparaturmarke nicht geschrieben");
    if (!failed) failed = std::make_exception_ptr(DbIoError(162));
  }
  int rc = 0;
  if (db->xflag) {
    dblog("   .EB1 " + kSchliessen + "..");
    rc = db->ebfile.close();
  }
  int rc2 = db->dbfile.close();
  if (rc == 0) rc = rc2;
  if (rc != 0 || failed) dbconsoleline("<DB> interner Fehler beim Schlie\xe1" "en von " + db->dbname);
  db_index_engine().forget(*db);
  return failed;
}

}  // namespace

void dbopen(DB& dbp, const std::string& name, uint16_t flags)
{
  dblog("DB " + kOeffnen + ": " + name);
  dbp = nullptr;
  openhandle(dbp, std::make_unique<dbrec>(), name, flags);
}

void dbclose(DB& dbp)
{
  dblog("DB " + kSchliessen + ": " + (dbp ? dbp->dbname : std::string()));
  if (!dbp || dbp->tempclosed) {
    dblog("DB Fehler: Datei bereits geschlossen.");
    return;
  }
  std::unique_ptr<dbrec> db(dbp);
  dbp = nullptr;
  const std::exception_ptr failed = closefiles(db);
  db.reset();
  dblog("   " + kSchliessen + " erfolgreich");
  if (failed) std::rethrow_exception(failed);
}

void dbreopen(DB& dbp)
{
  if (!dbp || dbp->tempclosed) return;
  const std::string name = dbp->dbname;
  const uint16_t flags = dbp->indexopen ? dbFlagIndexed : 0;
  dblog("DB " + kSchliessen + " und " + kOeffnen + ": " + name);
  std::unique_ptr<dbrec> db(dbp);
  dbp = nullptr;
  // A failure of the close is the one that brought us here; the mark for
  // the recovery is on disk.
  (void)closefiles(db);
  // The same handle, set back to a new one, so that copies of it stay
  // good; a failed open frees it.
  dbrec* same = db.release();
  same->~dbrec();
  new (same) dbrec();
  openhandle(dbp, std::unique_ptr<dbrec>(same), name, flags);
}

bool dbfailed(DB dbp)
{
  return dbp && (dbp->dbfile.failed() || dbp->ixfile.failed() || (dbp->xflag && dbp->ebfile.failed()));
}

void dbtempclose(DB& dbp)
{
  if (!dbp || dbp->tempclosed) return;
  dbflush(dbp);
  const bool hdupdate = dbp->hdupdate;
  db_writeback(*dbp);
  dbp->hdupdate = hdupdate;
  dbp->dbfile.sync();
  dbp->dbfile.close();
  if (dbp->indexopen) db_index_engine().close(*dbp, true);
  if (dbp->xflag) {
    dbp->ebfile.sync();
    dbp->ebfile.close();
  }
  dbp->tempclosed = true;
}

void dbtempopen(DB& dbp)
{
  if (!dbp || !dbp->tempclosed) return;
  int rc = dbp->dbfile.open(db_dosname(dbp->dbname + ".DB1"));
  if (rc != 0) dbioerr(rc);
  dbp->dbfile.usecache();
  if (dbp->xflag) {
    rc = dbp->ebfile.open(db_dosname(dbp->dbname + ".EB1"));
    if (rc != 0) dbioerr(rc);
  }
  if (dbp->indexopen) db_index_engine().reopen(*dbp);
  dbp->tempclosed = false;
}

void dbflushclose(DB& dbp)
{
  dbtempclose(dbp);
  dbtempopen(dbp);
}

void dbflush(DB dbp)
{
  dbrec& db = *dbp;
  if (db.clean) return;
  if (dl) dblog("   " + db.dbname + " - Write(" + std::to_string(db.recno) + ")");
  bool keyed = false;
  try {
    db_touch(db);
    // The index first: its keys are marked as changing before the record
    // is, so that a failure between the two is noticed at the next open.
    if (db.indexopen) db_index_engine().update_keys(db);
    keyed = db.indexopen;
    const int64_t pos = db_slotpos(db, db.recno);
    // A new slot at the end goes into the mapped end of the file, which
    // takes no system call; the header first notes where a reserve there
    // may begin.
    if (db.newrec && db.recno == db.hd.recs && !db.dbfile.tail_active() && db.dbfile.tail_begin(pos))
      db_writehd(db);
    if (!(db.newrec && db.dbfile.tail_append(pos, db.recbuf.data(), db.recbuf.size())))
      db.dbfile.write(pos, db.recbuf.data(), db.recbuf.size());
  } catch (const DbIoError&) {
    // The index gives the keys back where it can (it is rebuilt at the
    // next open all the same).
    if (keyed) try {
        db_index_engine().undo_keys(db);
      } catch (const DbError&) {
      }
    db_undo_record(db);
    throw;
  }
  if (db.indexopen) db.orecbuf = db.recbuf;
  db.clean = true;
  db.newrec = false;
  // The record no longer refers to the blocks it replaced.
  std::vector<int32_t> pending;
  pending.swap(db.xpending);
  db.xfresh.clear();
  for (int32_t a : pending) db_xfree(db, a);
}

void dbstophu(DB dbp)
{
  if (!dbp->hdupdate) return;
  dbp->hdupdate = false;
  db_writehd(*dbp);
}

void dbrestarthu(DB dbp)
{
  dbp->hdupdate = true;
  db_writehd(*dbp);
}

// --- position ----------------------------------------------------------------

void dbskip(DB dbp, int32_t n)
{
  dbrec& db = *dbp;
  if (db.indexopen) db_index_engine().check_path(db);
  if (dl) dblog("   " + db.dbname + " - Skip(" + std::to_string(n) + ")");
  dbflush(dbp);
  if ((n < 0 && db.dbof) || (n > 0 && db.deof)) return;
  if (keyorder(db)) {
    db_index_engine().skip(db, n);
    return;
  }
  physskip(db, n);
}

void dbnext(DB dbp)
{
  dbskip(dbp, 1);
}

void dbgo(DB dbp, int32_t n)
{
  dbrec& db = *dbp;
  dbflush(dbp);
  if (dl) dblog("   " + db.dbname + " - Go(" + std::to_string(n) + ")");
  if (n > db.hd.recs) {
    db.deof = true;
  } else if (n >= 1) {
    int32_t oldrecno = db.recno;
    std::vector<uint8_t> oldbuf = db.recbuf;
    db.recno = n;
    db_readrec(db);
    if (db.recbuf[0] & 1) {
      // Stay on the old record: a write to a slot in the free chain would
      // bring it back to life while appends still hand it out.
      db.recno = oldrecno;
      db.recbuf = std::move(oldbuf);
      if (db.indexopen) db.orecbuf = db.recbuf;
      dbinterr("dbGo auf gel\x94schten Datensatz!");
    }
    db.dbof = db.deof = false;
  } else {
    db.dbof = true;
  }
  db.pathlevel = 0;
}

void dbgotop(DB dbp)
{
  dbrec& db = *dbp;
  if (dl) dblog("   " + db.dbname + " - GoTop");
  if (keyorder(db)) {
    db_index_engine().gotop(db);
    return;
  }
  dbflush(dbp);
  db.recno = 0;
  db.dbof = db.deof = false;
  dbskip(dbp, 1);
}

void dbgoend(DB dbp)
{
  dbrec& db = *dbp;
  if (db.indexopen) db_index_engine().check_path(db);
  if (dl) dblog("   " + db.dbname + " - GoEnd");
  if (keyorder(db)) {
    db_index_engine().goend(db);
    return;
  }
  dbflush(dbp);
  db.recno = db.hd.recs + 1;
  db.dbof = db.deof = false;
  dbskip(dbp, -1);
}

int32_t dbrecno(DB dbp)
{
  if (dbp->dbof) return 0;
  if (dbp->deof) return dbp->hd.recs + 1;
  return dbp->recno;
}

bool dbbof(DB dbp)
{
  return dbp->dbof;
}

bool dbeof(DB dbp)
{
  return dbp->deof;
}

// --- records -------------------------------------------------------------------

void dbappend(DB dbp)
{
  dbrec& db = *dbp;
  DbHeader& h = db.hd;
  dbflush(dbp);
  db.appendhd = h;
  try {
    db_touch(db);
    if (h.nextinr + 1 > db.inrreserve) {
      db.inrreserve = h.nextinr + 1 + kInrReserve;
      db_writehd(db);
    }
  } catch (const DbIoError&) {
    db.inrreserve = 0;
    throw;
  }
  std::fill(db.recbuf.begin(), db.recbuf.end(), 0);
  ++h.nextinr;
  db_put32(&db.recbuf[1], h.nextinr);
  ++h.reccount;
  if (db.indexopen) db.orecbuf = db.recbuf;
  db.clean = false;
  db.newrec = true;
  if (h.firstfree != 0) {
    db.recno = h.firstfree;
    dblog("FreeList <> 0 " + std::to_string(db.recno) + " " + std::to_string(h.hdsize) + " " +
          std::to_string(h.firstfree) + " " + std::to_string(h.recsize));
    // The head must be a deleted slot inside the file: anything else (a
    // header that lags behind after a crash) would hand out a live record.
    uint8_t b[5];
    int64_t pos = db_slotpos(db, db.recno);
    bool ok = h.firstfree > 0 && h.firstfree <= h.recs && pos + h.recsize <= db.dbfile.size() &&
              db.dbfile.read(pos, b, 5) == 0 && (b[0] & 1);
    dblog("read firstfree");
    if (ok) {
      h.firstfree = db_get32(b + 1);
    } else {
      h.firstfree = 0;
      ++h.recs;
      db.recno = h.recs;
      dbconsoleline("<DB> Freelist error - cutting freelist");
    }
  } else {
    ++h.recs;
    db.recno = h.recs;
  }
  db.pathlevel = 0;
  db.dbof = db.deof = false;
}

void dbdelete(DB dbp)
{
  dbrec& db = *dbp;
  DbHeader& h = db.hd;
  if (db.deof || db.dbof) dbinterr("Cannot delete!");
  dbflush(dbp);
  db_touch(db);
  if (db.indexopen) db_index_engine().delete_keys(db);
  // The slot is marked first and its external blocks freed after, so that
  // an interruption leaves unused blocks behind, never a live record
  // pointing at freed ones.
  uint8_t b[5];
  b[0] = db.recbuf[0] | 1;
  db_put32(b + 1, h.firstfree);
  // Into the mapped file when it can be (no system call); the header
  // first notes where a reserve at its end may begin.
  if (!db.dbfile.tail_active() && db.dbfile.tail_begin(db_slotpos(db, h.recs + 1))) db_writehd(db);
  if (!db.dbfile.tail_mark_deleted(db_slotpos(db, db.recno), b[0], b + 1))
    db.dbfile.write(db_slotpos(db, db.recno), b, 5);
  std::memcpy(db.recbuf.data(), b, 5);
  h.firstfree = db.recno;
  --h.reccount;
  std::vector<int32_t> blocks;
  const dbFeldListe& fl = *db.feldlist;
  for (int i = 1; i <= fl.felder; ++i) {
    const dbFeldTyp& f = fl.feld[i];
    if (f.ftyp != dbTypExtern) continue;
    if (db_get32(&db.recbuf[f.fofs + 4]) >= 1) blocks.push_back(db_get32(&db.recbuf[f.fofs]));
  }
  if (keyorder(db)) {
    db_index_engine().after_delete(db);
  } else if (db.recno < h.recs) {
    do {
      ++db.recno;
      db_readrec(db);
    } while ((db.recbuf[0] & 1) && db.recno < h.recs);
    db.deof = db.recbuf[0] & 1;
    db.dbof = false;
  } else {
    db.deof = true;
  }
  // Freed last: a damaged block raises its error with the table already
  // in order and on its next record.
  for (int32_t a : blocks) db_xfree(db, a);
}

void dbvoid(DB dbp)
{
  dbrec& db = *dbp;
  if (!db.clean) db_undo_record(db);
  if (db.deof || db.dbof) return;
  const int32_t recno = db.recno;
  const uint8_t flag = db.recbuf[0] | 1;
  try {
    dbdelete(dbp);
    return;
  } catch (const DbError& e) {
    dblog("   " + db.dbname + " - Delete(" + std::to_string(recno) + ") failed: " + e.what());
  }
  // The delete may have got as far as the flag.
  const bool marked = dbdeleted(dbp, recno);
  db.voided = true;
  db.changing = true;
  if (!db.dbfile.mark(db_slotpos(db, recno), flag) || !db.dbfile.mark(42 + kChangeMark, 1)) dbioerr(162);
  if (!marked) --db.hd.reccount;
  if (db.recno == recno) {
    db.recbuf[0] = flag;
    if (db.indexopen) db.orecbuf = db.recbuf;
    db.deof = true;
    db.pathlevel = 0;
  }
}

bool dbdeleted(DB dbp, int32_t adr)
{
  if (adr < 1) return true;
  uint8_t flag = 0;
  if (dbp->dbfile.read(db_slotpos(*dbp, adr), &flag, 1) != 0) return true;
  return flag & 1;
}

int32_t dbreccount(DB dbp)
{
  return dbp->hd.reccount;
}

int32_t dbphysrecs(DB dbp)
{
  return dbp->hd.recs;
}

// --- fields ----------------------------------------------------------------------

int dbgetfeldnr(DB dbp, const dbFeldStr& name)
{
  // The first ten characters count, ASCII letters in upper case (the
  // stored names are upper case).
  const size_t len = std::min<size_t>(name.size(), 10);
  const dbFeldListe& fl = *dbp->feldlist;
  for (int i = fl.felder; i >= 0; --i) {
    const std::string& f = fl.feld[i].fname;
    if (f.size() != len) continue;
    size_t j = 0;
    for (; j < len; ++j) {
      char c = name[j];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (f[j] != c) break;
    }
    if (j == len) return i;
  }
  return -1;
}

bool dbhasfield(const std::string& filename, const dbFeldStr& name)
{
  DB db = nullptr;
  dbopen(db, filename, 0);
  bool has = dbgetfeldnr(db, name) >= 0;
  dbclose(db);
  return has;
}

void dbreadn(DB dbp, int nr, void* buffer)
{
  dbrec& db = *dbp;
  if (nr < 0 || nr > db.feldlist->felder) dbinterr("ReadN: ung\x81ltige Feldnr.");
  const dbFeldTyp& f = db.feldlist->feld[nr];
  need_record(dbp, true, f.fname);
  const uint8_t* src = &db.recbuf[f.fofs];
  switch (f.ftyp) {
    case dbTypString:
      std::memcpy(buffer, src, std::min<size_t>(src[0] + 1u, f.fsize));
      break;
    case dbTypExtern: break;
    default: std::memcpy(buffer, src, f.fsize); break;
  }
}

void dbread(DB dbp, const dbFeldStr& name, void* buffer)
{
  dbreadn(dbp, feldnr(dbp, name), buffer);
}

// A buffer that holds any field of the table and a counted string: on the
// stack for the usual fields, else on the heap.
namespace {
class FieldBuf {
 public:
  FieldBuf(DB dbp, int nr)
  {
    size_t size = 256;
    if (nr >= 0 && nr <= dbp->feldlist->felder) size = std::max<size_t>(dbp->feldlist->feld[nr].fsize, 256);
    if (size > small_.size()) heap_.assign(size, 0);
  }
  uint8_t* data() { return heap_.empty() ? small_.data() : heap_.data(); }
  uint8_t& operator[](size_t i) { return data()[i]; }

 private:
  std::array<uint8_t, 256> small_{};
  std::vector<uint8_t> heap_;
};
}  // namespace

std::string dbreadnstr(DB dbp, int nr)
{
  FieldBuf buf(dbp, nr);
  dbreadn(dbp, nr, buf.data());
  size_t len = buf[0];
  const dbFeldTyp& f = dbp->feldlist->feld[nr];
  if (f.ftyp == dbTypString) len = std::min<size_t>(len, f.fsize - 1u);
  return std::string(reinterpret_cast<const char*>(buf.data() + 1), len);
}

std::string dbreadstrn(DB dbp, int nr)
{
  return dbreadnstr(dbp, nr);
}

std::string dbreadstr(DB dbp, const dbFeldStr& name)
{
  return dbreadnstr(dbp, feldnr(dbp, name));
}

int32_t dbreadintn(DB dbp, int nr)
{
  FieldBuf buf(dbp, nr);
  dbreadn(dbp, nr, buf.data());
  return db_get32(buf.data());
}

int32_t dbreadint(DB dbp, const dbFeldStr& name)
{
  return dbreadintn(dbp, feldnr(dbp, name));
}

void dbwriten(DB dbp, int nr, const void* buffer)
{
  dbrec& db = *dbp;
  if (nr < 0 || nr > db.feldlist->felder) dbinterr("WriteN: ung\x81ltige Feldnr.");
  const dbFeldTyp& f = db.feldlist->feld[nr];
  need_record(dbp, false, f.fname);
  uint8_t* dst = &db.recbuf[f.fofs];
  const auto* src = static_cast<const uint8_t*>(buffer);
  switch (f.ftyp) {
    case dbTypString: {
      size_t n = std::min<size_t>(src[0] + 1u, f.fsize);
      std::memcpy(dst, src, n);
      dst[0] = static_cast<uint8_t>(n - 1);
      break;
    }
    case dbTypExtern: break;
    default: std::memcpy(dst, src, f.fsize); break;
  }
  db.clean = false;
}

void dbwrite(DB dbp, const dbFeldStr& name, const void* buffer)
{
  dbwriten(dbp, feldnr(dbp, name), buffer);
}

void dbwritenstr(DB dbp, int nr, std::string_view s)
{
  FieldBuf buf(dbp, nr);
  size_t n = std::min<size_t>(s.size(), 254);
  buf[0] = static_cast<uint8_t>(n);
  std::memcpy(buf.data() + 1, s.data(), n);
  dbwriten(dbp, nr, buf.data());
}

void dbwritestr(DB dbp, const dbFeldStr& name, std::string_view s)
{
  dbwritenstr(dbp, feldnr(dbp, name), s);
}

void dbwritenint(DB dbp, int nr, int32_t v)
{
  FieldBuf buf(dbp, nr);
  db_put32(buf.data(), v);
  dbwriten(dbp, nr, buf.data());
}

void dbwriteint(DB dbp, const dbFeldStr& name, int32_t v)
{
  dbwritenint(dbp, feldnr(dbp, name), v);
}

uint16_t dbreaduserflag(DB dbp, uint8_t nr)
{
  if (nr < 1 || nr > 8) dbinterr("ung\x81ltige Userflag-Nr.: " + std::to_string(nr));
  return dbp->hd.userflags[nr - 1];
}

void dbwriteuserflag(DB dbp, uint8_t nr, uint16_t value)
{
  if (nr < 1 || nr > 8) dbinterr("ung\x81ltige Userflag-Nr.: " + std::to_string(nr));
  dbp->hd.userflags[nr - 1] = value;
  db_writehd(*dbp);
}

void dbsetnextintnr(DB dbp, int32_t n)
{
  dbp->hd.nextinr = n - 1;
  dbp->inrreserve = 0;  // the header shows the number asked for
  db_writehd(*dbp);
}

void dballocatefl(dbFLP& list, uint16_t count)
{
  list = std::make_unique<dbFeldListe>();
  list->felder = count;
  list->feld.resize(static_cast<size_t>(count) + 1);
}

void dbreleasefl(dbFLP& list)
{
  list.reset();
}

}  // namespace dunrik
