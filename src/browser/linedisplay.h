// The pieces of the browser's list lines that do not depend on a view:
// hold time, size, priority class, the display form of board and user
// names, separator lines, and the column order of user and message lines.
// The lines themselves are built by View (browser/view.h) from the current
// record of its table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace dunrik {

// Hold time: infinity sign right-aligned in four columns for 0, else the
// days right-aligned in four.
std::string hz(int32_t days);
// Size in five columns: bytes below 10,000, else kilobytes, megabytes or
// gigabytes with their letter.
std::string siz(int64_t bytes);
// Priority class of a flag word: message flags (bits 3-5) or board flags
// (bits 5-7); 0 for none, else the value + 1.
int getprio(int32_t flags, bool msgs);
// Board (user false) or user name (user true) in its display form.
std::string brettform(std::string s, uint8_t flags, bool user);
// A separator line of width columns: lead blanks, the fill character and
// the comment placed by trennkomm (1 left, 2 centred, 3 right).
std::string trennline(int lead, char fill, const std::string& comment, int width);
// The slots in the order of the order string, non-empty ones joined by
// single blanks, cut or padded to width.
std::string joinslots(const std::string& order, const std::map<char, std::string>& slots, int width);

}  // namespace dunrik
