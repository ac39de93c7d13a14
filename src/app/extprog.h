// Running external programs: the one program runner of the application
// (the shell every unit calls, base/uihooks.h), the
// runner that also reports the files a program left behind, the user's own
// interactive shell, editing a file in the configured editor, and putting
// a file name into a command line.
//
// Every command runs through /bin/sh -c. Around it the runner hands the
// terminal to the program and takes it back, saves and restores the screen
// (all modes but 4 and 5), releases and reopens the message-base tables
// and the debug log, and changes back to the program directory. Values
// never enter a command line: they travel in the child's environment and
// the line refers to them (platform/shellsubst.h), secrets too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/upcalls.h"
#include "platform/shellsubst.h"

namespace dunrik {

// Result of the last program: its exit code, 128 + the signal number for
// a program killed by a signal, minus the DOS error code when it could
// not be started, -100 for an empty command.
extern std::int32_t errorlevel;
extern bool shellkey;    // wait for a key after the next program (one shot)
extern bool trackpath;   // remember where the program ended in shellpath
extern bool disabledos;  // the user's shell is refused
// Where the user last left the shell is shellpath (app/startchecks.h: the
// directory current at start until the first shell).

// Around a program the runner releases the message-base tables and the
// help file and opens the tables again; the internal editor is the one in
// force (app/upcalls.h).

// A number in [0, 1) for the rare jokes of the texts (a joke at 0.98 and
// above): the milliseconds of the wall clock (platform/clock.h), so that a
// test's clock, standing on a full second, never shows one.
double chance();

// The program runner: runs command c with screen mode m; space has no
// effect. Sets and returns errorlevel. Modes: 0 the program writes over
// the screen as it is; 1 the screen is cleared and the clock switched off;
// 2 as 1, with "Shell25" a 25-line screen, and the line of text 113 on
// top; 3 rows 4 to screenlines - 2 cleared, the cursor at row 5; 4 as 1
// and 5 nothing, both without saving and restoring the screen; -1 as 1
// with the 25-line switch; -2, -3, -4 as 1, 3 and 1. Every mode but 4 and
// 5 gives the screen back as it was. A start failure other than DOS error
// 4 shows an error box.
long runshell(const std::string& c, int space, int m);
// Puts runshell in force as the shell of the base services (dosshell is
// the F9 procedure).
void installextprog();

// While one lives, the programs the runner starts run unattended (see
// UnattendedPrograms in base/upcalls.h),
// and what they write stays off the screen, kept for lastline(): for a
// program whose failure the caller reports with the program's own words.
class UnattendedOutput {
 public:
  UnattendedOutput();
  ~UnattendedOutput();
  UnattendedOutput(const UnattendedOutput&) = delete;
  UnattendedOutput& operator=(const UnattendedOutput&) = delete;
  // The last line the last program wrote that says something (trimmed;
  // empty when it wrote nothing): where a program tells why it failed. Raw
  // bytes, to be made visible before they are shown or logged.
  std::string lastline() const;
};

// runshell, then adds the full names of files that appeared in the
// working directory to newfiles; returns errorlevel.
long shellntracknewfiles(const std::string& c, int space, int m, std::vector<std::string>& newfiles);

// The user's shell ($SHELL, else /bin/sh), started where the user left the
// last one.
void dosshell();

// Runs the configured external editor ("Editor", "$FILE" a reference to
// the file's name) on the file in the editor's screen mode, then removes a
// trailing Ctrl-Z it left.
void runexteditor(const std::string& name);
// Edits a file in the configured external editor or the internal one.
void editfile(const std::string& name, bool message, bool reedit, bool send, std::uint8_t keeplines,
              bool convert);

// Command line c with file name n (as a Linux path) for its first "$FILE"
// (letter case ignored): the name goes into values, the placeholder
// becomes a reference to it; without a placeholder the reference is
// appended after a blank. Run the command while values lives.
std::string repfile(const std::string& c, const std::string& n, CommandValues& values);

// The lines the command-line display shows: one for a command of up to 74
// characters, else two (the second indented under the parameters).
std::vector<std::string> showparlines(const std::string& c);

// Removes one trailing Ctrl-Z from the file; a missing file is left alone.
void removeeof(const std::string& fn);

// Globals and hooks to their start values (tests).
void resetextprog();

}  // namespace dunrik
