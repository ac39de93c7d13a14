// Login scripts: what a modem netcall waits for and sends between the
// modem's CONNECT and the transfer protocol (user name, password, menu
// choices). A script is a small line-based text file; compilescript turns
// it into a table of entries, runscript compiles a script file and runs the
// table on a connected line.
//
// Both write "SCERRORS.LOG" in the log directory: the compile errors, one
// line each, or the run log of a run (what the server sent, with markers for
// the conditions, waits and sends). The run log never holds a password: the
// values of the server's two passwords are replaced by a mask wherever they
// stand, in the server's echo too; the identification is written as its
// length only.
//
// A compiled script lives for one call of runscript; nothing of it survives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "objcom/commstream.h"
#include "transport/netcall.h"

namespace dunrik {

// Command numbers of an entry.
enum : int8_t {
  sc_waitfor = 1, sc_send, sc_goto, sc_end, sc_delay, sc_write, sc_writeln, sc_display,
  sc_timer, sc_read, sc_flush, sc_cls, sc_call, sc_return, sc_break, sc_ansi,
};

// Conditions of an entry ("ON ...").
enum : uint8_t { on_none, on_text, on_timeout, on_online, on_netcall, on_relogin };

// Variables of string parameters: the server's settings.
enum : int32_t {
  sv_point = 1, sv_user, sv_password, sv_opassword, sv_login, sv_protocol, sv_serialno,
};

// Results of runscript.
enum : int8_t {
  pendok = 0,      // END, ran past the last entry, a dry run or an empty script
  penderror = 1,   // END ERROR, login time used up, carrier lost, logins used up, run error
  pendfail = 2,    // END FAIL
  pendsyntax = 3,  // the compile found errors
  puserbreak = 4,  // Esc
};

constexpr int maxscriptentries = 500;
constexpr int maxscriptlabels = 100;
constexpr int maxscriptcalls = 50;

struct ScrRec {
  int32_t txtline = 0;   // the text line the entry came from
  uint8_t onflag = on_none;
  std::string onstr;     // text of on_text, lower case
  int8_t command = 0;
  // A count, milliseconds or seconds, a target entry (1-based), a
  // variable number (string commands), or the result of END.
  int32_t numpar = 0;
  bool cr = false, lf = false;  // line end appended to the string
  std::string strpar;    // the string; an unresolved jump target's name
};

struct ScriptError {
  int32_t line = 0;
  int nr = 0;            // 1 to 16
  std::string word;      // the word the error names, or empty
  bool operator==(const ScriptError&) const = default;
};

struct CompiledScript {
  std::vector<ScrRec> entries;  // entry n is entries[n - 1]
  std::vector<ScriptError> errors;
};

// Compiles the lines of a script (without line ends).
CompiledScript compilescript(const std::vector<std::string>& lines);

// "SCERRORS.LOG" in the log directory.
std::string scripterrorlog();

// Compiles the script file into cs and writes the error log anew; true
// when there was no error.
bool loadscript(const std::string& scriptfile, CompiledScript& cs);

// Compiles the script and, unless dryrun, runs it on the line, showing
// WRITE and WRITELN lines through sink. A dry run passes no server, line
// or sink. online and relogin feed the conditions ONLINE, NETCALL and
// RELOGIN. Returns one of the results above.
int runscript(BoxRec* bp, TCommStream* line, TProgressOutput* sink, bool dryrun,
              const std::string& scriptfile, bool online, bool relogin);

}  // namespace dunrik
