/*
 * Routes the user interface calls of the lower units through one replaceable table of functions.
 * Each free function passes its arguments on to the hook of the same name in `uihooks`, so
 * replacing a hook changes what all later calls do. The defaults are put in during static
 * initialisation, and resetuihooks() brings them back, dropping whatever was installed.
 */
#include "app/uihooks.h"

#include "base/debug.h"
#include "base/numfmt.h"

namespace dunrik {

UiHooks uihooks;

namespace {

void logtext(const std::string& text) { debuglog("ui", text, 1); }

// Error 107 with the text "X" is logged as "error 107 (X)"; an empty text leaves out the brackets.
void logerror(int nr, const std::string& s)
{
  logtext("error " + strs(nr) + (s.empty() ? std::string() : " (" + s + ")"));
}

// Sets both coordinates although nothing is drawn, so callers can go on calculating from them.
void corner(int, int, const std::string&, int& x, int& y) { x = y = 1; }

// Exists for its side effect, the call before the comma. It must stay below `uihooks`: within one
// source file such objects are initialised in order of definition.
const bool initialised = (resetuihooks(), true);

}  // namespace

void resetuihooks()
{
  // Empties every hook first, so a hook added to UiHooks needs a default below; calling an empty
  // std::function throws std::bad_function_call.
  uihooks = UiHooks{};
  uihooks.fehler = logtext;
  uihooks.hinweis = logtext;
  uihooks.rfehler = [](int nr) { logerror(nr, ""); };
  uihooks.rfehler1 = logerror;
  uihooks.tfehler = [](const std::string& text, int) { logtext(text); };
  uihooks.trfehler = [](int nr, int) { logerror(nr, ""); };
  uihooks.trfehler1 = [](int nr, const std::string& s, int) { logerror(nr, s); };
  uihooks.msgbox = corner;
  uihooks.dialog = corner;
  uihooks.message = [](const std::string&) {};
  uihooks.rmessage = [](int) {};
  uihooks.moment = [] {};
  uihooks.closebox = [] {};
  uihooks.errsound = [] {};
  uihooks.signal = [] {};
  // Leaves brk as it was, so a long operation is not stopped from here.
  uihooks.dw_testbrk = [](bool&) {};
  // The command line is not logged: it may carry a key.
  uihooks.shell = [](const std::string&, int, int) { logtext("shell not available"); };
}

void fehler(const std::string& text) { uihooks.fehler(text); }
void hinweis(const std::string& text) { uihooks.hinweis(text); }
void rfehler(int nr) { uihooks.rfehler(nr); }
void rfehler1(int nr, const std::string& s) { uihooks.rfehler1(nr, s); }
void tfehler(const std::string& text, int seconds) { uihooks.tfehler(text, seconds); }
void trfehler(int nr, int seconds) { uihooks.trfehler(nr, seconds); }
void trfehler1(int nr, const std::string& s, int seconds) { uihooks.trfehler1(nr, s, seconds); }

void msgbox(int width, int height, const std::string& title, int& x, int& y)
{
  uihooks.msgbox(width, height, title, x, y);
}

void dialog(int width, int height, const std::string& title, int& x, int& y)
{
  uihooks.dialog(width, height, title, x, y);
}

void message(const std::string& text) { uihooks.message(text); }
void rmessage(int nr) { uihooks.rmessage(nr); }
void moment() { uihooks.moment(); }
void closebox() { uihooks.closebox(); }
void errsound() { uihooks.errsound(); }
void signal() { uihooks.signal(); }
void dw_testbrk(bool& brk) { uihooks.dw_testbrk(brk); }
void shell(const std::string& prog, int space, int cls) { uihooks.shell(prog, space, cls); }

}  // namespace dunrik
