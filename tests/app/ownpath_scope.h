// The program directory pointed at a directory of the test's for the life
// of the object; the earlier one comes back at the end, also when the test
// changed it in between.
#pragma once

#include <string>
#include <utility>

#include "base/settings.h"

namespace dunrik::test {

struct OwnPathScope {
  explicit OwnPathScope(std::string path) : saved(std::exchange(ownpath, std::move(path))) {}
  ~OwnPathScope() { ownpath = saved; }
  OwnPathScope(const OwnPathScope&) = delete;
  OwnPathScope& operator=(const OwnPathScope&) = delete;

  std::string saved;
};

}  // namespace dunrik::test
