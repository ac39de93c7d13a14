// The message information window (what the header of the current message
// says, where it is stored, with sub-windows for all recipients, all
// references, the spam filter's reasoning and the raw MSGS record) and the
// raw header in the lister. Neither changes the message base.
#pragma once

#include <string>
#include <vector>

#include "msgformat/header.h"

namespace dunrik {

// The line list of the information window: "label value" lines, at most
// maxlines (continuation lines of a long path go first when there are
// more).
std::vector<std::string> msginfolines(const THeader& hd, std::size_t maxlines);
// The attribute line's value ("2012 - Crash File EB ").
std::string attribline(uint16_t attrib);
// The received date the window shows: the resubmission date for a message
// held for resubmission.
std::string msginfodate();
// The key line: "(E=..., R=..., D=...)" for the lists offered.
std::string msginfokeys(bool elist, bool rlist, bool spami);

void msg_info();
void showheader();

// Installs both in the browser's command table.
void installmsginfo();

}  // namespace dunrik
