// The refusal of a typed character that code page 437 lacks and has no
// near form for: get() calls nocharproc for it and then waits for the next
// key. The application installs what tells the user why nothing was typed:
// a short note on a status line, which takes no key (what is typed next
// goes where it was going).
#pragma once

#include <functional>
#include <string>

namespace dunrik {

extern std::function<void()> nocharproc;

// A short note (code page 437) over the screen's last row, in the colour
// of the function-key bar's highlights, until the first key typed after
// it could be read (keys typed ahead or pasted leave it standing; the row
// comes back before the key is handled) or the screen changes size.
void lastrownote(const std::string& text);

}  // namespace dunrik
