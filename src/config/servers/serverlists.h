// Lists of servers inside other dialogs: the server picker, the small
// editor of a blank-separated list of server names (the additional
// servers of an RFC/Client server, a netcall group), its check, and the
// converters between server names and the servers' file names (as the
// parameter file stores such a list).
//
// The checks read formfields.own_name and formfields.own_nt (config/lists/fieldchecks.h): with
// formfields.own_name set the list belongs to that server and may only hold other
// servers of net type formfields.own_nt, each once; with formfields.own_name empty it is a
// netcall group and may hold any server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/maske.h"

namespace dunrik {

struct ServerListState {
  bool showerrors = true;       // checks and converters show their error boxes (else stop at the first)
  bool bfgtoboxok = true;       // the last bfgtobox() converted every name
  std::int32_t maxbox = 127;    // most entries the list editor takes
};
extern ServerListState serverlists;

// A pick list of servers, by name; with formfields.own_name set only other servers of
// net type formfields.own_nt that are not in listed. colsel2: the second selection
// colours. The chosen name, "" for Esc or when none can be offered (error
// 953).
std::string boxselect(const std::vector<std::string>& listed, bool colsel2);
// The list editor as a field's selection callback over cr.s; cr.y is the
// netcall group's number when formfields.own_name is empty.
void editaddserverslist(customrec& cr);
// Checks a server-name list (see above); s comes back trimmed.
bool addserverstest(std::string& s);
// Whether s can be a server's file name: empty, or a plain name
// (plainbfgname) that is no device name.
bool isvalidbfgname(const std::string& s);
// File-name list to server-name list; sets bfgtoboxok.
std::string bfgtobox(const std::string& s);
// Server-name list to file-name list (capitals); unknown names are shown
// and left out.
std::string boxtobfg(const std::string& s);
// The error box of the converters.
void convertaddserversfehler(const std::string& s);
// The selection callback of a one-server field.
void singleserversel(customrec& cr);
// Field hooks around a list field: forget an earlier Ctrl-Del.
void set_addservers_allowances(std::string& s);
void reset_allowances(std::string& s);
void set_extcfg_allowances();

// A one-field dialog titled txt for a configuration or program file name
// s1, with a drop-down of the candidate files (*.CFG, *.BFG, *.BFE, *.$CF,
// *.EXE, *.COM, *.BAT) of s1's directory, or of cdir for plain names (which
// stay plain). A name with wildcards opens the file selector (subs: it may
// change directories), whose choice comes back for confirmation. Emptying
// the field with Ctrl-Del asks (while boxpar has an external
// configuration) whether to drop it: yes gives "" and true. True when a
// name was accepted; false for Esc.
bool readextcfgfilename(const std::string& txt, std::string& s1, const std::string& cdir, bool subs);

void resetserverlists();

}  // namespace dunrik
