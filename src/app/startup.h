// Program start, run and end: the start-up steps in their fixed order, the
// shutdown in its order, the orderly early stops, the start banner and
// build line, the refusal to start inside the program's own shell, the exit
// handler that reports an abnormal end, and the crash report "ERROR.TXT".
//
// Every step of the sequence is a named function in `startsteps`. It calls
// the routine that does the work where this layer has it; a step whose
// routine belongs to a higher layer asks appstartup or appnetcalls
// (app/upcalls.h), which the program puts in force. Tests put recorders in
// the steps to check the order. The list of steps, by name, is steplist().
//
// The run's globals below live for the whole process.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "ui/keys.h"

namespace dunrik {

// The run has not come to an orderly end: every orderly stop clears it just
// before the process ends, so that the exit handler speaks only of abnormal
// ends.
extern bool runerror;
// Exit code of an orderly end (the timed automation may set it).
extern std::uint8_t errlevel;
// The version string: release, "." and build number.
extern std::string verstr;
// The support address the crash report names.
extern std::string supportaddress;

// The exit code of a run ended by an exception that reached the start-up.
inline constexpr int kCrashExitCode = 217;

// One start-up or shutdown step.
using Step = std::function<void()>;

struct StartSteps {
  StartSteps();
  void reset();

  // Module starts, in this order.
  Step initinoutunit, initkeysunit, initresourceunit, initwindwunit, initmaskeunit, initdatabaseunit,
      initdw1unit, initdwxunit;
  Step readpar;           // command line and option files
  Step loadresource;      // language choice and resource file
  Step lockhome;          // one running program per program directory
  Step initvar;           // run-time state and fixed key procedures
  Step testautostart;     // autostart time window (sets quit outside it)
  Step openscreen;        // the terminal as the screen, cursor off
  Step defaultcolors, setcolors, readconfig;
  Step gtest;             // fee tests of the command line
  Step test_pfade, readkeydefs, readcolors, showscreen;
  Step deletestartfiles;  // NETCALL.ALL, NETCALL.END, "*.$$$", viewer temporaries
  Step testdiskspace, initdatabase;
  std::function<bool()> password;  // one try of the start password
  std::function<void(std::int8_t kind)> exitscreen;
  Step test_defaultbox, readdomainlist, closedatabases;
  Step betamessage;       // sets quit when not confirmed
  Step askrta;
  Step test_defaultgruppen, test_systeme, testtelefon, check_date, initnodelist;
  Step showusername, autosend;
  std::function<void(bool startbatch)> autoexec;
  std::function<bool()> automode;  // true: the program is to end
  Step mainwindow;
  Step autostop, delete_tempfiles, set_checkdate, closenodeindex, closeresource;
  // The end after a table of the message base could not be written (the
  // engine's I/O error code and text reached the run): ends the process
  // in order (app/startchecks.h, endontablefailure).
  std::function<void(int code, const std::string& what)> tablefailure;
};
extern StartSteps startsteps;

// The plain steps by name, in declaration order (for tests).
struct NamedStep {
  const char* name;
  Step* step;
};
std::vector<NamedStep> steplist();

// The whole run (STARTTAMRIX without the tool dispatch, which the program
// entry does first): module starts, start-up, main window or automation,
// shutdown, common end. Returns the exit code of the orderly end. An
// exception that reaches it is written to the crash report and raised
// again.
int starttamrix();

// The run's command line (without the program name), for readpar.
extern std::vector<std::string> startargs;
extern int startargc;
extern char** startargv;

// Opens the resource file the user chose ("tamrix.rsp" in the program
// directory names it), else the German one beside the executable, and sets
// deutsch from its language line; nothing when neither exists (texts then
// show as missing). The built-in tools use it, and the start-up until the
// language choice takes over.
void openrememberedresource();

// Module start of the frame: the shell test, the banner, the directories
// and the exit handler.
void initdwxunit();
// The exit handler's report for a process ending with status (written to
// out): nothing after an orderly end, else "Fehler: " and the text of the
// code. Also goes back to the start directory.
void exitdwxunit(int status, std::ostream& out);

// Orderly stop: an empty line and the text on standard output, exit code 1.
[[noreturn]] void stop(const std::string& text);
// The end after the terminal hung up: the message base and the temporary
// files are closed and removed as at a normal end, then the process ends
// with exit code 1. Called where the program waits for a key.
[[noreturn]] void hangupshutdown();
// Ends the process in order with code: clears runerror, restores the
// terminal (appterminal->endprocess of app/toolkit.h, where tests put a
// catcher).
[[noreturn]] void orderlyexit(int code);

// The start banner (standard output) and the build line.
void logo(std::ostream& out);
std::string buildline();

// The refusal text of a start inside the program's own shell; empty when
// prompt does not begin with "[DW]".
std::string shellrefusal(const std::string& prompt, bool german);

// The crash report: logs e, puts the four header lines in front of the last
// debug lines and writes them as "ERROR.TXT" (created 0600, CR LF) into the
// current directory. Returns the lines written.
std::vector<std::string> writecrashreport(const std::exception& e);
// The four header lines.
std::vector<std::string> crashheader();

// Back to the start (tests): globals, steps.
void resetstartup();

}  // namespace dunrik
