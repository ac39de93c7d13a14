// Netcall special lists and the generated netcall lists. "NETCALL.DAT" in
// the program directory holds up to 20 lines, line i the blank-separated
// server names of special list i; it is always written with exactly 20
// lines. A run of all servers or of a special list is a timing list made
// on the fly: one NETCALL line per server, due from now to 23:59 on every
// day. While such a run is under way "NETCALL.ALL" exists; it becomes
// "NETCALL.END" when the last call starts; both go when the run ends and
// at program start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


namespace dunrik {

// Lists 1..20 ([0] unused), as last read.
extern std::array<std::string, 21> netcallspeciallist;

// Empties the lists and reads NETCALL.DAT when it exists.
void readnetcallspecialdata();
// Writes the 20 lists (trimmed) through a temporary file; false when it
// could not be written (the old file stays).
bool writenetcallspecialdata();

// The editor of NETCALL.DAT: the 20 lists, one selected; Enter or E edits
// it with the server-list editor, and the file is written at once.
void editnetcalldat();
// The dialog before an interactive run: the servers to call, editable
// (special: a special list, whose lists the field's pick list offers).
// False on Esc.
bool runtextdialog(std::string& text, bool special);
// Whether the special lists are to be created now (the yes/no box).
bool askcreatebox();

// The line of the generated list for server box, due from now.
std::string generatedline(const std::string& action);
// The generated netcall list: every server (none with script bit 2; the
// RFC/Client servers last) or, with special, special list datline
// (unattended: auto). brk: no run.
std::vector<std::string> makeallliste(bool& brk, bool autostart, bool special, std::uint8_t datline);
// A special list in the form the run dialog and its pick list show:
// the number (a blank before 1..9), a colon, two blanks and the list.
std::string speciallistform(int nr);
// Replaces every CRASHS and REQUESTS line of liste, at its place, by one
// CRASH line per node of REQUEST.DAT that qualifies: CRASHS a node with
// the crash mark and no request not yet asked for, REQUESTS one with such
// a request; node(adr) tells a node of the nodelist that is no configured
// server. Nothing is inserted into a list of 100 lines or more.
struct RequestBlock;
void resolvecrashs(std::vector<std::string>& liste, const std::vector<RequestBlock>& blocks,
                   const std::function<bool(const std::string& adr)>& node);
// The crash list: the nodes of CRASH.TMP (fromfile, the file is erased),
// else the CRASHS and REQUESTS placeholders.
std::vector<std::string> makecrashliste(bool fromfile);

// The marker files of a generated run.
void makenetcallall();
void marknetcalllast();
void removenetcallmarks();

}  // namespace dunrik
