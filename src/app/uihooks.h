// Boxes, questions and tones of the user interface, as the lower units
// call them (error boxes, message boxes, dialogs, the shell). The units
// below the user interface call these free functions; each forwards to a
// hook in `uihooks`, which the user interface installs at start-up and
// tests replace with fakes. Until then the error and notice routines write
// their text to the debug log (badge "ui", level 1) so that nothing is lost,
// and the others do nothing (box corners are 1, 1; questions say no).
#pragma once

#include <functional>
#include <string>

namespace dunrik {

struct UiHooks {
  // Error box with the text, logged, waits for a key.
  std::function<void(const std::string& text)> fehler;
  // Like fehler, titled as a notice.
  std::function<void(const std::string& text)> hinweis;
  // Error box with error text nr (and help page 20000 + nr).
  std::function<void(int nr)> rfehler;
  // The same with "%s" of the text replaced by s.
  std::function<void(int nr, const std::string& s)> rfehler1;
  // Timed error boxes (closed after seconds or on a key), also logged.
  std::function<void(const std::string& text, int seconds)> tfehler;
  std::function<void(int nr, int seconds)> trfehler;
  std::function<void(int nr, const std::string& s, int seconds)> trfehler1;
  // Framed box of the given size and title; returns its top-left corner.
  std::function<void(int width, int height, const std::string& title, int& x, int& y)> msgbox;
  // Dialog box for an input form; returns its top-left corner.
  std::function<void(int width, int height, const std::string& title, int& x, int& y)> dialog;
  // One-line box with a text, with resource text nr, the one-moment box.
  std::function<void(const std::string& text)> message;
  std::function<void(int nr)> rmessage;
  std::function<void()> moment;
  // Closes the newest box of msgbox, message, rmessage, moment or dialog.
  std::function<void()> closebox;
  // Error tone; completion tune after long operations.
  std::function<void()> errsound;
  std::function<void()> signal;
  // When brk is clear and Escape was pressed, asks whether to stop.
  std::function<void(bool& brk)> dw_testbrk;
  // Runs a command line through the command interpreter and waits.
  std::function<void(const std::string& prog, int space, int cls)> shell;
};

extern UiHooks uihooks;

// Puts the defaults back (the error routines log, the rest does nothing).
void resetuihooks();

void fehler(const std::string& text);
void hinweis(const std::string& text);
void rfehler(int nr);
void rfehler1(int nr, const std::string& s);
void tfehler(const std::string& text, int seconds);
void trfehler(int nr, int seconds);
void trfehler1(int nr, const std::string& s, int seconds);
void msgbox(int width, int height, const std::string& title, int& x, int& y);
void dialog(int width, int height, const std::string& title, int& x, int& y);
void message(const std::string& text);
void rmessage(int nr);
void moment();
void closebox();
void errsound();
void signal();
void dw_testbrk(bool& brk);
void shell(const std::string& prog, int space, int cls);

}  // namespace dunrik
