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

std::map<std::string, BrowserCommand>& commandtable()
{
  static std::map<std::string, BrowserCommand> table;
  return table;
}

const ResetRegistration registeredreset{"browser/hooks", resetbrowserhooks};

}  // namespace

void notbuiltquiet(const std::string& name)
{
  browsercalls.push_back(name);
  debuglog("browser", name + ": not built yet", 3);
}

void notbuiltbox(const std::string& name)
{
  notbuiltquiet(name);
  boxes::hinweis((deutsch ? "Noch nicht gebaut: " : "Not built yet: ") + name);
}

BrowserHooks::BrowserHooks()
    : menuopt(dunrik::menuopt),
      hotkeys(dunrik::viewhotkeys),
      read_msg([](View&) { notbuiltbox("read_msg"); }),
      suchchar(dunrik::suchchar),
      bezbaum([](const std::string&) { notbuiltquiet("bezbaum"); }),
      baumblatt([](int32_t, int32_t, const std::string&, const std::string& betreff) {
        notbuiltquiet("baumblatt");
        return betreff;
      }),
      netcall([](const std::string& box, bool) { notbuiltbox("netcall " + box); }),
      show_lesemode([] { notbuiltquiet("show_lesemode"); }),
      setbrettgelesen([](const std::string&) { notbuiltquiet("setbrettgelesen"); }),
      autoshow([] {
        notbuiltquiet("autoshow");
        return "  " + dbreadstr(bs.dispdat, "dateiname");
      }),
      enabledisable([](View& v) { dunrik::enabledisable(v); }),
      notbuilt([](View&, const std::string& call) { notbuiltbox(call); }),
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
  netcall.reset();
  show_lesemode.reset();
  setbrettgelesen.reset();
  autoshow.reset();
  enabledisable.reset();
  notbuilt.reset();
  leavemodifier.reset();
}

void installbrowsercommand(const std::string& name, BrowserCommand run) { commandtable()[name] = std::move(run); }

bool browsercommandinstalled(const std::string& name) { return commandtable().count(name) != 0; }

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
  if (it == commandtable().end() || !it->second) {
    browserhooks.notbuilt(v, commandcall(name, args));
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
