// UU decoding: uuencoded files that arrived inside messages turned back
// into files. uudecode works on the current message, or on the marked
// messages taken as the consecutive parts of one file (ordered by their
// "section N of M" lines, else by creation date, else by arrival); it asks
// for the name of each output file and shows its progress in a small box.
// Every message body is first extracted as text (extract_msg mode 0) into
// a temporary file, so the decoder sees what the reader sees.
//
// A name from a "begin" line is reduced to a plain file name; only what
// the user types may name a directory. An existing file is overwritten or
// appended to only after asking. A "size" or "sum -r/size" line after the
// data shortens only what this run appended, never older content.
//
// One decoding runs at a time: the input and output state is kept at unit
// level while it runs and released at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"

namespace dunrik {

// What the decoder needs of the user interface (its questions and
// prompts) comes through mbdialogs (msgbase/upcalls.h); without the
// application questions say no and prompts are cancelled.

// The text being decoded: a file read through a 16 KB buffer, line by line.
struct UuInput {
  DosFile file;
  std::vector<uint8_t> inbuf;
  int32_t ibufp = 0;    // read index
  int32_t ibufend = 0;  // one behind the last valid byte
  bool eofinput = false;
};

// Opens input on the text file fn (the buffer empty); false when it cannot
// be read.
bool uuopeninput(UuInput& input, const std::string& fn);

// One line of the input: at most 100 characters of 20h and above; a
// control character ends it (CR LF counts as one line end). Empty with
// eofinput set when nothing is left.
std::string readinputline(UuInput& input);

// Finds the next "begin" line (from the start of the input unless goon)
// and the file name in it, reduced to a plain upper-case name. True when a
// begin line with a usable name was found.
bool openinfile(UuInput& input, std::string& fn, bool goon);
// Reads the input again from its start (a continuation part).
void opencontfile(UuInput& input);

// The file name of a begin line as it may be written: the last path
// element, upper-cased, with every character but letters, digits, ".",
// "_" and "-" replaced by "_" and leading dots dropped; empty when
// nothing is left.
std::string uuplainname(std::string_view name);

// Decodes part filenr of filetotal from input into outfile, creating it
// empty when overwrite is set and appending to it otherwise. The progress
// box opens with part 1 and closes after the last part (with wait, after
// up to a second's wait for a key).
void uudecit(UuInput& input, const std::string& outfile, bool wait, int32_t filenr, int32_t filetotal,
             bool overwrite);

// Decodes the first encoded file in the text file infile into outpath
// followed by the name from its begin line (asking before an existing
// file is replaced). False, after error 2403, when there is no begin
// line, or when the user keeps an existing file.
bool uudecfile(const std::string& infile, const std::string& outpath, bool wait);

// Decodes the current message or the marked ones (see above). The current
// MSGS record is the same afterwards.
void uudecode();

// --- the ordering of marked parts (exposed for tests) --------------------
inline constexpr int maxuumark = 100;
enum : int { flddatum = 1, fldintnr = 2, fldsection = 3 };

struct UUMARKREC {
  int32_t recno = 0;
  int32_t sortfld[4] = {0, 0, 0, 0};  // by flddatum, fldintnr, fldsection
};

// Sort key of a creation date: the packed date without its year, shifted
// left by 7, plus the seconds (characters 13 and 14 of the ZConnect date).
int32_t uudatekey(const std::string& datum, const std::string& zdatum);

// The section number of a body line "section N ..." (0 when the line is
// none or names no number).
int32_t uusection(const std::string& line);

// Stable ascending sort by key fld; true when no two neighbours have the
// same key afterwards.
bool sortfor(std::vector<UUMARKREC>& parts, int fld);

// Closes what a run left open (tests).
void resetuudecode();

}  // namespace dunrik
