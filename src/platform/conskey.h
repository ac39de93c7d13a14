// One key from the console before the full screen is open (and after it is
// closed): standard input in raw mode for the time of the read, so that a
// key counts without Enter and is not echoed. Without a terminal a byte of
// standard input is read as it comes. End of input reads as Enter. A
// signal that ends the program during the read (Ctrl-C, a hang-up) finds
// the terminal's mode restored first.
#pragma once

namespace dunrik {

char rawconsolekey();

}  // namespace dunrik
