// The parts of a received multipart message. The body is stored as it
// came, boundary lines and part headers included; the part list is found
// by walking it line by line (nothing of the message changes), shown for
// a choice or picked without asking (the plain-text form of a two-part
// message), and one part is written into a file decoded and recoded.
//
// The list is rebuilt from the stored message on every call; the parts
// handed out are copies. Positions count the bytes of the body as stored,
// every line with two bytes for its line end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgformat/mimepart.h"

namespace dunrik {

// The part list of the body in file fn. boundary is the one the message
// header names; empty: it is looked for in the first 100 lines. anzahl0:
// the count of entries without the whole-message entry, which is added
// last when there are two or more. Boundaries nested deeper than 25 show
// error 2405 once and count as body lines.
std::vector<TMimePart> makepartlist(const std::string& fn, const std::string& boundary, int32_t& anzahl0);

// Builds the part list of the current message and shows it (select) or
// picks part index; mpdata stays cleared when there is nothing to choose;
// brk after Esc or the exit line. forceselect: no automatic plain-text
// choice.
void selectmultipart(bool select, int32_t index, bool forceselect, TMimePart& mpdata, bool& brk);
// Writes part mpdata of the current message into fn, decoded and, for
// text, recoded into code page 437 (or UTF-8); with the part's date.
void extractmultipart(const TMimePart& mpdata, const std::string& fn, bool append, bool utf8);
// The same for the body as stored in file bodyfile.
void writepart(const std::string& bodyfile, const TMimePart& mpdata, const std::string& fn, bool append, bool utf8);
// Display name of a MIME type.
std::string typname(const std::string& typ, const std::string& subtyp);
// The menu command: saves one part of the current message as a file.
void mimedecode();
// Saves one part as a file, asking for its name.
void m_extrakt(const TMimePart& mpdata);
// The name offered for saving a part: the base name of its file name,
// without control characters, wild cards and leading dots, so that it
// names a plain file in the download directory; defaultpartname when
// nothing is left.
inline constexpr const char* defaultpartname = "part.dat";
std::string partsavename(const std::string& fname);

void installmimeparts();

}  // namespace dunrik
