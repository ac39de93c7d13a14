/*
 * Keeps one sorted list of named reset functions and runs it whole or by name prefix. Registration
 * works out a rank from the folder part of the name and inserts the entry at its place, so the
 * running routines just walk the list from front to back.
 */
#include "base/resets.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/keys_console.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace dunrik {

namespace {

struct Entry {
  int rank;
  std::string name;
  ResetFunction fn;
};

// The folders from the bottom up; one not named comes last.
constexpr std::array<std::string_view, 18> kLayers = {
    "platform", "base",  "dwlib",    "database", "msgformat", "msgbase", "objcom", "transport", "convert",
    "ui",       "app",   "editor",   "nodelist", "send",      "services", "netcall", "config",  "browser"};

int rankof(std::string_view name)
{
  // A name without a slash counts as a folder as a whole. For a folder not in kLayers find()
  // yields the end, so its rank is 18, one above the last layer.
  const std::string_view folder = name.substr(0, name.find('/'));
  const auto it = std::find(kLayers.begin(), kLayers.end(), folder);
  return static_cast<int>(it - kLayers.begin());
}

// Built on first use: registrations run during static initialisation.
std::vector<Entry>& entries()
{
  static std::vector<Entry> list;
  return list;
}

// The platform layer sits below this one; its resets are registered here.
const ResetRegistration screenpage{"platform/screen", resetscreenpage};
const ResetRegistration consolekeys{"platform/keys_console", resetconsolekeys};
const ResetRegistration hangup{"platform/terminal", [] { terminalhanguphook = nullptr; }};

}  // namespace

void registerreset(const std::string& name, ResetFunction fn)
{
  std::vector<Entry>& list = entries();
  const Entry e{rankof(name), name, fn};
  const auto at = std::find_if(list.begin(), list.end(), [&](const Entry& x) { return x.name == name; });
  // The same name has the same rank, so overwriting in place keeps the list sorted.
  if (at != list.end()) {
    *at = e;
    return;
  }
  const auto pos = std::upper_bound(list.begin(), list.end(), e, [](const Entry& a, const Entry& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
  });
  list.insert(pos, e);
}

void resetall()
{
  // A reset must not register a new name: the insertion could move the entries this loop is
  // walking over.
  for (const Entry& e : entries()) e.fn();
}

void resetunder(const std::string& prefix)
{
  for (const Entry& e : entries())
    if (e.name.compare(0, prefix.size(), prefix) == 0) e.fn();
}

std::vector<std::string> resetnames()
{
  std::vector<std::string> names;
  for (const Entry& e : entries()) names.push_back(e.name);
  return names;
}

}  // namespace dunrik
