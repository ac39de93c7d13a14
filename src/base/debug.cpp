#include "base/debug.h"

namespace dunrik {

// Placeholder until the log file and the badge table exist.
void debuglog(std::string_view, std::string_view, int) {}

}  // namespace dunrik
