// What the application frame asks of the floors above it, grouped by who
// answers: the editor, the netcall control, the browser, the configuration
// dialogs, the network services and the steps of the start-up and
// shutdown that live above the frame.
// Each is an abstract interface with a null implementation that does what
// the frame can do alone (nothing, and a debug line that says so); the
// program puts its one implementation of each in force at start-up (see
// base/seam.h), tests put fakes derived from the null one.
// resetunder("app/upcalls/") brings every null implementation back.
#pragma once

#include <cstdint>
#include <string>

#include "base/seam.h"

namespace dunrik {

// The internal editor.
class AppEditor {
 public:
  virtual ~AppEditor() = default;
  // Edits a file: re-edit, keep lines, convert umlauts, a message, to be
  // sent.
  virtual void ted(const std::string& name, bool reedit, std::uint8_t keeplines, bool convert, bool message,
                   bool send) = 0;
  // Alt+E: asks for a text file and edits it; Alt+T: the notepad.
  virtual void edittext() = 0;
  virtual void notepad() = 0;
};

// Without the editor the file stays as it is.
class NullAppEditor : public AppEditor {
 public:
  void ted(const std::string& name, bool, std::uint8_t, bool, bool, bool) override;
  void edittext() override;
  void notepad() override;
};

// The netcall control: the internal commands of the function keys and
// the drop directory.
class AppNetcalls {
 public:
  virtual ~AppNetcalls() = default;
  // A netcall to one server, as the netcall menu's single call.
  virtual void einzelnetcall(const std::string& box) = 0;
  // A netcall to box with the options of the netcall driver.
  virtual void netcall(const std::string& box, bool performdial, bool dialonlyonce, bool relogin,
                       bool fidocrash) = 0;
  // Processes the drop directory "AUTOEXEC\".
  virtual void autoexec(bool startbatch) = 0;
};

class NullAppNetcalls : public AppNetcalls {
 public:
  void einzelnetcall(const std::string& box) override;
  void netcall(const std::string& box, bool, bool, bool, bool) override;
  void autoexec(bool) override;
};

class TLister;
struct dbrec;

// The browser: the maintenance of the message base, the viewer's keys.
class AppBrowser {
 public:
  virtual ~AppBrowser() = default;
  // The browser's key handler of the viewer.
  virtual void listext(TLister& lister, std::string& key) = 0;
  // Turns an exit code 100 to 110 of the external viewer into the exit of
  // the view, as the internal viewer's keys would set it.
  virtual void extlistkeys(int code) = 0;
  // The maintenance scan (delete, repair); brk when the user broke it off.
  virtual void msgreorgscan(bool del, bool repair, bool& brk) = 0;
  // The maintenance itself, after its scan.
  virtual void msgreorg() = 0;
  // Alt+K the calendar, Alt+1 (and the idle saver) the screen saver,
  // Alt+I the screenshot.
  virtual void kalender() = 0;
  virtual void scsaver() = 0;
  virtual void screenshot() = 0;
};

// Without the browser the viewer has its own keys only, an exit code
// gives listexit = code - 100, and the scan counts as broken off.
class NullAppBrowser : public AppBrowser {
 public:
  void listext(TLister&, std::string&) override {}
  void extlistkeys(int code) override;
  void msgreorgscan(bool del, bool repair, bool& brk) override;
  void msgreorg() override;
  void kalender() override;
  void scsaver() override;
  void screenshot() override;
};

// The configuration dialogs.
class AppConfigDialogs {
 public:
  virtual ~AppConfigDialogs() = default;
  // Switches the user name of a server: "box user".
  virtual void setusername(const std::string& boxanduser) = 0;
  // The first-server dialog: appends a server to the open BOXEN table,
  // leaves it the current record and makes it the default server.
  virtual void get_first_box(dbrec* boxen) = 0;
  // Reloads the key macros from keydeffile.
  virtual void readkeydefs() = 0;
  // Translates a key-macro text into keys.
  virtual std::string getmacro(const std::string& macro) = 0;
};

// Without the dialogs no server is added, no macro is loaded and a macro
// text is queued as it stands.
class NullAppConfigDialogs : public AppConfigDialogs {
 public:
  void setusername(const std::string& boxanduser) override;
  void get_first_box(dbrec*) override;
  void readkeydefs() override;
  std::string getmacro(const std::string& macro) override { return macro; }
};

// The network services: the nodelist search (Alt+N).
class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void nodelistseek() = 0;
};

class NullAppServices : public AppServices {
 public:
  void nodelistseek() override;
};

// The steps of the start-up and the shutdown (app/startup.h) whose
// routines live above the frame.
class AppStartup {
 public:
  virtual ~AppStartup() = default;
  // The fee test of the command line.
  virtual void gtest() = 0;
  // Right after the message base is open: a packing of the stores or the
  // tables that a stop interrupted is finished or discarded.
  virtual void baseopened() = 0;
  // The question of reply to all.
  virtual void askrta() = 0;
  // The nodelist check at start; the nodelist's range table freed at the
  // end.
  virtual void initnodelist() = 0;
  virtual void closenodeindex() = 0;
  // The automatic messages at start (the marker files of an interrupted
  // netcall run removed first).
  virtual void autosend() = 0;
  // The command-line automation; true: the program is to end.
  virtual bool automode() = 0;
  // The end of the timed automation.
  virtual void autostop() = 0;
  // The main window.
  virtual void mainwindow() = 0;
};

// Without the floors above, each step says in the debug log that it is not
// in force; there is no automation and the main window is the menu frame.
class NullAppStartup : public AppStartup {
 public:
  void gtest() override;
  void baseopened() override;
  void askrta() override;
  void initnodelist() override;
  void closenodeindex() override;
  void autosend() override;
  bool automode() override;
  void autostop() override;
  void mainwindow() override;
};

extern Seam<AppEditor> appeditor;
extern Seam<AppNetcalls> appnetcalls;
extern Seam<AppBrowser> appbrowser;
extern Seam<AppConfigDialogs> appconfigdialogs;
extern Seam<AppServices> appservices;
extern Seam<AppStartup> appstartup;

}  // namespace dunrik
