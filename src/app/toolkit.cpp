/*
 * Supplies the fallback dialogs and terminal of the application frame, and the terminal the
 * program itself uses. Callers go through the two seams `appdialogs` and `appterminal`, which
 * start with the null implementations; installappterminal() replaces only the terminal. The
 * fallback questions log the text they could not ask and return the caller's default.
 */
#include "app/toolkit.h"

#include <stdexcept>

#include "app/boxes.h"
#include "app/cmdline.h"
#include "base/debug.h"
#include "base/fatal.h"
#include "base/uihooks.h"
#include "platform/conskey.h"
#include "platform/system.h"
#include "ui/keyloop.h"
#include "ui/keys.h"

namespace dunrik {

namespace {

void defaulttaken(const char* what, const std::string& text)
{
  debuglog("start", std::string("not in force: ") + what + ", default taken: " + text, 2);
}

}  // namespace

std::string NullAppDialogs::file_box(const std::string&, bool) { return {}; }
int NullAppDialogs::readbutton(int, int, const std::string&, int, int) { return 0; }

bool NullAppDialogs::readjn(const std::string& text, bool def)
{
  defaulttaken("readjn", text);
  return def;
}

// Clears brk, so the caller sees an answered question and not an Escape.
int NullAppDialogs::readit(int, const std::string& text, const std::string&, int def, bool& brk)
{
  defaulttaken("readit", text);
  brk = false;
  return def;
}

void NullAppDialogs::diabox(int width, int height, const std::string& title, int& x, int& y)
{
  msgbox(width, height, title, x, y);
}

// The key read into t is dropped; only the waiting matters.
void NullAppDialogs::wait()
{
  taste t;
  get(t, curon);
}

// Throws because a made-up entry number would pass for the user's choice; the message carries the
// entries to show which menu was asked for.
int NullAppDialogs::minisel(int, int, const std::string&, const std::string& entries, int)
{
  throw std::logic_error("not in force: the mini menu for " + entries);
}

void NullAppTerminal::tone(unsigned freq, unsigned ms) { sysbeep(freq, ms); }
char NullAppTerminal::key() { return readkey(); }
// The qualifier is needed: a plain helpscreen() would find this method and call itself without
// end.
void NullAppTerminal::helpscreen() { dunrik::helpscreen(); }
void NullAppTerminal::endprocess(int code) { fatalexit(code); }

Seam<AppDialogs> appdialogs(nullimpl<NullAppDialogs>(), "app/toolkit/appdialogs");
Seam<AppTerminal> appterminal(nullimpl<NullAppTerminal>(), "app/toolkit/appterminal");

namespace {

// The console's own key reader answers the first-start question: the
// screen and its key queue are not there yet.
class ProgramAppTerminal final : public AppTerminal {
 public:
  void tone(unsigned freq, unsigned ms) override { sysbeep(freq, ms); }
  char key() override { return rawconsolekey(); }
  void helpscreen() override { dunrik::helpscreen(); }
  void endprocess(int code) override { fatalexit(code); }
};

// The seam is given this object's address, so it has static lifetime.
ProgramAppTerminal programterminal;

}  // namespace

void installappterminal() { appterminal.set(&programterminal); }

}  // namespace dunrik
