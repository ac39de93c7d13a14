// The database engine's output caught by a test (database/dberror.h): the
// console text and trace lines kept, the program end after a repair
// raised as DbExit in place of ending the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/seam.h"
#include "database/dberror.h"

namespace dunrik {

// Thrown by the caught program end.
struct DbExit {
  int code;
};

// Puts itself in force until it is destroyed; the console text goes to
// console, the trace lines to trace.
class CapturedDbOutput : public DbOutput {
 public:
  CapturedDbOutput(std::string& console, std::vector<std::string>& trace)
      : console_(console), trace_(trace), scoped_(dboutput, *this)
  {
  }

  void console(std::string_view text) override { console_ += text; }
  void trace(const std::string& text) override { trace_.push_back(text); }
  void exit(int code) override { throw DbExit{code}; }

 private:
  std::string& console_;
  std::vector<std::string>& trace_;
  ScopedSeam<DbOutput> scoped_;
};

}  // namespace dunrik
