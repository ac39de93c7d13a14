// Work on many messages at once: saving the current message, a board, the
// marked messages or the reply tree into one file (or the clipboard);
// the nine actions on every message of the current view (keep, mark for
// deletion, mark, normal, read, unread, delete, list into a file, print);
// and whether the current message has binary content.
//
// Display modes (aktdispmode): 10 the messages of one board or user, 11 the
// marked messages, 12 the reply tree. Read modes (rdmode): 0 all messages
// (MSGS index 1), 1 unread ones first (index 2), other values those since
// the browser's read date.
//
// The dialogs, the clipboard, the printer and the browser's reply tree
// come from the layers above through msgbase/upcalls.h (tests install fakes).
// Without them prompts are cancelled, questions answered no and the
// printer is not ready.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

// art 1 the current message, 2 the current board, 3 the marked messages,
// 4 the reply tree.
void extrakt(uint8_t art, int8_t aktdispmode, int8_t rdmode);
// art 1 keep, 2 mark for deletion, 3 mark, 4 normal, 5 read, 6 unread,
// 7 delete, 8 list into a file, 9 print.
void msgall(uint8_t art, int8_t aktdispmode, int8_t rdmode);
// Whether the current message has binary content (a coded private message
// is decoded to tell).
bool isbinary();

// The file name extrakt proposes for a subject or attachment name: file
// capitals, only the characters a file name may hold, one extension.
std::string extraktfilename(const std::string& raw);

}  // namespace dunrik
