#include "main/tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/resource.h"
#include "convert/kelm/kelm.h"
#include "convert/ombrel/ombrel_main.h"
#include "convert/rendax/rendax.h"
#include "convert/torvik/torvik_main.h"
#include "convert/tulvo/tulvo_main.h"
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
    {"SAPREL", "Saprel", nullptr},
    {"TULVO", "Tulvo", startcommandlinetulvo},
    {"RENDAX", "Rendax", startrendax},
    {"OMBREL", "Ombrel", startombrel},
};

// The tools print numbered texts too, so they get the resource file the user
// chose ("tamrix.rsp" in the program directory names it), or the German one
// beside the executable. Without either, texts show as missing.
void opentoolresource()
{
  if (resisopen()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string chosen;
  const std::string home = getenv("DUNRIK_HOME");
  const fs::path dir = home.empty() ? fs::path(getenv("HOME")) / ".dunrik" : fs::path(home);
  std::ifstream rsp(dospath((dir / "tamrix.rsp").string()));
  if (rsp && std::getline(rsp, chosen)) {
    while (!chosen.empty() && (chosen.back() == '\r' || chosen.back() == ' ')) chosen.pop_back();
    chosen = dospath(chosen);
  }
  if (chosen.empty() || !fs::is_regular_file(chosen, ec)) {
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    chosen = ec ? std::string() : dospath((exe.parent_path() / "TAMRIX-D.RES").string());
  }
  if (!chosen.empty() && fs::is_regular_file(chosen, ec)) openresource(chosen);
}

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
    opentoolresource();
    return t.entry(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return std::nullopt;
}

}  // namespace dunrik
