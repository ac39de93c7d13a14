// B-tree indexes of a table (.IX1): the key order as a second way to walk
// a table, the seek by key, and the node cache shared by all open tables.
//
// Every table opened with indexes (dbopen flags bit 0) has one .IX1 that
// holds all its indexes; it is built from the application's key
// expressions (the index callback, dberror.h) when it is missing or found
// damaged, and kept up to date on every write-back and delete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "database/database.h"

namespace dunrik {

// Version byte written into every .IX1 built from now on (default 0).
void dbsetindexversion(uint8_t v);
// Byte 6 of the header of the file (DOS name with extension); 255 when it
// cannot be read.
uint8_t dbgetindexversion(const std::string& filename);

// Makes index nr current (0 = physical order).
void dbsetindex(DB dbp, uint16_t nr);
uint16_t dbgetindex(DB dbp);
// Positions on the first record whose key in index nr is at least key
// (EOF when there is none); the current index does not change.
void dbseek(DB dbp, uint16_t nr, std::string_view key);
// Whether the last seek or search found the key exactly.
bool dbfound();

// Big-endian images for building seek keys.
std::string dblongstr(int32_t l);
std::string dbintstr(int16_t i);

// --- node cache ------------------------------------------------------------
// Write-back while an index is open for changes; its images reach the
// file at the index's close at the latest. pages 0 means no cache.
void dbsetindexcache(uint16_t pages);
void dbreleasecache();
// Switched off around full index builds; enabling brings it back empty
// with its old size.
void dbdisableindexcache();
void dbenableindexcache();

// Writes the node images the cache holds for the table's index to its
// file, so that a failure (a full disk) is seen now; it raises, and the
// index is rebuilt at the next open.
void dbflushindex(DB dbp);

}  // namespace dunrik
