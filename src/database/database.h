// The record database: table files (.DB1) with fixed-size records, the
// handle of an open table, the current record, field access, appending,
// deleting and walking in physical order; external fields (.EB1) of
// variable length; creating tables and reworking whole table files.
//
// A table is addressed through a DB (pointer to a dbrec) created by dbopen
// and freed by dbclose, which set the caller's variable. Strings returned
// are copies. Tables opened with indexes keep their B-tree index file
// (.IX1) up to date; database/dbindex.h offers the key order, the seek by
// key and the node cache.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/dberror.h"
#include "database/dbfile.h"

namespace dunrik {

// Field types.
constexpr uint8_t dbTypString = 1;
constexpr uint8_t dbTypInt = 2;
constexpr uint8_t dbTypReal = 3;
constexpr uint8_t dbTypDate = 4;
constexpr uint8_t dbTypBinary = 5;
constexpr uint8_t dbTypExtern = 6;

// dbopen flags.
constexpr uint16_t dbFlagIndexed = 1;

// The 64-byte header of a .DB1.
struct DbHeader {
  std::array<uint8_t, 4> magic{};
  int32_t recs = 0;       // record slots, deleted ones included
  int32_t nextinr = 0;    // the last internal number handed out
  int32_t firstfree = 0;  // head of the free-slot chain, 0 = none
  std::array<uint16_t, 8> userflags{};
  uint16_t felder = 0;    // number of fields without field 0
  uint16_t recsize = 0;
  uint16_t hdsize = 0;    // 64 + 32 x (felder + 1)
  int32_t reccount = 0;   // undeleted records
  std::array<uint8_t, 22> fill{};
};

// The 256-byte header of an .EB1.
struct DbDHeader {
  std::array<uint8_t, 4> magic{};
  uint16_t hdsize = 0;
  std::array<uint16_t, 5> userflags{};
  std::array<int32_t, 52> freelist{};
};

using dbFeldStr = std::string;  // at most 10 characters

struct dbFeldTyp {
  dbFeldStr fname;
  uint8_t ftyp = 0;
  uint16_t fsize = 0;
  uint8_t fnlen = 0;
  uint8_t fnk = 0;
  uint16_t fofs = 0;
  bool indexed = false;
};

struct dbFeldListe {
  uint16_t felder = 0;
  std::vector<dbFeldTyp> feld;  // felder + 1 entries, field 0 first
};
using dbFLP = std::unique_ptr<dbFeldListe>;

// State an index engine keeps in a handle (its header and descriptors).
struct DbIndexState {
  virtual ~DbIndexState() = default;
};

// The handle of an open table.
struct dbrec {
  std::string dbname;  // path and name as given to dbopen
  DbFile dbfile, ixfile, ebfile;
  DbHeader hd;
  bool hdupdate = true;
  dbFLP feldlist;
  std::vector<uint8_t> recbuf;
  std::vector<uint8_t> orecbuf;  // kept only with indexes open
  std::unique_ptr<DbIndexState> ix;
  bool xflag = false;
  DbDHeader ehd;
  bool indexopen = false;
  bool clean = true;
  bool newrec = false;
  bool deof = false;
  bool dbof = false;
  int32_t recno = 0;
  uint16_t actindex = 0;
  uint16_t pathindex = 0;
  uint8_t pathlevel = 0;
  std::array<int32_t, 21> pathpos{};
  std::array<int8_t, 21> pathidx{};
  bool tempclosed = false;
  // External blocks allocated for the record buffer since it was last
  // written (the file does not refer to them yet), and blocks the file
  // still refers to that are freed once the record has been written.
  std::vector<int32_t> xfresh, xpending;
  // The mark "open for changes" is on disk: the header and the .EB1's
  // free lists are written back at the clean close.
  bool changing = false;
  // A free list was dropped as damaged: the mark stays at close, so that
  // the next open gives its blocks back.
  bool xlost = false;
  // A record was deleted by its flag alone (dbvoid): the mark stays at
  // close and the index is rebuilt at the next open.
  bool voided = false;
  // While open for changes the header on disk carries this NEXTINR, which
  // runs ahead of the numbers handed out: a crash never gives a number of
  // a record appended (and perhaps deleted) after the last header write
  // to another record.
  int32_t inrreserve = 0;
  // The header as it was before the pending append (newrec): a failed
  // write gives the slot back.
  DbHeader appendhd;
};
using DB = dbrec*;

// --- opening and closing -------------------------------------------------
void dbopen(DB& dbp, const std::string& name, uint16_t flags);
void dbclose(DB& dbp);
void dbtempclose(DB& dbp);
void dbtempopen(DB& dbp);
void dbflushclose(DB& dbp);
void dbflush(DB dbp);
void dbstophu(DB dbp);
void dbrestarthu(DB dbp);

// --- position ------------------------------------------------------------
void dbskip(DB dbp, int32_t n);
void dbnext(DB dbp);
void dbgo(DB dbp, int32_t n);
void dbgotop(DB dbp);
void dbgoend(DB dbp);
int32_t dbrecno(DB dbp);
bool dbbof(DB dbp);
bool dbeof(DB dbp);

// --- records -------------------------------------------------------------
void dbappend(DB dbp);
void dbdelete(DB dbp);
// Deletes the current record as dbdelete does; where that fails (a full
// disk) the record's delete flag alone is written in place, which needs no
// room, and the next open recovers the table from its slots (free chain,
// counts, blocks and index). Changes not yet written are dropped; an
// appended record never written is simply given up.
void dbvoid(DB dbp);
bool dbdeleted(DB dbp, int32_t adr);
int32_t dbreccount(DB dbp);
int32_t dbphysrecs(DB dbp);

// --- fields --------------------------------------------------------------
int dbgetfeldnr(DB dbp, const dbFeldStr& name);
bool dbhasfield(const std::string& filename, const dbFeldStr& name);
// Copies the field into buffer (string: length byte and text; numbers:
// fsize bytes; external: nothing). buffer must hold the field's size.
void dbreadn(DB dbp, int nr, void* buffer);
void dbread(DB dbp, const dbFeldStr& name, void* buffer);
std::string dbreadnstr(DB dbp, int nr);
std::string dbreadstrn(DB dbp, int nr);
std::string dbreadstr(DB dbp, const dbFeldStr& name);
int32_t dbreadintn(DB dbp, int nr);
int32_t dbreadint(DB dbp, const dbFeldStr& name);
// Stores buffer into the field (string: a counted string, cut to the
// field; numbers: fsize bytes).
void dbwriten(DB dbp, int nr, const void* buffer);
void dbwrite(DB dbp, const dbFeldStr& name, const void* buffer);
void dbwritenstr(DB dbp, int nr, std::string_view s);
void dbwritestr(DB dbp, const dbFeldStr& name, std::string_view s);
// Stores the little-endian image of v into an integer field (its first
// fsize bytes, at most four).
void dbwritenint(DB dbp, int nr, int32_t v);
void dbwriteint(DB dbp, const dbFeldStr& name, int32_t v);

uint16_t dbreaduserflag(DB dbp, uint8_t nr);
void dbwriteuserflag(DB dbp, uint8_t nr, uint16_t value);
void dbsetnextintnr(DB dbp, int32_t n);

void dballocatefl(dbFLP& list, uint16_t count);
void dbreleasefl(dbFLP& list);

// --- external fields -----------------------------------------------------
int32_t dbxsize(DB dbp, const dbFeldStr& feld);
// Reads at most size bytes (0 = all) into buffer; size returns the count.
void dbreadx(DB dbp, const dbFeldStr& feld, int32_t& size, void* buffer);
// The content as a string, at most limit bytes (0 = all).
std::string dbreadxbytes(DB dbp, const dbFeldStr& feld, int32_t limit = 0);
std::string dbreadxstr(DB dbp, const dbFeldStr& feld);
std::string dbreadxstr(DB dbp, const dbFeldStr& feld, int32_t& size);
void dbreadxx(DB dbp, const dbFeldStr& feld, int32_t& size, const std::string& filename, bool append);
// Hands the content from offset on to sink in chunks; size returns the
// bytes handed on.
void dbreadxf(DB dbp, const dbFeldStr& feld, int32_t offset, int32_t& size,
              const std::function<void(std::string_view)>& sink);
void dbwritex(DB dbp, const dbFeldStr& feld, uint32_t size, const void* buffer);
void dbwritexstr(DB dbp, const dbFeldStr& feld, uint32_t size, std::string_view s);
void dbwritexx(DB dbp, const dbFeldStr& feld, const std::string& filename);
void dbgetfrag(DB dbp, uint8_t typ, int32_t& size, int32_t& anz, int32_t& gsize);

// Block size of external size class c (0 to 51).
int64_t dbds(int c);

// --- creation and reworks -------------------------------------------------
void dbcreate(const std::string& filename, dbFeldListe& flp);
void dbappendfield(const std::string& filename, dbFeldTyp feld);
void dbdeletefield(const std::string& filename, const dbFeldStr& name);
void dbzap(DB& dbp);
void dbkillxbase(const std::string& filename);
bool dbpack(const std::string& filename);

}  // namespace dunrik
