// Unsubscribing boards from the board view: the board under the cursor or
// all marked boards. Every server that feeds some of them gets one "DEL"
// request with a line per board in its manager's form; servers that keep
// their subscriptions in ".RC" (RFC/Client, NNTP, POP3/SMTP) lose the
// groups there instead and get no mail. The local boards stay.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dunrik {

// (code, name) pairs of a MagicNET or ProNET ".BL" (at most 500).
using BoardCodes = std::vector<std::pair<std::string, std::string>>;
BoardCodes readbrettliste(const std::vector<std::string>& lines, bool promaf);
// The code of board name (case ignored); "" for none.
std::string brettcode(const BoardCodes& codes, const std::string& name);
// The QWK conference of board name (without type letter and prefix) from
// the list lines; "" for none.
std::string qwkbrett(const std::vector<std::string>& lines, const std::string& name);
// The newsgroup of a stored board name ("A/de/comp" -> "de.comp").
std::string newsgroup(const std::string& brett);

// brett: the stored name of the board under the cursor; "" for the marked
// boards.
void mapsdelbrett(const std::string& brett);

}  // namespace dunrik
