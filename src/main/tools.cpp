#include "main/tools.h"

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "convert/kelm/kelm.h"
#include "convert/ombrel/ombrel_main.h"
#include "convert/rendax/rendax.h"
#include "convert/torvik/torvik_main.h"
#include "convert/tulvo/tulvo_main.h"
#include "dwlib/console.h"
#include "netcall/clientprogram.h"
#include "nodelist/saprel.h"
#include "platform/path.h"
#include "platform/system.h"

namespace dunrik {

namespace {

struct Tool {
  const char* name;   // in capitals, as compared
  ToolEntry entry;
};

// The first match runs; the others are not tested.
const Tool kTools[] = {
    {"TORVIK", starttorvik},
    {"KELM", startkelm},
    {"SAPREL", startcommandlinesaprel},
    {"TULVO", startcommandlinetulvo},
    {"RENDAX", startrendax},
    {"OMBREL", startombrel},
    {"CLIENT", startclient},
};

}  // namespace

std::optional<int> startinternaltools(const std::vector<std::string>& args)
{
  if (args.empty()) return std::nullopt;
  const std::string word = fnupper(args[0]);
  for (const Tool& t : kTools) {
    if (word != t.name) continue;
    // The tools print numbered texts too.
    openrememberedresource();
    toolwrite(buildline() + "\n");
    // "-?" alone asks for the switches: every tool prints them when it is
    // called without arguments.
    if (args.size() == 2 && args[1] == "-?") return t.entry({});
    return t.entry(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return std::nullopt;
}

}  // namespace dunrik
