// One key from the console before the full screen is open (and after it is
// closed): standard input in raw mode for the time of the read, so that a
// key counts without Enter and is not echoed. Without a terminal a byte of
// standard input is read as it comes. End of input reads as Enter.
#pragma once

namespace dunrik {

char rawconsolekey();

}  // namespace dunrik
