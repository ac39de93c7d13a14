// Inside the database engine: byte helpers, the routines the engine's
// units share, and the interface through which the table code reaches the
// B-tree index (.IX1). Nothing here is for the application.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/database.h"
#include "platform/path.h"

namespace dunrik {

inline uint16_t db_get16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int32_t db_get32(const uint8_t* p)
{
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void db_put16(uint8_t* p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void db_put32(uint8_t* p, int32_t v)
{
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Byte 42 of a .DB1 header (the first fill byte) is 1 on disk while header
// writes are suspended, so that a table left in that state by a crash is
// known at the next open to carry a stale header. It is 0 at rest.
inline constexpr size_t kDbSuspendByte = 42;
// Byte 43 is 1 on disk while the table is open for changes: the header
// and the .EB1's free lists lag behind, and a table that still carries the
// mark at open is recovered from its slots and blocks.
inline constexpr size_t kDbChangeByte = 43;
// Bytes 44 to 47: while new slots are appended through the mapped end of
// the file (which is then longer than its slots), the first slot that may
// lie in that reserve; 0 otherwise. A crash leaves the reserve behind:
// from that slot on, trailing slots whose first 8 bytes are zero were never
// written and go at the recovery.
inline constexpr size_t kDbTailByte = 44;

inline constexpr uint8_t kDbMagic[4] = {'D', 'B', '1', 26};
inline constexpr uint8_t kEbMagic[4] = {'E', 'B', '1', 26};

// Upper case of the ASCII letters (field names).
inline std::string db_upper(std::string_view s) { return fnupper(s); }

// What the index side does for the table code. Every call gets the
// handle; key-order moves are asked for only with indexopen set and
// actindex not 0. The installed engine lives for the whole run.
class DbIndexEngine {
 public:
  virtual ~DbIndexEngine() = default;
  // dbopen with flags bit 0: read or build the .IX1 and set db.indexopen.
  virtual void open(dbrec& db) = 0;
  // dbclose (temporary: dbtempclose) of a table opened with indexes.
  virtual void close(dbrec& db, bool temporary) = 0;
  // dbtempopen of a table opened with indexes.
  virtual void reopen(dbrec& db) = 0;
  // dbzap: the .IX1 is replaced by an empty one.
  virtual void rebuild(dbrec& db) = 0;
  // Write-back of a changed record (db.newrec: keys are inserted).
  virtual void update_keys(dbrec& db) = 0;
  // dbdelete: the keys of db.recbuf go.
  virtual void delete_keys(dbrec& db) = 0;
  // The record whose keys update_keys just changed could not be written:
  // the keys go back to those of the record on disk (db.orecbuf; none for
  // a new record).
  virtual void undo_keys(dbrec& db) { (void)db; }
  // The node path check before skips and at dbgoend.
  virtual void check_path(dbrec& db) = 0;
  // Moves in key order.
  virtual void skip(dbrec& db, int32_t n) = 0;
  virtual void gotop(dbrec& db) = 0;
  virtual void goend(dbrec& db) = 0;
  // After dbdelete in key order: on to the next greater key, or EOF.
  virtual void after_delete(dbrec& db) = 0;
  // The handle goes away: cached nodes of it are forgotten.
  virtual void forget(dbrec& db) = 0;
};

// The engine in force: the B-tree engine of dbindex.cpp unless a test
// installs another.
DbIndexEngine& db_index_engine();
void set_db_index_engine(DbIndexEngine* engine);  // nullptr: the B-tree engine
DbIndexEngine& db_btree_engine();

// --- the B-tree engine's state, open to the engine's tests -----------------

// One index: its 32-byte descriptor.
struct IxDesc {
  uint8_t feldanz = 0;
  bool computed = false;  // bit 7 of feldanz on disk, clear in memory
  std::array<uint16_t, 7> ifeld{};  // bits 0-11 field number, bit 15 upper case
  uint8_t nk = 0;                   // keys per node, 2n
  uint8_t keysize = 0;
  uint16_t irsize = 0;  // bytes of a node
  int32_t freepos = 0;  // first free node, 0 = none
  int32_t rootpos = 0;  // 0 = empty
  std::function<std::string(dbrec*)> keyfunc;
};

// The .IX1 of an open table. Besides the fields of the format the header
// records whether the file is open for changes (a crash leaves the mark
// behind) and the .DB1's slot count, record count and last internal number
// at the last clean close, so that a table changed without its index is
// noticed at the next open.
struct IxState final : DbIndexState {
  uint16_t indizes = 0;
  uint8_t ixversion = 0;
  uint16_t hdsize = 32;
  std::array<int32_t, 3> stamp{};  // recs, reccount, nextinr
  std::vector<IxDesc> desc;        // desc[0] unused
  bool dirty = false;              // the mark is on disk
  bool descdirty = false;          // descriptors changed since written
  bool damaged = false;            // keep the mark: rebuild at the next open
  std::vector<uint8_t>* image = nullptr;  // the whole file while it is built
  // The built file found no room on the disk: the index lives in memimage
  // (image points at it) and reaches the file at a close with room.
  bool inmemory = false;
  std::vector<uint8_t> memimage;
  // The record that follows the one being deleted in the current index
  // (0: none, -1: not known), from its delete_keys to its after_delete.
  int32_t successor = -1;
  int64_t tail = 0;  // end of the file with the nodes still in the cache; 0 until asked
};

// One entry of a node: record number, right child, key.
struct IxEntry {
  int32_t data = 0;
  int32_t ref = 0;
  std::string key;
};
struct IxNode {
  int32_t pos = 0;
  int m = 0;
  std::vector<IxEntry> e;  // e[0] carries only the first child
};

IxState* db_ixstate(dbrec& db);  // nullptr without indexes open
// The key of index nr formed from the record buffer (old: the old image).
std::string db_ix_key(dbrec& db, int nr, bool old);
IxNode db_ix_readnode(dbrec& db, int nr, int32_t pos);
// A structural check of index nr: equal leaf depth, fill bounds of every
// node but the root, ordered entries, child links, and a free-node list
// disjoint from the tree. "" when sound, else what is wrong.
std::string db_ix_check(dbrec& db, int nr);
// All entries of index nr in key order.
std::vector<std::pair<std::string, int32_t>> db_ix_entries(dbrec& db, int nr);

// The node cache (dbcache.cpp). Node reads and writes of an index go
// through these; 0 or an error code as DbFile::read.
int db_cache_read(dbrec& db, size_t size, int32_t pos, uint8_t* buf);
// The image itself, valid until the next call into the cache; nullptr
// with rc set when the read fails.
const uint8_t* db_cache_peek(dbrec& db, size_t size, int32_t pos, int& rc);
void db_cache_write(dbrec& db, size_t size, int32_t pos, const uint8_t* buf);
// Writes the changed node images of the handle to its .IX1.
void db_cache_flush(dbrec& db);
// Bytes pos to pos + n of the .IX1 are written past the cache: images
// that overlap them are dropped.
void db_cache_discard(const dbrec& db, int64_t pos, size_t n);
// The handle goes away: its slots become unused.
void db_cache_forget(const dbrec& db);
struct DbCacheSlot {
  bool used = false;
  const dbrec* dbp = nullptr;
  int32_t ofs = 0;
  double lasttick = 0;
};
std::vector<DbCacheSlot> db_cache_slots();

// Defaults of the index side (version byte, cache, clock, found flag).
void db_index_reset();

// Shared routines of the engine's units.
std::string db_dosname(const std::string& dosname);  // Linux path
int64_t db_slotpos(const dbrec& db, int32_t n);
// Reads the current record; fatal (program end) when the read fails.
// from_index: the read comes from a walk in key order.
void db_readrec(dbrec& db, bool from_index = false);
void db_writehd(dbrec& db);
std::array<uint8_t, 64> db_encode_header(const DbHeader& h, bool suspended);
DbHeader db_decode_header(const uint8_t* b);
std::array<uint8_t, 256> db_encode_eheader(const DbDHeader& h);
DbDHeader db_decode_eheader(const uint8_t* b);
// Frees an external block (deferred frees of the record buffer included).
void db_xfree(dbrec& db, int64_t a);
// A write for the pending record failed: the record buffer goes back to
// the record as the file holds it (an unwritten append is given back), so
// that no later write-back stores a mix of old and new. Blocks allocated
// for it come back at the next open.
void db_undo_record(dbrec& db);
// Sets the mark "open for changes" before the first change of a session.
void db_touch(dbrec& db);
// Writes back what is kept in memory while the table is open for changes
// (the .EB1 header, then the table header without the mark).
void db_writeback(dbrec& db);
// Restores every invariant of a table left open for changes by a crash:
// counts, free-slot chain, .EB1 block sequence and free lists.
void db_recover(dbrec& db);
// The structural check of an open table's .DB1, .EB1 and .IX1: "" when
// sound, else one line per fault.
std::string db_check(dbrec& db);
// Directory part of a Linux path, "." when none.
std::string db_dirof(const std::string& path);

}  // namespace dunrik
