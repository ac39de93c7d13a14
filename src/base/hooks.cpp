/*
 * Gives the user interface's hooks fallbacks, so that lower units can call them with no interface
 * installed: error and notice texts end in the debug log, box calls give a fixed corner, and a
 * command runs directly. The global hook objects hold the function in force until a reset.
 */
#include "base/hooks.h"

#include "base/debug.h"
#include "base/numfmt.h"
#include "platform/system.h"
#include "base/resets.h"

namespace dunrik {

namespace {

void logtext(const std::string& text) { debuglog("ui", text, 1); }

void logerror(int nr, const std::string& s)
{
  logtext("error " + strs(nr) + (s.empty() ? std::string() : " (" + s + ")"));
}

void corner(int, int, const std::string&, int& x, int& y) { x = y = 1; }

}  // namespace

UiHooks::UiHooks()
    : fehler(logtext),
      hinweis(logtext),
      rfehler([](int nr) { logerror(nr, ""); }),
      rfehler1(logerror),
      tfehler([](const std::string& text, int) { logtext(text); }),
      trfehler([](int nr, int) { logerror(nr, ""); }),
      trfehler1([](int nr, const std::string& s, int) { logerror(nr, s); }),
      msgbox(corner),
      dialog(corner),
      message([](const std::string&) {}),
      rmessage([](int) {}),
      moment([] {}),
      closebox([] {}),
      errsound([] {}),
      signal([] {}),
      dw_testbrk([](bool&) {}),
      // The command line is not logged: it may carry a key.
      shell([](const std::string& command, int, int) { return sysshell(command); })
{
}

// Resets hook by hook: a member added to UiHooks needs a line here, or a function installed by one
// test stays in force for the next.
void UiHooks::reset()
{
  fehler.reset();
  hinweis.reset();
  rfehler.reset();
  rfehler1.reset();
  tfehler.reset();
  trfehler.reset();
  trfehler1.reset();
  msgbox.reset();
  dialog.reset();
  message.reset();
  rmessage.reset();
  moment.reset();
  closebox.reset();
  errsound.reset();
  signal.reset();
  dw_testbrk.reset();
  shell.reset();
}

UiHooks uihooks;
// Neither this hook nor temppathhook has a fallback, so a caller has to test get() before calling.
Hook<void()> fatalcleanup;
Hook<std::time_t()> wallclock([] { return std::time(nullptr); });
Hook<std::string()> temppathhook;

void resetbasehooks()
{
  uihooks.reset();
  fatalcleanup.reset();
  wallclock.reset();
  temppathhook.reset();
}

namespace {

// Defined after the hooks, so that they are constructed before their reset is registered.
const ResetRegistration registeredreset{"base/hooks", resetbasehooks};

}  // namespace

}  // namespace dunrik
