// Two ways into the send procedure that need no text typed: sending a file
// the user picks to the board, user or author under the browser's cursor,
// and filing a text (a server's log, say) as an internal message in the
// user's own private-mail board of a server.
#pragma once

#include <string>


namespace dunrik::send {

// Asks for a file and sends it to what the browser's current view stands
// on (the current row of its table); pm: as private mail; binary: as a
// binary message.
void send_file(bool pm, bool binary);

// The subject of a sent file: the file name alone, or (with a subject of
// the view) the name, " (" and the subject cut so that the closing ")" is
// the 40th character at most.
std::string sendfilesubject(const std::string& filename, const std::string& betreff);

// Stores fn as a message of the private-mail board of server box, marked
// unread; is_temp: fn goes when the message is stored. False (nothing
// stored) for an unknown server or when the send failed.
bool sendpmmessage(const std::string& betreff, const std::string& fn, bool is_temp, const std::string& box);

}  // namespace dunrik::send
