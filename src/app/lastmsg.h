// The last message: the text of the last message that was written but not
// sent, kept as "LASTMSG" in the temporary directory (the next such text
// replaces it). A message being written lies in a start-text file of its
// own kind until it is queued, so that what a killed program left behind
// is found at the next start and kept the same way.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// The file of the last message.
std::string lastmsgfile();
// fn becomes the last message: moved, or with copy set copied (fn stays);
// the old last message is replaced in one step. False when fn is missing
// or could not be taken; the old last message then stays as it was.
bool keeplastmsg(const std::string& fn, bool copy);

// A new, empty start-text file for a message about to be written (room
// for size bytes, as temps gives it): in the temporary directory when that
// lies inside the program directory, else in the program directory.
std::string newmsgfile(std::int32_t size);
// Whether name (without directory) is that of a start-text file.
bool isnewmsgname(const std::string& name);

// At start, after the program directory is locked: the start texts an
// ended run left behind; the newest that holds text becomes the last
// message unless the last message is newer, and all of them go, as do the
// temporary files an ended run left. Only the program directory and a
// temporary directory inside it are looked at (the lock covers them).
// Returns the number of start texts found.
int recoverstartfiles();

}  // namespace dunrik
