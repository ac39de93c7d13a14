/*
 * Supplies the null implementations that basescreen and baseshell start with. Their error and
 * notice calls each end in a debug log line, and the shell call goes to sysshell, which is told
 * whether an UnattendedPrograms object is alive.
 */
#include "base/upcalls.h"

#include "base/debug.h"
#include "base/numfmt.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace dunrik {

namespace {

void logtext(const std::string& text) { debuglog("ui", text, 1); }

// Number 22 with s "A.TXT" gives "error 22 (A.TXT)"; an empty s drops the brackets.
void logerror(int nr, const std::string& s)
{
  logtext("error " + strs(nr) + (s.empty() ? std::string() : " (" + s + ")"));
}

}  // namespace

void NullBaseScreen::fehler(const std::string& text) { logtext(text); }
void NullBaseScreen::hinweis(const std::string& text) { logtext(text); }
void NullBaseScreen::rfehler(int nr) { logerror(nr, ""); }
void NullBaseScreen::rfehler1(int nr, const std::string& s) { logerror(nr, s); }
void NullBaseScreen::tfehler(const std::string& text, int) { logtext(text); }
void NullBaseScreen::trfehler(int nr, int) { logerror(nr, ""); }
void NullBaseScreen::trfehler1(int nr, const std::string& s, int) { logerror(nr, s); }

namespace {
int unattended = 0;  // UnattendedPrograms alive
}  // namespace

// A count instead of a flag lets these objects nest: with two alive, the end of one takes 2 to 1
// and programs stay unattended.
UnattendedPrograms::UnattendedPrograms() { ++unattended; }
UnattendedPrograms::~UnattendedPrograms() { --unattended; }
bool unattendedprograms() { return unattended > 0; }

long NullBaseShell::shell(const std::string& command, int, int) { return sysshell(command, unattendedprograms()); }

Seam<BaseScreen> basescreen(nullimpl<NullBaseScreen>(), "base/upcalls/basescreen");
Seam<BaseShell> baseshell(nullimpl<NullBaseShell>(), "base/upcalls/baseshell");

std::time_t wallclock() { return clock().wallnow().sec; }

}  // namespace dunrik
