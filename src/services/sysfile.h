// The robots that keep a UUCP point's entry in its server's sys file:
// Changesys wants the whole entry with every request, so the server's
// ".BBL" file keeps the groups subscribed there; GUP, AutoSys and Feeder
// take additions and removals in their own words.
//
// A Changesys request is prepared in two steps: changesys() rewrites the
// request file and says what follows from it; only once the request was
// queued does changesysdone() write the new ".BBL" and withdraw the older
// unsent requests it replaces. A cancelled send leaves both untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

struct ChangesysPlan {
  std::vector<std::string> groups;    // the new ".BBL", sorted, unique
  std::vector<std::int32_t> withdraw;  // MSGS rows of older unsent requests
};

// The sysentry lines of the groups (the first one begins "sysentry: ").
std::vector<std::string> sysentrylines(const std::vector<std::string>& groups);

// Rewrites the request file datei (command word bef "ADD", "DEL" or
// "setsys") for box into a complete entry; bef becomes "setsys".
ChangesysPlan changesys(std::string& bef, const std::string& box, const std::string& datei);
// After the request was queued.
void changesysdone(const std::string& box, const ChangesysPlan& plan);

// Rewrites the request file for a GUP (typ 1), AutoSys (2) or Feeder (3)
// robot.
void guppie(int typ, const std::string& bef, const std::string& box, const std::string& datei);

}  // namespace dunrik
