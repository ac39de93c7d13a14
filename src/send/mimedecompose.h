// Taking a stored multipart body apart for editing: each body part becomes
// a part of the part list, its data (still in its transfer encoding) in a
// temporary file of its own with the MIME header values it carried. The
// body file itself is never changed.
#pragma once

#include <string>

#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "send/sendpart.h"

namespace dunrik::send {

// Splits the body in datei, whose header is orghdp (type, boundary and
// charset of the whole body), into parts appended to parts. Runs once:
// nothing happens when partsex is set, and it is set afterwards. A body
// without header or boundary gives no parts.
//
// A failure (the body unreadable, a temporary file not writable, a header
// line beyond the longest line allowed) discards every part made so far
// with its file, leaves parts and partsex as they were and shows error
// 697 with the reason: the caller keeps the body as it is. The result is
// false then, true otherwise.
bool mimedecompose(const std::string& datei, const THeader* orghdp, TSendPartList& parts, bool& partsex);

// The splitter itself, on an open stream: raises on errors (nothing is
// added to parts then). Preamble and epilogue are dropped; a part the body
// ends in without a further boundary is dropped too.
void readparts(TStream& s, const std::string& boundary, TSendPartList& parts);

}  // namespace dunrik::send
