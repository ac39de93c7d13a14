// The program's own light coding of private mail between two users who
// share a password: each byte has its halves swapped and is combined by
// xor with the next password character (and the reverse for decoding).
#pragma once

#include <cstdint>
#include <string_view>

namespace dunrik {

// Codes (decode false) or decodes size bytes of data in place with the
// password, starting at password position passpos (1-based); passpos
// returns the position for the byte after the block, so a message coded in
// several blocks carries it over. An empty password leaves data alone.
void qpc(bool decode, void* data, int32_t size, std::string_view passwd, uint16_t& passpos);

}  // namespace dunrik
