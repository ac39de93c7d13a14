// The hooks of the base services (see base/hook.h for the pattern): the
// boxes, questions and tones of the user interface as the lower units call
// them (base/uihooks.h has the free functions that forward to them), the
// one way to run a shell command, the clean-up before a fatal end, the wall
// clock and the directory for temporary files. resetbasehooks() puts every
// one back to its fallback.
#pragma once

#include <ctime>
#include <string>

#include "base/hook.h"

namespace dunrik {

struct UiHooks {
  UiHooks();
  void reset();

  // Error box with the text, logged, waits for a key. Fallback: the text
  // goes to the debug log (badge "ui", level 1), so that nothing is lost;
  // so do the other error and notice boxes.
  Hook<void(const std::string& text)> fehler;
  // Like fehler, titled as a notice.
  Hook<void(const std::string& text)> hinweis;
  // Error box with error text nr (and help page 20000 + nr).
  Hook<void(int nr)> rfehler;
  // The same with "%s" of the text replaced by s.
  Hook<void(int nr, const std::string& s)> rfehler1;
  // Timed error boxes (closed after seconds or on a key), also logged.
  Hook<void(const std::string& text, int seconds)> tfehler;
  Hook<void(int nr, int seconds)> trfehler;
  Hook<void(int nr, const std::string& s, int seconds)> trfehler1;
  // Framed box of the given size and title; gives its top-left corner
  // (fallback 1, 1).
  Hook<void(int width, int height, const std::string& title, int& x, int& y)> msgbox;
  // Dialog box for an input form; gives its top-left corner.
  Hook<void(int width, int height, const std::string& title, int& x, int& y)> dialog;
  // One-line box with a text, with resource text nr, the one-moment box.
  Hook<void(const std::string& text)> message;
  Hook<void(int nr)> rmessage;
  Hook<void()> moment;
  // Closes the newest box of msgbox, message, rmessage, moment or dialog.
  Hook<void()> closebox;
  // Error tone; completion tune after long operations.
  Hook<void()> errsound;
  Hook<void()> signal;
  // When brk is clear and Escape was pressed, asks whether to stop
  // (fallback: never).
  Hook<void(bool& brk)> dw_testbrk;
  // The one way to run a command line through the command interpreter:
  // waits for it and gives its exit code (negative when it could not be
  // started). space is the memory the DOS program freed for it, cls
  // whether the screen is cleared first. The user interface installs a
  // runner that suspends the screen around the program; the fallback runs
  // it directly through /bin/sh.
  Hook<long(const std::string& command, int space, int cls)> shell;
};

extern UiHooks uihooks;

// Run before a fatal end writes its console line, so that the terminal is
// restored first; the user interface installs it, tests leave it empty.
extern Hook<void()> fatalcleanup;

// The wall clock: time(), date() and the date texts of the application
// read the current local time through it; tests install a fixed clock.
// Fallback: the system clock.
extern Hook<std::time_t()> wallclock;

// The directory for temporary files (the configuration's TEMPPATH, with a
// trailing separator). The application frame installs it at start; with
// none installed the private temporary directory of the platform layer is
// used.
extern Hook<std::string()> temppathhook;

// Every hook of the base services back to its fallback.
void resetbasehooks();

}  // namespace dunrik
