// Rewriting a stored message: a new header in front of its old body (or
// of a file), written into the current MSGS record's store.
#pragma once

#include <cstdint>
#include <string>

#include "msgformat/header.h"

namespace dunrik {

// Header hd followed by the rest of the current message from hds on (or,
// when body names a file, that file) as the message's new stored text;
// size is the room the temporary copy is made for. True when it is in
// place; the old text is marked for packing.
bool rewritemessage(THeader& hd, std::int32_t hds, std::int32_t size, const std::string& body);

}  // namespace dunrik
