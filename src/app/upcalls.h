// What the application frame asks of the floors above it, grouped by who
// answers: the editor, the netcall control, the browser, the configuration
// dialogs and the network services.
// Each is an abstract interface with a null implementation that does what
// the frame can do alone (nothing, and a debug line that says so); the
// program puts its one implementation of each in force at start-up (see
// base/seam.h), tests put fakes derived from the null one.
// resetappupcalls() brings every null implementation back.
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

extern Seam<AppEditor> appeditor;
extern Seam<AppNetcalls> appnetcalls;
extern Seam<AppBrowser> appbrowser;
extern Seam<AppConfigDialogs> appconfigdialogs;
extern Seam<AppServices> appservices;

// Every interface of the application frame back to its null implementation.
void resetappupcalls();

}  // namespace dunrik
