// One list of every subsystem's reset, for tests: each unit that keeps
// global state registers the routine that puts it back to its start, and a
// test fixture calls resetall() instead of naming the resets it knows of.
//
// A unit registers with a ResetRegistration object at namespace scope in
// its .cpp, so exactly the units linked into a program are on the list.
// The name starts with the unit's folder ("ui/menus"); resetall() runs the
// lower layers first (platform, base, dwlib, database, msgbase, ...), so a
// reset that reads a setting sees it at its start, and within a folder in
// the order of the names.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dunrik {

using ResetFunction = std::function<void()>;

// Adds fn under name; a second registration of a name replaces the first.
void registerreset(const std::string& name, ResetFunction fn);
// Runs every registered reset.
void resetall();
// Runs the registered resets whose names begin with prefix (e.g. the
// seams of one unit, "base/upcalls/"), in the order of resetall().
void resetunder(const std::string& prefix);
// The names in the order resetall() runs them.
std::vector<std::string> resetnames();

struct ResetRegistration {
  ResetRegistration(const char* name, ResetFunction fn) { registerreset(name, fn); }
};

}  // namespace dunrik
