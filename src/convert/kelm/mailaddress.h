// The plain syntax test of a mail address, as the header checks of the
// buffer checker use it.
#pragma once

#include <string_view>

namespace dunrik {

// True when s has an "@" after its first character, no second "@", a "."
// somewhere behind the "@", no blank, and is exactly the address that
// mailstring() finds around its "@" (so no characters an address cannot
// hold, and no stray dots or stars at its ends).
bool ismailaddress(std::string_view s);

}  // namespace dunrik
