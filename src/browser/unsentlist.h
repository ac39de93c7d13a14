// The unsent messages: every message waiting in an outgoing buffer
// ("*.PP" of a server, "*.cp" of a Fido node's crash mail) is looked up in
// the message base, and the stored copies open in the view of marked
// messages, drawn in their unsent form.
#pragma once

#include <string>
#include <vector>

namespace dunrik {

// The list is open (a second call from inside it does nothing).
extern bool uvs_active;

// The buffer files of one kind in the program directory (extension
// compared without case), sorted by name; Linux paths.
std::vector<std::string> outgoingbuffers(bool crash);

// Marks the stored copy of every buffered message (the mark list is
// emptied first); false when a buffer was damaged. Errors are shown as
// they occur.
void markunsent();

// The menu command: markunsent, then the view of marked messages or note
// 458.
void zeige_unversandt();

void installunsentlist();

}  // namespace dunrik
