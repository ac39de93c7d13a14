// The browser's command table, and the routines of the browser that tests
// stand in for.
//
// The menu and the hot keys reach the commands of every unit through one
// table, by the name of their routine; a name that no unit put in the
// table says so in a box (and is recorded in browsercalls, so that tests
// see what would have run).
//
// BrowserRoutines is the one seam that tests alone fill: the routines the
// lists, the reader and the write commands call on this floor and below
// (the hot keys, the reader, the reply-tree moves, the message search, the
// send procedure ...). Its implementation in force is the real routine
// each time; the program installs nothing there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/seam.h"
#include "ui/keys.h"

namespace dunrik {

class View;
struct TMimePart;
struct SendRequest;

class BrowserRoutines {
 public:
  virtual ~BrowserRoutines() = default;
  // The main menu for the key that opened it (F10, F4, or the letter of a
  // bar entry), with the view in front.
  virtual void menuopt(View& v, const taste& t);
  // The hot keys of the view (key v.t()).
  virtual void hotkeys(View& v);
  // Reads the message under the cursor (table positioned on it), as
  // bs.readtype says (rmnormal/rmrot13/rmhexdump) and with the part
  // choice bs.readparts (mpauto/mpmulti/mpnone).
  virtual void read_msg(View& v);
  // Quick search: a character or Backspace for the search text.
  virtual void suchchar(View& v, char c);
  // The reply tree rebuilt from the current message (bs.replytree).
  virtual void bezbaum(const std::string& betreff);
  // The Ctrl or Shift key held when a message view was left (the cursor
  // then stays on its board or user).
  virtual bool leavemodifier();
  // A command of the table that no unit put there: says so in a box; call
  // is the command as text, "name(arg, arg)".
  virtual void notinstalled(View& v, const std::string& call);
  // The archive viewer (its lister exit code).
  virtual int8_t viewarchive(const std::string& fn, int arc);
  // One reply-chain move of the current message (-1 to the message
  // answered, 1 to the first answer, 2 and 3 the previous and next answer
  // to the same message); true when MSGS stands on the message reached.
  virtual bool bezseek(int move);
  // Writes the answer the lister key asked for (the part read in
  // quotepart is the one quoted).
  virtual void brief_senden(View& v, const taste& key, const TMimePart& quotepart);
  // The message search from the lister: true when messages were found
  // (they are then in the mark list).
  virtual bool suche(const std::string& title, const std::string& field, const std::string& text);
  // The send procedure; true when the message was stored for sending.
  virtual bool dosend(const SendRequest& a);
  // Tests and expands a private recipient, creating an unknown user on
  // the default server; false when refused.
  virtual bool testempf(std::string& empf);
  // The reply-to-all choice of an answer: the main recipient in empf (and
  // realname), the further ones in more; brk when cancelled.
  virtual void doreplytoall(bool& brk, bool& adresseausgewaehlt, std::string& empf, std::string& realname,
                            std::vector<std::string>& more);
  // The board table to the next (fwd) or previous board the read mode
  // shows.
  virtual void do_bseek(bool fwd);
};

extern Seam<BrowserRoutines> browserroutines;

// Read types and part choices of read_msg (bs.readtype, bs.readparts).
inline constexpr int rmnormal = 0, rmrot13 = 1, rmhexdump = 2;
inline constexpr int mpauto = 0, mpmulti = 1, mpnone = 2;

// The commands of other units that the menu and the hot keys reach, by
// the name of their routine, each with its arguments as text ("true" and
// "false" for a flag). The unit that builds a routine installs it under
// its name; a name not installed goes to browserroutines->notinstalled. A
// table, not one routine each: the menu and the hot keys reach some 200.
using CmdArgs = std::vector<std::string>;
using BrowserCommand = std::function<void(View& v, const CmdArgs& args)>;
void installbrowsercommand(const std::string& name, BrowserCommand run);
bool browsercommandinstalled(const std::string& name);
// Runs the command, or the fallback for a command not installed.
void runcommand(View& v, const std::string& name, const CmdArgs& args = {});
// The text a call records: "name" or "name(a, b)".
std::string commandcall(const std::string& name, const CmdArgs& args);
inline std::string arg(bool b) { return b ? "true" : "false"; }
inline std::string arg(int n) { return std::to_string(n); }
// The names of the commands that were not installed, in order (tests read
// and clear it).
extern std::vector<std::string> browsercalls;

// A command the program installs but a test may leave out: a box "hook
// not installed" and the name; also logged and recorded.
void hooknotinstalledbox(const std::string& name);
// The same for one that runs without being asked for: logged and recorded.
void hooknotinstalled(const std::string& name);
// The names of the installed commands.
std::vector<std::string> browsercommandnames();

// The routines back to the real ones, every installed command out of the
// table.
void resetbrowserhooks();

}  // namespace dunrik
