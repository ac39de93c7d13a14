// Scoped ownership of open tables and of a table's position.
//
// DbTable owns a table that dbopen opened and closes it once. close()
// closes and raises what dbclose raises (a failed write-back of the last
// changes); call it where that failure must be reported. The destructor
// closes quietly only what was not closed explicitly, for the ways out by
// exception: the failure then goes to the trace (dbclose has put its line
// on the console), the exception on its way up is the one that counts.
// Movable, not copyable.
//
// KeepPosition notes a table's current index and, when it stands on a
// row, that row; the end of its scope makes them current again. KeepIndex
// notes the index only. Both watch the caller's handle variable: a table
// closed in the meantime (the variable cleared) is left alone.
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"

namespace dunrik {

class DbTable {
 public:
  DbTable() = default;
  // dbopen(name, flags); raises as dbopen does.
  DbTable(const std::string& name, uint16_t flags);
  // Takes over a table opened elsewhere (nullptr: nothing).
  explicit DbTable(DB table) noexcept : d_(table) {}
  ~DbTable();
  DbTable(DbTable&& other) noexcept : d_(other.release()) {}
  DbTable& operator=(DbTable&& other) noexcept;
  DbTable(const DbTable&) = delete;
  DbTable& operator=(const DbTable&) = delete;

  // The open table for the db routines; nullptr once closed or released.
  DB get() const { return d_; }
  operator DB() const { return d_; }
  explicit operator bool() const { return d_ != nullptr; }

  // Closes the table; a failed write-back is raised (the handle is gone
  // all the same). Nothing when nothing is open.
  void close();
  // Hands the open table over without closing it.
  DB release() noexcept;

 private:
  void closequietly() noexcept;
  DB d_ = nullptr;
};

class KeepPosition {
 public:
  explicit KeepPosition(DB& table) : KeepPosition(table, true) {}
  // Leaving the scope normally, a failure to go back is raised like that
  // of the calls it stands for; leaving it by an exception, it is only
  // traced.
  ~KeepPosition() noexcept(false);
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

  // Goes back now; the end of the scope then does nothing more.
  void restore();
  // Leaves the table where it is at the end of the scope.
  void dismiss() noexcept { done_ = true; }

 protected:
  KeepPosition(DB& table, bool row);

 private:
  DB& table_;
  uint16_t index_ = 0;
  int32_t row_ = 0;  // 0: no row to go back to
  int exceptions_ = 0;
  bool done_ = false;
};

class KeepIndex : public KeepPosition {
 public:
  explicit KeepIndex(DB& table) : KeepPosition(table, false) {}
};

}  // namespace dunrik
