// The point's Fido file requests as the user makes them, and the file
// lists of nodes: the request dialog (a node, then the wanted files typed
// or marked in the node's stored list, kept in REQUEST.DAT), the import of
// a node's list into the Fido directory (registered in "FIDO\FILELIST.CFG",
// one "address=LIST.FL" line per node) and its removal.
//
// List names come from FILELIST.CFG, archives and picked files: they are
// taken only as plain names inside the Fido directory, so neither a
// deletion nor an extraction can reach outside it.
#pragma once

#include <string>

#include "msgformat/addresstext.h"

namespace dunrik {

struct customrec;

// The path of the list of the node in the request dialog ("" when none);
// the F2 routine of the files field reads it.
extern std::string freqlst;

// The request dialog for node (may be empty) with files in front of the
// node's stored requests. The node's address when the user asked to call
// it at once and files were requested, else "".
std::string fidorequest(const std::string& node, const std::string& files);
// Menu commands: import a node's file list, remove one.
void readfidolist();
void delfidolist();
// "FIDO\" and the node's list file name, or "" when it has none.
std::string getfilelist(const FidoAdr& fa);
// F2 on the files field: the marked names of the list appended to cr.s.
void fileselproc(customrec& cr);
// Whether a line of a file list may be marked (block: a block of lines is
// marked, no error tone).
bool fstestmark(const std::string& s, bool block);

// The file names a lister's marked lines (or lines) give, as the request
// dialog takes them: trimmed, a leading frame character dropped, the text
// up to the first blank or tab.
std::string filelistname(const std::string& line);

// Back to the start (for tests).
void resetfidofiles();

}  // namespace dunrik
