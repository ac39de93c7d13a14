// The reference search: the message that the current one answers, found
// through the reference table, by the id or address quoted in the first
// lines of its text, or by subject among the older messages of its board.
#pragma once

#include <string>

namespace dunrik {

// What the first lines of a message text quote: an address (capitals) and
// a message id (without angle brackets), either possibly empty.
struct QuotedRef {
  std::string user;
  std::string ref;
};
// lines: the text of the message without its header. autozer: the net
// type appends ".ZER" to bare user names.
QuotedRef get_username(const std::string& text, bool autozer);

// Empties the mark list and fills it with the message(s) found; brk after
// Esc. MSGS is left on the last record looked at.
void bezuege_suchen(bool& brk);

}  // namespace dunrik
