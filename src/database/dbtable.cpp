/*
 * Ties closing a table, and going back to its index and row, to the end of a scope. The table's
 * destructor and move assignment log a standard exception from closing, while the position guard
 * lets one out unless its scope is itself being unwound.
 */
#include "database/dbtable.h"

#include <exception>

#include "database/dberror.h"
#include "database/dbindex.h"

namespace dunrik {

DbTable::DbTable(const std::string& name, uint16_t flags)
{
  dbopen(d_, name, flags);
}

DbTable::~DbTable()
{
  closequietly();
}

DbTable& DbTable::operator=(DbTable&& other) noexcept
{
  if (this != &other) {
    closequietly();
    d_ = other.release();
  }
  return *this;
}

void DbTable::close()
{
  if (d_) dbclose(d_);
}

DB DbTable::release() noexcept
{
  DB d = d_;
  d_ = nullptr;
  return d;
}

void DbTable::closequietly() noexcept
{
  if (!d_) return;
  try {
    dbclose(d_);
  } catch (const std::exception& e) {
    // dbclose freed the handle and put its line on the console.
    dblog(std::string("closing on the way out failed: ") + e.what());
  }
  d_ = nullptr;
}

KeepPosition::KeepPosition(DB& table, bool row) : table_(table), exceptions_(std::uncaught_exceptions())
{
  index_ = dbgetindex(table_);
  if (row && !dbbof(table_) && !dbeof(table_)) row_ = dbrecno(table_);
}

KeepPosition::~KeepPosition() noexcept(false)
{
  if (done_) return;
  // Compared with the count at construction, not with zero, so a guard created during another
  // unwinding can still raise.
  if (std::uncaught_exceptions() == exceptions_) {
    restore();
    return;
  }
  try {
    restore();
  } catch (const std::exception& e) {
    dblog(std::string("position not restored on the way out: ") + e.what());
  }
}

void KeepPosition::restore()
{
  // Set first, so that a failure below is not tried again by the destructor.
  done_ = true;
  if (!table_) return;
  dbsetindex(table_, index_);
  if (row_ != 0) dbgo(table_, row_);
}

}  // namespace dunrik
