// A table after a failed write (a full disk): telling it, and making it
// writable again.
#pragma once

#include "database/database.h"

namespace dunrik {

// Whether one of the table's files took a failed write: the table then
// takes no more writes (each raises the first failure again), and only
// closing it (which leaves the mark for the recovery) and opening it again
// makes it writable.
bool dbfailed(DB dbp);

// Closes the table and opens it again in the same handle (copies of the
// handle stay good): after a failed write the close leaves the mark, and
// the open recovers the table from its slots, so that it takes writes
// again (its index lives in memory while the disk is still full). The
// position and the current index are lost. A failure to open frees the
// handle, sets dbp to nullptr and is raised.
void dbreopen(DB& dbp);

}  // namespace dunrik
