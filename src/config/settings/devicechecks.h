// The field checks of the device and program settings (paths, unpackers,
// viewer lists) and the small texts those dialogs build.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// A directory: expanded to a full path (a relative one below the program
// directory), its letters kept as typed, with a trailing separator. A
// missing directory is offered to be created (question 262/1); error 208
// when that fails.
bool formpath(std::string& s);
// An unpacker command holds "$ARCHIV" and "$DATEI" (any case; rewritten
// in capitals); else error 209.
bool testarc(std::string& s);
// Only ".", "A" to "Z" and "0" to "9".
bool testfilename(std::string& s);
// The screen column of the unpackers' availability marks.
std::int32_t arcmarkcolumn(std::int32_t screenwidth);
// Line description n (1 serial port, 2 I/O address and IRQ, 3 FOSSIL) of
// serial port 1..5, as offered for its line-opening string.
std::string comminitoffer(int port, int n);

}  // namespace dunrik
