// Quoting a message for a reply: the quote prefix built from the user's
// quote string (with the quoted author's initials where it asks for them),
// one more level for lines that were already quoted, and paragraphs
// rewrapped so that no quoted line reaches the configured width
// ("QuoteBreak").
//
// setqc builds the prefix for one message into qchar; quotettof then
// quotes a text from a stream into another. Both read the settings
// quotechar and quotebreak.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgformat/header.h"

namespace dunrik {

class TStream;

// The working prefix of the message being quoted (set by setqc).
extern std::string qchar;
// Whether empty lines get the prefix too ("%" in the quote string).
extern bool qchar_quoteempty;

// Builds qchar and the empty-line switch from quotechar for a message of
// net type netztyp from the sender (absender, realname) of hd.
void setqc(uint8_t netztyp, const THeader& hd);

// The quote prefix of line s: the 1-based position of the prefix's last
// ">" (0: the line is not quoted) and in offset the blanks right after it.
int getqcpos(std::string_view s, int& offset);

// Reads lines from a stream: a line ends at CR LF, LF or CR; the last line
// may lack its end. The stream is read from its position in blocks.
class TLineReader {
 public:
  explicit TLineReader(TStream& s) : s_(s) {}
  // The next line without its end; false when the stream is exhausted.
  bool readln(std::string& line);

 private:
  bool fill();
  TStream& s_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
};

// Quotes every line in to its end into out, each with CR LF, with qchar,
// qchar_quoteempty and quotebreak. With utf8 the text is UTF-8: widths
// count characters and cuts fall between characters.
void quotettof(TLineReader& in, TStream& out, bool utf8 = false);

}  // namespace dunrik
