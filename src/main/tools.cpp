#include "main/tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "convert/kelm/kelm.h"
#include "convert/ombrel/ombrel_main.h"
#include "convert/rendax/rendax.h"
#include "convert/torvik/torvik_main.h"
#include "convert/tulvo/tulvo_main.h"
#include "nodelist/saprel.h"
#include "platform/path.h"
#include "platform/system.h"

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
    {"KELM", "Kelm", startkelm},
    {"SAPREL", "Saprel", startcommandlinesaprel},
    {"TULVO", "Tulvo", startcommandlinetulvo},
    {"RENDAX", "Rendax", startrendax},
    {"OMBREL", "Ombrel", startombrel},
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
    // The tools print numbered texts too.
    openrememberedresource();
    return t.entry(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return std::nullopt;
}

}  // namespace dunrik
