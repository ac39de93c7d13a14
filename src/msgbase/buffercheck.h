// Tests of buffer files before they are imported, sent or counted: the
// buffer kind (ZConnect or Z-Netz 3.8), the walk over all headers that
// tells a whole buffer from a damaged one, moving a damaged buffer aside
// into "BAD/", and appending a buffer to a server's outgoing buffer.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

class TStream;

// Whether the first header of the file has the lines "ABS:", "EMP:" and
// "EDA:"; false for a missing file (read as Z-Netz 3.8).
bool zc_puffer(const std::string& fn);

// Whether fn names a message store file ("MPUFFER." and a number), in any
// directory and any case: such a file is never read in as a buffer.
bool isstorefile(const std::string& fn);

// Walks the headers of the buffer in f (size fs) from its start and counts
// the messages into msgcount. Whole when every header parsed and the last
// message ends at most 8 bytes behind the end; up to 3 bytes left behind
// the last message are not walked. Progress goes to the import box at
// (x, y). A damaged buffer gives false and a debug line naming the last
// message that parsed. maxheader, when given, gets the size of the
// largest header.
bool puffer_ok(TStream& f, bool zconnect, int64_t fs, int32_t& msgcount, int x = 0, int y = 0,
               int64_t* maxheader = nullptr);

// Copies the whole ZConnect buffer f (size fs, checked by puffer_ok) to
// stream out, every header above limit bytes cut to fit: of each keyword
// the first line stays (the lines that say how the body is to be read
// first, a long one shortened), then the other lines in their order as
// long as they fit; an "ERR" line at the end tells what was cut. Bodies
// stay as they are. The number of headers cut.
int32_t cutheaders(TStream& f, int64_t fs, TStream& out, int64_t limit);

// The number of messages in buffer fn; -1 when it is damaged (it must end
// exactly behind its last message), 0 when it is missing or empty.
// fattaches gets the total size of the files its messages attach. With
// show, a message (text 338) is shown while the buffer is walked and the
// running count goes through mbprogress->wrt at x = y = -1 (at
// the cursor, right-aligned in 6 columns followed by six backspaces).
int32_t testpuffer(const std::string& fn, bool show, int64_t& fattaches);

// Moves fn into "BAD/" of the program directory under its name with a
// numbered extension (".001", or the old numeric extension plus one, the
// next free one up to ".999"). A file ".OUT" stays; a failed move leaves
// the file where it was. Returns the new path, empty when not moved.
std::string movetobad(const std::string& fn);

// Appends buffer fn to the outgoing buffer (".PP") of server box; fn
// stays. Refused (false) for an unknown server, a store file, or when fn
// is the outgoing buffer itself.
bool apppuffer(const std::string& box, const std::string& fn);

}  // namespace dunrik
