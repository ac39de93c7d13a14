// Console output of the program and its command-line tools. Their texts are
// code page 437, as everywhere in the program; the console gets them
// recoded to UTF-8 when the locale says the terminal speaks it, and
// unchanged otherwise.
#pragma once

#include <ostream>

#include "platform/clock.h"
#include <string>
#include <string_view>

namespace dunrik {

// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG, the first
// one set) names UTF-8.
bool consoleisutf8();

// The text as the console wants it: with utf8 the bytes from 80h on become
// their UTF-8 form. Line ends, tab, bell and backspace stay as they are;
// every other control byte (ESC above all) is made harmless: its screen
// glyph with utf8 (15h shows as the section sign, as on the screen), "^"
// and a letter without.
std::string consoletext(std::string_view cp437, bool utf8);

// Writes the text to standard output, recoded as above, and flushes it, so
// that progress written without a line end shows at once.
void toolwrite(std::string_view cp437);

// A stream whose text goes out through toolwrite: for tools that print with
// operator<<. Flushing the stream (std::flush, std::endl) writes at once.
std::ostream& toolout();

// Progress counts at most every 100 ms: a loop over thousands of items a
// second writes a few updates, not one per item. due() says whether an
// update may be written now (the first always may); when it says no, the
// item is remembered as not shown, and final() says whether the last count
// still has to be written at the end.
class ProgressPace {
 public:
  bool due();
  bool final() const { return behind_; }

 private:
  MonoTime last_{};
  bool started_ = false;
  bool behind_ = false;
};

}  // namespace dunrik
