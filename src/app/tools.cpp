#include "app/tools.h"

#include <cstdio>

#include "convert/torvik/torvik_main.h"
#include "platform/path.h"

namespace dunrik {

namespace {

struct Tool {
  const char* name;   // in capitals, as compared
  const char* label;  // as written in messages
  ToolEntry entry;    // nullptr while the tool is not built
};

// The first match runs; the others are not tested.
const Tool kTools[] = {
    {"TORVIK", "Torvik", starttorvik},
    {"KELM", "Kelm", nullptr},
    {"SAPREL", "Saprel", nullptr},
    {"TULVO", "Tulvo", nullptr},
    {"RENDAX", "Rendax", nullptr},
    {"OMBREL", "Ombrel", nullptr},
};

}  // namespace

std::optional<int> startinternaltools(const std::vector<std::string>& args)
{
  if (args.empty()) return std::nullopt;
  const std::string word = fnupper(args[0]);
  for (const Tool& t : kTools) {
    if (word != t.name) continue;
    if (!t.entry) {
      std::fprintf(stderr, "dunrik: the %s tool is not built yet.\n", t.label);
      return 1;
    }
    return t.entry(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return std::nullopt;
}

}  // namespace dunrik
