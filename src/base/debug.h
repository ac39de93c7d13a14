// The levelled debug log. Every unit logs through debuglog(); a line is
// written when its level does not exceed the level of its badge.
#pragma once

#include <string_view>

namespace dunrik {

void debuglog(std::string_view badge, std::string_view message, int level);

}  // namespace dunrik
