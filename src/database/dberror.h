// Errors, console output and trace of the database engine. Its console,
// trace and program end go through one interface (base/seam.h) whose null
// implementation is the real one; tests put a fake in its place, and
// resetdatabasehooks() brings back the real one and every setting.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/seam.h"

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

// Console line "<DB> interner Fehler: " + text, the lines of dw_db_error,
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

// --- console -----------------------------------------------------------

// Where the engine's console text, trace lines and program end go.
class DbOutput {
 public:
  virtual ~DbOutput() = default;
  // Console output as it is.
  virtual void console(std::string_view text) = 0;
  // A trace line (only while dl is set).
  virtual void trace(const std::string& text) = 0;
  // Program end after a repair; when it returns, fatalexit(1) follows all
  // the same.
  virtual void exit(int code) = 0;
};

// The real output: standard output, the debug log (badge "DWDB", level 5)
// and fatalexit (base/fatal.h).
class SystemDbOutput : public DbOutput {
 public:
  void console(std::string_view text) override;
  void trace(const std::string& text) override;
  void exit(int code) override;
};

extern Seam<DbOutput> dboutput;

// Deletes the file when the name is not empty and the file exists, quietly
// (a failure is left for the next start to find).
void db_safedeletefile(const std::string& name);

// The lines of resource page 161 on the console: what an internal error
// of the engine tells the user before it raises DbError.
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

// The real console output, the default callback, no error state, the
// index cache and its counter back to the start.
void resetdatabasehooks();

}  // namespace dunrik
