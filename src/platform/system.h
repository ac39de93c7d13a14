// Operating-system services in place of DOS: the environment, running
// programs, drives and disk space, the private temporary directory and the
// print command.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

// Value of an environment variable, empty when unset (never cut).
std::string getenv(std::string_view envvar);

// Runs program path with the command line cmdline (its arguments as shell
// text; values in it are references, platform/shellsubst.h) through
// /bin/sh -c; the path reaches the shell as a reference too.
// path without a slash is searched along PATH. The result is the exit code
// (128 + signal number for a program killed by a signal), or minus the DOS
// error code when the program cannot be started: -2 when it does not
// exist, -5 when it is not executable, -11 when the command line is beyond
// what the system can pass. Nothing is ever cut.
long sysexec(std::string_view path, std::string_view cmdline);
// Runs a complete shell command through /bin/sh -c; exit code as above,
// minus the DOS error code when the shell cannot be started. With noinput
// the program runs unattended: its standard input is /dev/null, it runs in
// a session of its own without a controlling terminal (so a question it
// would put on /dev/tty fails at once instead of waiting for a key); with
// output as well, what it writes to its output and error goes there (the
// last 4 KiB) instead of the terminal.
long sysshell(std::string_view command, bool noinput = false, std::string* output = nullptr);
// The same, and finalcwd receives the working directory the program was
// in when last seen (read every 20 ms while it runs; a command that execs
// its program, such as "exec \"$SHELL\"", is seen as that program). Empty
// when it was never seen.
long sysshelltrackcwd(std::string_view command, std::string& finalcwd);
// Starts a shell command with a pipe on its standard input and returns the
// pipe's write end (close-on-exec); pid receives the process for
// syswait(). Returns minus the DOS error code when it cannot be started.
// Writing to a pipe whose reader has ended fails with an error instead of
// ending the program. With outfd not -1 the command's standard output and
// error go there instead of the terminal.
int syspipeto(std::string_view command, long& pid, int outfd = -1);
long syswait(long pid);  // exit code of a process from syspipeto
// The text quoted for a shell command line: in single quotes, with every
// single quote written as '\''. For the commands of tests and scripts; the
// program's own command lines never hold a quoted value, they refer to it
// (CommandValues, platform/shellsubst.h).
std::string shellquote(std::string_view s);

// Directory of the running program's own file, with a trailing slash.
std::string ownexedir();

// Drives do not exist here: the layer shows one local drive C, which
// stands for the file system that holds a path.
char sysgetmaxdrive();
std::uint8_t sysgetdrivetype(char drive);  // 1 for C, 0 for the rest
// Free and total bytes of the file system that holds path (its nearest
// existing parent when path does not exist); -1 when unknown.
std::int64_t diskfree(std::string_view path);
std::int64_t disksize(std::string_view path);

void sysdelay(unsigned ms);
void sysbeep(unsigned freq, unsigned dur);  // the terminal bell, then waits dur ms
std::string gettimezone();                  // TZ, or the zone of the local clock
bool sysoutputredirected();                 // standard output is no terminal

// The private temporary directory: created on first use (mode 0700, under
// $TMPDIR or /tmp, named "dunrik-" + process id + "-" + a unique part),
// removed with its content when the process ends. Returned with a trailing
// slash; empty when it cannot be created.
const std::string& privatetempdir();

// Removes the private temporary directories that a killed run left behind
// (plain text of PGP and cipher runs among them): those under $TMPDIR or
// /tmp named as above that belong to this user and whose process is gone.
// The number removed.
int removestaleprivatetempdirs();

// The shell command that takes printer output on its standard input;
// "lpr" until set.
const std::string& printcommand();
void setprintcommand(std::string cmd);

}  // namespace dunrik
