// Three information boxes of the statistics menu: disk figures of the
// program's file system and the space the program's files take
// (memstat), the free blocks of the user table's external file
// (fragstat), and record counts, fill and file sizes of the message-base
// tables (databasestat). They only read, wait for a key and close.
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"

namespace dunrik {

// Total size in bytes of the entries of one directory (subdirectories are
// not entered); empty dir: the current directory.
int64_t dwspace(const std::string& dir);
// Megabytes of a byte count as the box shows them: "%8d MB", truncated.
std::string megabytes(int64_t bytes);
// The fill of a table: 100 without physical slots, else records × 100 /
// slots, rounded.
int32_t prozent(int32_t records, int32_t physrecs);
// One line of the database box: name, records, fill and the size of the
// ".DB1" file in German notation.
std::string databaseline(const std::string& name, int32_t records, int32_t fill, int64_t size);

void memstat();
void fragstat();
void databasestat();

}  // namespace dunrik
