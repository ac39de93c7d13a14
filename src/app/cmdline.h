// The options of a run: option files "AUTOEXEC\*.OPT" of the program
// directory, the command line, and one-shot parameter files "AUTOEXEC\*.par"
// below the current directory (erased after use), read in this order into
// the option globals below (names beginning with par). A later option of
// the same kind overrides an earlier one. Nothing here draws on the screen:
// messages go to standard output.
//
// The option globals keep their values for the run; resetcmdline() gives
// them their initial values again, for tests. parddebug, pardebug and
// parmaus live with the settings, as lower layers read them.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/import.h"  // pargelesen ("/g": import as read) lives with the import

namespace dunrik {

extern bool parhelp;
extern uint8_t pardebflags;
extern bool partrace;
extern bool parnojoke;
extern bool parxx;
extern std::string parnetcall;  // server, "*" for all, or the special-list number
extern std::string parnctime;   // "hh:mm" or empty
extern bool parrelogin;
extern bool parnspecial;
extern bool parreorg;
extern bool partestres;         // true; /rp clears it
extern bool parpack;
extern bool parxpack;
extern std::string parxpfile;   // at most 8 characters
extern bool parquiet;
extern std::string parpuffer;   // at most 70 characters
extern bool parpufed;
extern uint8_t partiming;
extern bool parexit;
extern std::string parsetuser;  // server, blank, user
extern std::string parsendbuf;  // server:file
extern char parkey;             // blank: none
extern bool parempfbest;
extern std::string parpass;     // "*" asks for the request code
extern std::string parpasswd;
extern uint8_t parzeilen;
extern bool parssaver;
extern std::string parautost;   // "hhmm-hhmm"
extern std::string parav;
extern std::string parlanguage;
extern bool parnomem;
extern bool parnosmart;
extern bool parlcd;
extern bool parmenu;
extern bool parg1, parg2;
extern bool parnolock;
extern bool parnobeta;

// Option reading writes its messages to standard output and pauses on
// the clock (platform/clock.h); key-macro texts are translated by the
// configuration dialogs (app/upcalls.h).

// Every option global to its initial value and every hook to its fallback.
void resetcmdline();

// Matches one option text (with its "/" or "-") and stores or performs it.
void parauswerten(std::string_view s);
// Every non-empty trimmed line of a file as one option; a file that
// cannot be read is skipped.
void readparfile(const std::string& fn);
// Reads the three sources in order: option files, the given arguments
// (without the program name), parameter files (erased after reading);
// then switches on the database trace for /dd and drops a whole-day
// /autostart: window.
void readpar(const std::vector<std::string>& args);
// The same on the program's own argv; afterwards a start password given
// with /pw: is wiped from argv, so that the process's command line no
// longer shows it.
void readpar(int argc, char** argv);
// Overwrites the value of every "/pw:" or "-pw:" argument with NULs.
void hidepasswords(int argc, char** argv);

// Pieces of the option handling that tests reach directly.
std::string repldp(std::string v);
void netpar(std::string v);
void setdebugloglevels(std::string l);
void setzeilen(int n);

// The help text (resource page 202) to out, line by line; with pause set
// (standard output is a terminal) an empty line, prompt text 12 and a key
// after every (screen lines - 3)th line counted from -5.
void helpscreenlines(std::ostream& out, bool pause, int lines,
                     const std::function<void()>& waitkey);
// Prints the help text to standard output, pausing only on a terminal,
// closes the resource file and ends the process with exit code 0.
[[noreturn]] void helpscreen();

}  // namespace dunrik
