/*
 * Turns database failures into exceptions and carries the database's messages to a replaceable
 * output. I/O failures leave their code in a shared variable that outlives the exception, while
 * internal errors print a notice first and clear that code. Progress of index builds and table
 * reworks goes through one callback, whose default prints to the same output. A registered reset
 * puts the hooks and the shared state back to their defaults.
 */
#include "database/dberror.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/debug.h"
#include "base/fatal.h"
#include "base/resource.h"
#include "database/database.h"
#include "database/dbinternal.h"
#include "platform/path.h"
#include "base/resets.h"

namespace dunrik {

namespace {

int32_t lastioerror = 0;

// Pads on the left and never cuts: 7 in width 3 becomes two blanks and 7, while 1234 stays whole.
std::string rjust(int64_t v, size_t w)
{
  std::string s = std::to_string(v);
  return s.size() < w ? std::string(w - s.size(), ' ') + s : s;
}

}  // namespace

void SystemDbOutput::console(std::string_view text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void SystemDbOutput::trace(const std::string& text) { debuglog("DWDB", text, 5); }

void SystemDbOutput::exit(int code) { fatalexit(code); }

namespace {

SystemDbOutput systemoutput;

}  // namespace

Seam<DbOutput> dboutput(systemoutput);

bool dl = false;

void db_safedeletefile(const std::string& name)
{
  if (name.empty()) return;
  const std::string p = dospath(name);
  if (db_file_exists(p)) ::unlink(p.c_str());
}
dbIndexCProc icp = dbicproc;

DbIoError::DbIoError(int code)
    : DbError("<DB> I/O-Fehler " + std::to_string(code), code)
{
}

void dblog(const std::string& text)
{
  if (dl) dboutput->trace(text);
}

void dbconsole(std::string_view text)
{
  dboutput->console(text);
}

void dbconsoleline(std::string_view text)
{
  std::string s(text);
  s += '\n';
  dbconsole(s);
}

// Does not return: callers such as dbicproc rely on the throw to end their path.
void dbinterr(const std::string& text)
{
  dbconsoleline("");
  dbconsoleline("<DB> interner Fehler: " + text);
  dw_db_error();
  throw DbError("DB Error: " + text);
}

// The code is stored before the throw, so dbioerror still reports it after a handler has swallowed
// the exception.
void dbioerr(int code)
{
  lastioerror = code;
  throw DbIoError(code);
}

int32_t dbioerror()
{
  return lastioerror;
}

void dbclearioerror()
{
  lastioerror = 0;
}

// The second exit ends the process even if a replaced output's exit returns.
void dbfatalexit()
{
  dboutput->exit(1);
  fatalexit(1);
}

std::string dbinfoline(const dbrec& db)
{
  int64_t fsize = 0;
  if (db.dbfile.is_open()) {
    try {
      fsize = db.dbfile.size();
    } catch (const DbError&) {
      fsize = 0;
    }
  }
  // "Satzgr\x94\xe1e", "S\x84tze", "Dateigr\x94\xe1e" in code page 437.
  return "Satznr.: " + std::to_string(db.recno) + "   Satzgr\x94\xe1" "e: " +
         std::to_string(db.hd.recsize) + "   S\x84tze: " + std::to_string(db.hd.recs) +
         "   Header: " + std::to_string(db.hd.hdsize) + "   Dateigr\x94\xe1" "e: " + std::to_string(fsize);
}

void dw_db_error()
{
  dbclearioerror();
  for (int line = 1; line <= 3; ++line) dbconsoleline(getres2(161, line));
}

// An empty p brings back the default procedure.
void dbseticp(dbIndexCProc p)
{
  icp = p ? std::move(p) : dbIndexCProc(dbicproc);
}

void dbicproc(dbIndexCRec& r)
{
  switch (r.command) {
    // No break is needed, as dbinterr throws.
    case 1:
    case 2: dbinterr("ICP fehlt!");
    case 3: dbconsoleline("Index anlegen..."); break;
    case 4:
    case 8:
    // The carriage return lets the next percentage overwrite this one; command 6 therefore starts
    // with a newline.
    case 10: dbconsole(rjust(r.percent, 3) + " %\r"); break;
    case 6:
      dbconsole("\n");
      dbconsoleline("... fertig.");
      break;
    // The literal is split because the b would otherwise be read as another hex digit of the
    // escape.
    case 7: dbconsoleline("Datenbank \x81" "berarbeiten..."); break;
    case 9: dbconsoleline("Datenbank packen..."); break;
    case 11: dbconsoleline(r.df + ".EB1 \x81" "berarbeiten..."); break;
    case 12: dbconsole(rjust(r.percent, 3) + " %  / " + rjust(r.count, 6) + "\r"); break;
    default: break;
  }
}

void dbcallicp(dbIndexCRec& r, uint8_t command)
{
  r.command = command;
  if (icp) icp(r);
}

void resetdatabasehooks()
{
  dl = false;
  dboutput.reset();
  icp = dbicproc;
  lastioerror = 0;
  set_db_index_engine(nullptr);
  db_index_reset();
}

namespace {

const ResetRegistration registeredreset{"database/dberror", resetdatabasehooks};

}  // namespace

}  // namespace dunrik
