// The refusal of a typed character that code page 437 lacks and has no
// near form for: get() calls nocharproc for it and then waits for the next
// key. The application installs what tells the user why nothing was typed.
#pragma once

#include <functional>

namespace dunrik {

extern std::function<void()> nocharproc;

}  // namespace dunrik
