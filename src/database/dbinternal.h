// Inside the database engine: byte helpers, the routines the engine's
// units share, and the interface through which the table code reaches the
// B-tree index (.IX1). Nothing here is for the application.
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"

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

inline constexpr uint8_t kDbMagic[4] = {'D', 'B', '1', 26};
inline constexpr uint8_t kEbMagic[4] = {'E', 'B', '1', 26};

// Upper case of the ASCII letters (field names).
inline std::string db_upper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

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

// The engine in force; without one installed, a no-index default that
// opens every table in physical order only and leaves its .IX1 alone.
DbIndexEngine& db_index_engine();
void set_db_index_engine(DbIndexEngine* engine);  // nullptr: the default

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
// Directory part of a Linux path, "." when none.
std::string db_dirof(const std::string& path);

}  // namespace dunrik
