/*
 * Gives each browser hook a fallback and keeps the table that maps command names to functions.
 * runcommand looks a name up there and runs the function, or passes the call as text to the
 * notinstalled hook, whose fallback records it in browsercalls and shows a box. Hooks, record and
 * table are shared by the whole program, and resetbrowserhooks empties the table, so commands have
 * to be installed again after it.
 */
#include "browser/browserhooks.h"

#include <map>

#include "app/boxes.h"
#include "base/debug.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/commands.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "ui/keys.h"

namespace dunrik {

BrowserHooks browserhooks;
std::vector<std::string> browsercalls;

namespace {

// The table is created on first use, so a command can be installed during static initialisation
// whatever order the units start in.
std::map<std::string, BrowserCommand>& commandtable()
{
  static std::map<std::string, BrowserCommand> table;
  return table;
}

const ResetRegistration registeredreset{"browser/hooks", resetbrowserhooks};

}  // namespace

void hooknotinstalled(const std::string& name)
{
  browsercalls.push_back(name);
  debuglog("browser", "hook not installed: " + name, 3);
}

void hooknotinstalledbox(const std::string& name)
{
  hooknotinstalled(name);
  boxes::hinweis((deutsch ? "Hook nicht installiert: " : "Hook not installed: ") + name);
}

BrowserHooks::BrowserHooks()
    : menuopt(dunrik::menuopt),
      hotkeys(dunrik::viewhotkeys),
      read_msg([](View&) { hooknotinstalledbox("read_msg"); }),
      suchchar(dunrik::suchchar),
      bezbaum([](const std::string&) { hooknotinstalled("bezbaum"); }),
      baumblatt([](int32_t, int32_t, const std::string&, const std::string& betreff) {
        // The subject comes back unchanged, so the tree line still has a text to show.
        hooknotinstalled("baumblatt");
        return betreff;
      }),
      show_lesemode([] { hooknotinstalled("show_lesemode"); }),
      setbrettgelesen([](const std::string&) { hooknotinstalled("setbrettgelesen"); }),
      autoshow([] {
        hooknotinstalled("autoshow");
        // Reads the row on which bs.dispdat stands, so that table must be open and positioned
        // before the call.
        return "  " + dbreadstr(bs.dispdat, "dateiname");
      }),
      enabledisable([](View& v) { dunrik::enabledisable(v); }),
      notinstalled([](View&, const std::string& call) { hooknotinstalledbox(call); }),
      leavemodifier([] { return kb_ctrl() || kb_shift(); })
{
}

void BrowserHooks::reset()
{
  menuopt.reset();
  hotkeys.reset();
  read_msg.reset();
  suchchar.reset();
  bezbaum.reset();
  baumblatt.reset();
  show_lesemode.reset();
  setbrettgelesen.reset();
  autoshow.reset();
  enabledisable.reset();
  notinstalled.reset();
  leavemodifier.reset();
}

// A second installation under the same name replaces the first.
void installbrowsercommand(const std::string& name, BrowserCommand run) { commandtable()[name] = std::move(run); }

bool browsercommandinstalled(const std::string& name) { return commandtable().count(name) != 0; }

std::vector<std::string> browsercommandnames()
{
  std::vector<std::string> names;
  // Entries holding an empty function are left out, by the same test as in runcommand. The map
  // keeps the names sorted.
  for (const auto& [name, run] : commandtable())
    if (run) names.push_back(name);
  return names;
}

// The name "shell" with the arguments "x", "0" and "1" gives "shell(x, 0, 1)"; without arguments
// the name stands alone, with no brackets.
std::string commandcall(const std::string& name, const CmdArgs& args)
{
  if (args.empty()) return name;
  std::string s = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
  return s + ")";
}

void runcommand(View& v, const std::string& name, const CmdArgs& args)
{
  const auto it = commandtable().find(name);
  // Calling an empty std::function throws, so such an entry takes the fallback as well.
  if (it == commandtable().end() || !it->second) {
    browserhooks.notinstalled(v, commandcall(name, args));
    return;
  }
  const BrowserCommand run = it->second;  // a copy: the command may install anew
  run(v, args);
}

void resetbrowserhooks()
{
  browserhooks.reset();
  browsercalls.clear();
  commandtable().clear();
}

}  // namespace dunrik
