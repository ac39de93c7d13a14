// What the base services ask of the layers above, grouped by who answers:
// the user interface's boxes, questions and tones (base/uihooks.h has the
// free functions that forward to them) and the one way to run a shell
// command. Each is an abstract interface with a null implementation that
// does what the base services can do alone; the program puts its one
// implementation of each in force at start-up (see base/seam.h), tests put
// fakes derived from the null one. resetunder("base/upcalls/") brings
// every null implementation back.
//
// The wall clock is the platform clock's (platform/clock.h), the directory
// for temporary files the configured one (base/fileio.h), and the clean-up
// before a fatal end is registered in base/fatal.h.
#pragma once

#include <ctime>
#include <string>

#include "base/seam.h"

namespace dunrik {

// The user interface's boxes, questions and tones.
class BaseScreen {
 public:
  virtual ~BaseScreen() = default;
  // Error box with the text, logged, waits for a key.
  virtual void fehler(const std::string& text) = 0;
  // Like fehler, titled as a notice.
  virtual void hinweis(const std::string& text) = 0;
  // Error box with error text nr (and help page 20000 + nr).
  virtual void rfehler(int nr) = 0;
  // The same with "%s" of the text replaced by s.
  virtual void rfehler1(int nr, const std::string& s) = 0;
  // Timed error boxes (closed after seconds or on a key), also logged.
  virtual void tfehler(const std::string& text, int seconds) = 0;
  virtual void trfehler(int nr, int seconds) = 0;
  virtual void trfehler1(int nr, const std::string& s, int seconds) = 0;
  // Framed box of the given size and title; gives its top-left corner.
  virtual void msgbox(int width, int height, const std::string& title, int& x, int& y) = 0;
  // Dialog box for an input form; gives its top-left corner.
  virtual void dialog(int width, int height, const std::string& title, int& x, int& y) = 0;
  // One-line box with a text, with resource text nr, the one-moment box.
  virtual void message(const std::string& text) = 0;
  virtual void rmessage(int nr) = 0;
  virtual void moment() = 0;
  // Closes the newest box of msgbox, message, rmessage, moment or dialog.
  virtual void closebox() = 0;
  // Error tone; completion tune after long operations.
  virtual void errsound() = 0;
  virtual void signal() = 0;
  // When brk is clear and Escape was pressed, asks whether to stop.
  virtual void dw_testbrk(bool& brk) = 0;
};

// Without a screen: the error and notice boxes go to the debug log (badge
// "ui", level 1), so that nothing is lost; boxes sit at 1, 1; no tone; a
// long operation is never stopped.
class NullBaseScreen : public BaseScreen {
 public:
  void fehler(const std::string& text) override;
  void hinweis(const std::string& text) override;
  void rfehler(int nr) override;
  void rfehler1(int nr, const std::string& s) override;
  void tfehler(const std::string& text, int seconds) override;
  void trfehler(int nr, int seconds) override;
  void trfehler1(int nr, const std::string& s, int seconds) override;
  void msgbox(int, int, const std::string&, int& x, int& y) override { x = y = 1; }
  void dialog(int, int, const std::string&, int& x, int& y) override { x = y = 1; }
  void message(const std::string&) override {}
  void rmessage(int) override {}
  void moment() override {}
  void closebox() override {}
  void errsound() override {}
  void signal() override {}
  void dw_testbrk(bool&) override {}
};

// The one way to run a command line through the command interpreter.
class BaseShell {
 public:
  virtual ~BaseShell() = default;
  // Waits for the command and gives its exit code (negative when it could
  // not be started). space is the memory the DOS program freed for it, cls
  // whether the screen is cleared first.
  virtual long shell(const std::string& command, int space, int cls) = 0;
};

// Without the user interface: the command runs directly through /bin/sh
// (the command line is not logged: it may carry a key).
class NullBaseShell : public BaseShell {
 public:
  long shell(const std::string& command, int space, int cls) override;
};

extern Seam<BaseScreen> basescreen;
extern Seam<BaseShell> baseshell;

// While one lives (a netcall, the import of a buffer or of what a call
// left), nobody may be at the keyboard to answer a program: the programs
// the shell starts get /dev/null as their standard input and no
// controlling terminal, so one that would ask gets no answer and goes on
// or ends instead of holding the call or the import. (NullBaseShell too.)
class UnattendedPrograms {
 public:
  UnattendedPrograms();
  ~UnattendedPrograms();
  UnattendedPrograms(const UnattendedPrograms&) = delete;
  UnattendedPrograms& operator=(const UnattendedPrograms&) = delete;
};
// Whether programs run unattended now.
bool unattendedprograms();

// The wall clock: time(), date() and the date texts of the application
// read the current time through it (the platform clock's wall time, so
// that a test's clock is the program's).
std::time_t wallclock();

}  // namespace dunrik
