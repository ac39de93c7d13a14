// The interactive pieces around the nodelists: adding a list from a file
// or an archive (recognising the common list kinds by name), the entry
// dialog, rebuilding the index and shrinking the main nodelist from the
// menu, and the address field helpers other dialogs share (the address
// test that also takes a sysop name, the pick list of nodes with stored
// file lists, the address dialog showing a node's data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/headerview.h"
#include "msgformat/addresstext.h"

namespace dunrik {

struct TNodeListItem;
struct customrec;

// Set while the file-list deletion uses the node pick list: another title
// and no keys queued after the pick.
extern bool delfilelist;

// Adds a nodelist or pointlist from a file the user picks; true when an
// entry was added to the global nodelist.
bool newnodeentry();
// The entry dialog; the entry changes only when brk comes back false.
void editnlentry(TNodeListItem& nlitem, bool& brk);
// Presets the format of an unknown list from its first 200 lines ("Boss,"
// gives 5, "Point," gives 4 and zone defaultzone); only when format is 1.
void pl_formatdetect(const std::string& fn, std::uint8_t& format, std::uint16_t& zone);
// A new entry for list file name (as picked, in file-name case): list
// name, number, and what the name alone tells. False when the name is not
// one of the recognised kinds (the caller then asks); fn is the file's
// path for the content checks.
bool presetnodeentry(const std::string& name, const std::string& fn, TNodeListItem& it);

// Menu command: rebuild the index.
void nodelistindex();
// Menu command: the zones the main nodelist is shrunk to, then shrink.
void setshrinknodelist();
// Shrinks the main nodelist to shrinknodes with our own "Saprel -s";
// indizieren: rebuild the index afterwards. False when nothing was run or
// the tool failed.
bool shrinknodelist(bool indizieren);
// The arguments of that run (after the program), or empty when the list
// name or a zone word is not acceptable.
std::vector<std::string> shrinkargs(const std::string& listfile, const std::string& zones);
// The program the shrink runs; empty: "dunrik" beside the running program.
extern std::string ownprogram;

// Validity test of an address field: s is a node address or a sysop
// name; on success s holds the normalised address.
bool reqtestnode(std::string& s);
// F2 on an address field: one of the nodes with a stored file list.
void nodeselproc(customrec& cr);
// Asks for a node and shows its data in a box that stays open (the caller
// closes it); x, y give its position.
void getfaddress(bool request, const std::string& txt, FidoAdr& fa, nodeinfo& ni, bool& brk, std::int32_t& x,
                 std::int32_t& y);

// Back to the start (for tests).
void resetnodelistdlg();

}  // namespace dunrik
