// Errors, console output and trace of the database engine, and the hooks
// through which it reaches the application frame (see base/hook.h): the
// application installs its own at start-up, tests install fakes, and
// resetdatabasehooks() brings back the fallbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/hook.h"

namespace dunrik {

struct dbrec;

// An internal error of the engine, the database kind of Error
// (base/error.h): the message is "DB Error: " + text.
class DbError : public Error {
 public:
  using Error::Error;
};

// An I/O error found where the engine tests it: "<DB> I/O-Fehler " + code,
// with the DOS-style code as code().
class DbIoError : public DbError {
 public:
  explicit DbIoError(int code);
};

// Trace lines on (the application sets it from its "dd" start option).
extern bool dl;

// Writes the text as a debug line of badge "DWDB" at level 5 when dl is set.
// Hot paths test dl themselves, so that no trace text is built in vain.
void dblog(const std::string& text);

// Console line "<DB> interner Fehler: " + text, the internal-error hook,
// then DbError("DB Error: " + text).
[[noreturn]] void dbinterr(const std::string& text);

// Records code as the last I/O error and raises DbIoError.
[[noreturn]] void dbioerr(int code);

// The code of the last I/O error the engine tested, 0 when none.
int32_t dbioerror();

// Clears the last I/O error (the engine's I/O test after success).
void dbclearioerror();

// Writes text to the console as it is / as a line.
void dbconsole(std::string_view text);
void dbconsoleline(std::string_view text);

// Ends the program with exit code 1 after a repair or a fatal read.
[[noreturn]] void dbfatalexit();

// The information line of a table: record number, size, slots, header
// size and the current size of its .DB1.
std::string dbinfoline(const dbrec& db);

// --- hooks -------------------------------------------------------------

// Called between the console line and the exception of an internal error
// (the application's DW_DB_ERROR); empty by default.
extern Hook<void()> dbinterrproc;

// Where trace lines go; the default is the debug log (badge "DWDB",
// level 5).
extern Hook<void(const std::string&)> db_trace_hook;

// Console output; the default writes to standard output.
extern Hook<void(std::string_view)> db_console_hook;

// Program end after a repair; the fallback is fatalexit (base/fatal.h). A
// hook that returns is followed by fatalexit(1) all the same.
extern Hook<void(int)> db_exit_hook;

// Deletes a file when the name is not empty and the file exists; reports
// a failure itself and never raises (the application's SAFEDELETEFILE).
// The default deletes quietly.
extern Hook<void(const std::string&)> db_safedeletefile;

// Free bytes on the file system that holds the given directory.
extern Hook<int64_t(const std::string&)> db_diskfree;

// Text line of a numbered resource page (the application's GETRES2);
// the default gives the marker text for a missing number.
extern Hook<std::string(int, int)> db_getres2;

// Ready-made internal-error hook for the application: writes the lines of
// resource page 161 to the console. Install it as dbinterrproc.
void dw_db_error();

// --- index callback ----------------------------------------------------

// What the engine tells the application about index builds and reworks,
// or asks it about index keys.
struct dbIndexCRec {
  uint8_t command = 0;
  uint8_t indexnr = 0;
  std::string df;
  std::string indexstr;
  std::function<std::string(dbrec*)> indexfunc;
  uint8_t indexsize = 0;
  uint8_t percent = 0;
  int32_t count = 0;
};
using dbIndexCProc = std::function<void(dbIndexCRec&)>;

// The callback in force; dbicproc until dbseticp installs another.
extern dbIndexCProc icp;
void dbseticp(dbIndexCProc p);

// The default callback: progress on the console, "ICP fehlt!" when keys
// are asked for.
void dbicproc(dbIndexCRec& r);

// Sends a command through the callback.
void dbcallicp(dbIndexCRec& r, uint8_t command);

// Fallbacks of every hook, the default callback, no error state, the
// index cache and its clock back to the start.
void resetdatabasehooks();

}  // namespace dunrik
