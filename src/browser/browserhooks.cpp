#include "browser/browserhooks.h"

#include <map>

#include "app/boxes.h"
#include "base/debug.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/arcviewer.h"
#include "browser/commands.h"
#include "browser/reader.h"
#include "browser/replytree.h"
#include "browser/search.h"
#include "browser/smallcommands.h"
#include "browser/writing.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "send/copylist.h"
#include "send/dosend.h"
#include "send/replyall.h"
#include "ui/keys.h"

namespace dunrik {

std::vector<std::string> browsercalls;

namespace {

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

void BrowserRoutines::menuopt(View& v, const taste& t) { dunrik::menuopt(v, t); }
void BrowserRoutines::hotkeys(View& v) { viewhotkeys(v); }
void BrowserRoutines::read_msg(View& v) { dunrik::read_msg(v); }
void BrowserRoutines::suchchar(View& v, char c) { dunrik::suchchar(v, c); }

void BrowserRoutines::bezbaum(const std::string& betreff)
{
  std::string b = betreff;
  dunrik::bezbaum(b);
}

bool BrowserRoutines::leavemodifier() { return kb_ctrl() || kb_shift(); }
void BrowserRoutines::notinstalled(View&, const std::string& call) { hooknotinstalledbox(call); }
int8_t BrowserRoutines::viewarchive(const std::string& fn, int arc) { return dunrik::viewarchive(fn, arc); }

bool BrowserRoutines::bezseek(int move)
{
  switch (move) {
    case -1: return bezseekbezug();
    case 1: return bezseekkommentar();
    case 2: return dunrik::bezseek(true);
    case 3: return dunrik::bezseek(false);
    default: return false;
  }
}

void BrowserRoutines::brief_senden(View& v, const taste& key, const TMimePart& quotepart)
{
  if (key.size() != 1) return;
  if (!quotepart.typ.empty() || quotepart.offset > 0) {
    qmimepart = quotepart;
    qmimepartset = true;
  }
  _brief_senden(v, key[0]);
  qmimepart = TMimePart();
  qmimepartset = false;
}

bool BrowserRoutines::suche(const std::string& title, const std::string& field, const std::string& text)
{
  return dunrik::suche(title, field, text);
}

bool BrowserRoutines::dosend(const SendRequest& a) { return send::dosend(a); }
bool BrowserRoutines::testempf(std::string& empf) { return send::cc_testempf(empf); }

void BrowserRoutines::doreplytoall(bool& brk, bool& adresseausgewaehlt, std::string& empf, std::string& realname,
                                   std::vector<std::string>& more)
{
  send::doreplytoall(brk, adresseausgewaehlt, empf, realname, more);
}

void BrowserRoutines::do_bseek(bool fwd) { dunrik::do_bseek(fwd); }

namespace {

BrowserRoutines realroutines;

}  // namespace

Seam<BrowserRoutines> browserroutines(realroutines);

void installbrowsercommand(const std::string& name, BrowserCommand run) { commandtable()[name] = std::move(run); }

bool browsercommandinstalled(const std::string& name) { return commandtable().count(name) != 0; }

std::vector<std::string> browsercommandnames()
{
  std::vector<std::string> names;
  for (const auto& [name, run] : commandtable())
    if (run) names.push_back(name);
  return names;
}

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
    browserroutines->notinstalled(v, commandcall(name, args));
    return;
  }
  const BrowserCommand run = it->second;  // a copy: the command may install anew
  run(v, args);
}

void resetbrowserhooks()
{
  browserroutines.reset();
  browsercalls.clear();
  commandtable().clear();
}

}  // namespace dunrik
