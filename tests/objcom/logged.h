// Reads back what a unit logged: the debug log keeps its last lines, logged
// at any level, for the crash report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/debug.h"

namespace dunrik::test {

// The messages logged under the badge since the last resetdebuglog(),
// oldest first.
inline std::vector<std::string> loggedunder(std::string_view badge)
{
  std::vector<std::string> r;
  std::string key = " " + std::string(badge) + ": ";
  for (const std::string& l : lastlogmessages()) {
    // "yyyy-mm-dd hh:nn:ss badge: message"
    if (l.size() > 19 && l.compare(19, key.size(), key) == 0) r.push_back(l.substr(19 + key.size()));
  }
  return r;
}

}  // namespace dunrik::test
