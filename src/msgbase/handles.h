// The life of the message base's open tables over a run: whether the five
// main tables (schema.h: mbase, ubase, bbase, bezbase, mimebase) are open,
// and releasing their file handles for a while (around external programs,
// while the program idles) and taking them up again. Also the user's own
// address at a server, from its BOXEN row, and the date file "NEUES.DAT".
//
// opendatabases() and closedatabases() (schema.h) keep opendb; the state
// here is module state of the main thread.
#pragma once

#include <string>

#include "database/database.h"

namespace dunrik {

// The five tables are open.
extern bool opendb;
// Their file handles are released for the time being (tempclose).
extern bool closed;
// One further table a dialog holds open (the list editors); released and
// taken up again with the five. nullptr when none.
extern DB miscbase;

// Releases the file handles of the open tables and of miscbase, and closes
// the spam filter's parked table; only when they are open and not released
// already.
void tempclose();
// Takes up again what tempclose released; nothing when nothing is.
void tempopen();
// tempclose and tempopen: everything written reaches the disk.
void flushclose();

// The user's own address at the server on whose BOXEN row d stands, by
// the server's net type.
std::string computeuseraddress(DB d);

// Gives "NEUES.DAT" in the program directory the current time as its file
// date; a missing file is left alone.
void set_checkdate();

// Back to the start (tests): nothing open or released, no miscbase.
void resethandles();

}  // namespace dunrik
