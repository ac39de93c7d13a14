// Small routines the header model, the ZConnect writer and the reader share
// where the base routines do not fit the ZConnect format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgformat/mimeheadervalue.h"

namespace dunrik::zcutil {

// Letters a-z / A-Z only: keywords, values and message-id keys of ZConnect
// headers change case this way, never by the code-page tables.
std::string upcase(std::string_view s);
std::string locase(std::string_view s);

// A decimal number with an optional sign between blanks and tabs; false for
// anything else, for an empty text and outside 32 bits (value 0). Header
// lengths are decimal and need the failure flag, which base ival (it also
// reads "$" hex) does not give.
bool ival(std::string_view s, int32_t& value);
// The value or 0.
int32_t ivalor0(std::string_view s);

// Whether the media type is multipart/* or message/* (any case).
bool ismultipartormessage(const TMimeContentType& ct);

}  // namespace dunrik::zcutil
