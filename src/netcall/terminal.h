// Terminal mode: the user talks by hand to a modem or a remote system over
// the configured serial port, or over a telnet line. Received bytes go to
// the screen through the ANSI screen emulator (terminal_ansi.h), which
// draws into the screen cells only; typed keys go to the line; a capture
// log can record the received lines; Alt-H hangs up, Alt-X leaves.
//
// The terminal owns its line from opening to the end of terminal mode. A
// function-key program may take the line away (it is closed and freed
// before the program runs); afterwards the terminal opens it again from
// the same connection string, or ends when that fails: the freed line is
// never used.
//
// The idle step, the clock, the cursor and the F9 procedure are the input
// loop's (ui/keyloop.h). What terminal mode needs of dialogs, help, key
// macros, function-key programs and the configuration is reached through
// terminalanswers; the null answers do without (no dialogs: questions say no, the
// telnet dialog is left with Esc).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/seam.h"
#include "netcall/consolekeys.h"
#include "netcall/terminal_ansi.h"
#include "objcom/commstream.h"
#include "platform/dosfile.h"
#include "ui/keys.h"

namespace dunrik {

// What terminal mode takes from the default server's settings.
struct TermBoxParams {
  int bport = 1;          // serial port 1..5
  int32_t baud = 57600;   // line speed
  std::string o_logfile;  // default capture file name
};

// The function-key program hooks set while terminal mode runs one.
struct TermFkeyContext {
  bool external = true;                     // called from outside the main window
  std::function<void()> releaseline;        // closes and frees the terminal's line
  std::function<std::string()> getfilename; // asking for a file name is refused
};

// What terminal mode asks of the floors above. The program answers every
// question with one final class; the null answers are terminal mode alone
// (port 1 at 57600 bit/s, no dialogs, no function-key programs). The idle
// step, the clock and the F9 switch are terminal mode's own unless a test
// watches them.
class TerminalAnswers {
 public:
  virtual ~TerminalAnswers() = default;
  // The default server's port, speed and capture file (its parameter file).
  virtual TermBoxParams readdefaultbox() = 0;
  // Whether serial port n ignores the carrier (the port table).
  virtual bool comignorecd(int port) = 0;
  // Context help page push and pop.
  virtual void pushhp(int page) = 0;
  virtual void pophp() = 0;
  // F6: the pop-up list of the key macros of a context (chosen keys go to
  // the key buffer); the key macros of a scope applied to a key.
  virtual void makroliste(int context) = 0;
  virtual void xmakro(taste& key, uint8_t scope) = 0;
  // The character under the mouse pointer (the click pseudo key).
  virtual char mousechar() = 0;
  // Yes/no question (true: yes).
  virtual bool readjn(const std::string& question, bool defaultyes) = 0;
  // File-name input; false on Esc.
  virtual bool readfilename(const std::string& title, std::string& name) = 0;
  // The telnet dialog (title, labels, host and port fields); false on Esc.
  virtual bool telnetdialog(const std::string& title, const std::string& hostlabel, const std::string& portlabel,
                            std::string& host, int& port) = 0;
  // Runs the user's function-key program for the key; true when one ran.
  virtual bool testfkeys(const taste& key, const TermFkeyContext& ctx) = 0;
  // The options window (Alt-O).
  virtual void options() = 0;
  // Rebuilds the main screen after terminal mode.
  virtual void showscreen() = 0;
  // Colours of the status line: the first menu colour and its highlight.
  virtual uint8_t menucolor() = 0;
  virtual uint8_t menuhighcolor() = 0;
  // One idle step of the input loop, the clock, and the input loop's
  // plain-F9 procedure replaced by a no-op (true) or restored.
  virtual void idle();
  virtual void drawclock();
  virtual void suspendf9(bool suspend);
};

class NullTerminalAnswers : public TerminalAnswers {
 public:
  TermBoxParams readdefaultbox() override { return {}; }
  bool comignorecd(int) override { return false; }
  void pushhp(int) override {}
  void pophp() override {}
  void makroliste(int) override {}
  void xmakro(taste&, uint8_t) override {}
  char mousechar() override { return 0; }
  bool readjn(const std::string&, bool) override { return false; }
  bool readfilename(const std::string&, std::string&) override { return false; }
  bool telnetdialog(const std::string&, const std::string&, const std::string&, std::string&, int&) override
  {
    return false;
  }
  bool testfkeys(const taste&, const TermFkeyContext&) override { return false; }
  void options() override {}
  void showscreen() override {}
  uint8_t menucolor() override { return 0x70; }
  uint8_t menuhighcolor() override { return 0x74; }
};

extern Seam<TerminalAnswers> terminalanswers;

// The menu's entries. terminal(false) refuses (error 799).
void terminal(bool direct);
void telnet();

class TTerminalMode {
 public:
  // Takes the open line. connstr opens it again after a function-key
  // program released it; capturename is offered for the capture log.
  TTerminalMode(std::unique_ptr<TCommStream> line, bool istelnet, bool igncd,
                std::string connstr, std::string capturename);
  ~TTerminalMode();
  TTerminalMode(const TTerminalMode&) = delete;
  TTerminalMode& operator=(const TTerminalMode&) = delete;

  // The whole terminal session until Alt-X: start(), step() until it says
  // to stop, finish().
  void run(bool connected);
  void start(bool connected);
  bool step();
  void finish();

  // Shows what the line has received.
  void receive();
  // Handles one key (after the macros).
  void handlekey(const taste& key);
  void hangup();
  // Sends modem commands separated by two backslashes, each with a CR.
  void sendmstr(std::string s);
  // Waits about ms milliseconds (in ticks of 54.9 ms), showing received
  // bytes and running idle work meanwhile when show is set.
  void mdelay(int ms, bool show);
  // Alt-L.
  void switchlogfile();
  bool openlog(std::string name);
  void closelog();
  // Alt-D.
  void togglestatus();

  TAnsiTerminal& screen() { return ansi_; }
  TCommStream* line() { return line_.get(); }
  bool connected() const { return connected_; }
  bool capturing() const { return logfile_.isopen(); }
  bool released() const { return shellreleased_; }
  bool ended() const { return quit_; }
  // Bytes taken from the line and shown.
  int64_t received() const { return received_; }

  TKeySource keysource = uikeysource();

 private:
  void send(std::string_view s);
  void announce(int nr);
  void drawstatusline();
  void layout();
  void releaseline();
  bool reopen();
  void waitbox();

  std::unique_ptr<TCommStream> line_;
  bool istelnet_;
  bool igncd_;
  std::string connstr_;
  std::string capturename_;
  bool connected_ = false;
  bool quit_ = false;
  bool shellreleased_ = false;
  TAnsiTerminal ansi_;
  TextFile logfile_;
  MonoTime lastflush_{};
  int64_t received_ = 0;
};

}  // namespace dunrik
