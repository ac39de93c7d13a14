// What the application frame asks of the dialog toolkit and of the
// terminal: the boxes of the start-up, the start password, the information
// boxes and the server parameter files, the tones, the one key of the
// first-start question, the help text and the end of the process.
// Each is an interface with a null implementation that does what the frame
// can do without the full screen (see base/seam.h); the program puts its
// implementation in force at start-up, tests put fakes derived from the
// null one.
#pragma once

#include <cstdint>
#include <string>

#include "base/seam.h"

namespace dunrik {

class AppDialogs {
 public:
  virtual ~AppDialogs() = default;
  // The file selector on a mask such as "C:\DATA\*.*": the chosen file's
  // name, empty on Escape; changedir lets the user change directories.
  virtual std::string file_box(const std::string& mask, bool changedir) = 0;
  // A row of buttons at x, y ("^" before each hot key, comma-separated);
  // the chosen button from 1, 0 on Escape. def is the preselected button,
  // help the help page.
  virtual int readbutton(int x, int y, const std::string& buttons, int def, int help) = 0;
  // The yes/no question.
  virtual bool readjn(const std::string& text, bool def) = 0;
  // A box of width with the text and a row of buttons; brk on Escape.
  virtual int readit(int width, const std::string& text, const std::string& buttons, int def, bool& brk) = 0;
  // A box in the dialog colours; x, y its top-left corner.
  virtual void diabox(int width, int height, const std::string& title, int& x, int& y) = 0;
  // Waits for a key.
  virtual void wait() = 0;
  // The mini menu of the language switch: entries separated by ","; the
  // chosen entry's number, its negative for Esc.
  virtual int minisel(int x, int y, const std::string& title, const std::string& entries, int startpos) = 0;
};

// Without the toolkit a start goes on and the debug log says so: nothing
// is chosen (the file selector, the button row: Escape), the questions
// take their defaults, the dialog box is a message box, the wait reads one
// key. The mini menu has no stand-in: it throws.
class NullAppDialogs : public AppDialogs {
 public:
  std::string file_box(const std::string& mask, bool changedir) override;
  int readbutton(int x, int y, const std::string& buttons, int def, int help) override;
  bool readjn(const std::string& text, bool def) override;
  int readit(int width, const std::string& text, const std::string& buttons, int def, bool& brk) override;
  void diabox(int width, int height, const std::string& title, int& x, int& y) override;
  void wait() override;
  int minisel(int x, int y, const std::string& title, const std::string& entries, int startpos) override;
};

class AppTerminal {
 public:
  virtual ~AppTerminal() = default;
  // Every tone the program makes: frequency in Hz, length in ms.
  virtual void tone(unsigned freq, unsigned ms) = 0;
  // One key of the first-start question, before the screen is open.
  virtual char key() = 0;
  // The help option: prints the help text and ends the program.
  virtual void helpscreen() = 0;
  // Ends the process with code (the terminal restored).
  virtual void endprocess(int code) = 0;
};

// The terminal bell, the key reader, the help text and the fatal end.
class NullAppTerminal : public AppTerminal {
 public:
  void tone(unsigned freq, unsigned ms) override;
  char key() override;
  void helpscreen() override;
  void endprocess(int code) override;
};

extern Seam<AppDialogs> appdialogs;
extern Seam<AppTerminal> appterminal;

// The program's terminal: the key of the first-start question comes from
// the console itself.
void installappterminal();

}  // namespace dunrik
