// Word wrap: where a wrapped paragraph's display lines begin and end at
// the right margin (one rule, advance(), that everything speaking of lines
// calls), the rows of the window computed from the first paragraph shown,
// and the small geometry that maps the cursor cell to a place in the text.
// Nothing about lines is stored; offsets are characters, the margin and the
// window are columns (one character takes one column).
#pragma once

#include <string_view>

#include "editor/eddef.h"

namespace dunrik::editor {

enum chartype : std::uint8_t { c_alnum, c_space, c_minus, c_slash, c_other };
chartype charclass(char c);

// The break point of a line candidate: text from the line's start, zlen the
// index of the last character that may stay on the line; 0 for none.
CharOffset findumbruch(std::string_view text, CharOffset zlen);

// The offset at which the display line that starts at offset ends and the
// next one begins; size for the paragraph's last line. A margin below 1
// wraps nothing.
CharOffset advance(const absatzt& ap, CharOffset offset, Column rand);
// Display lines of the paragraph (1 when it is not wrapped or empty).
LineCount alines(const absatzt& ap, Column rand);
// The offset of display line n (from 1) of the paragraph.
CharOffset lineoffset(const absatzt& ap, LineCount n, Column rand);
// The display line (from 1) that holds offset.
LineCount lineofoffset(const absatzt& ap, CharOffset offset, Column rand);

// Fills ed.dl from firstpar/firstline for gl rows; rows below the end of
// the text are cleared and scy is kept within the text rows. Returns the
// number of rows that show text.
Row buildrows(EdData& ed);

// Cursor geometry over the row list.
CharOffset workpos(const EdData& ed);   // dl[scy].offset + xoffset + scx - 1
absatzp actabs(const EdData& ed);       // dl[scy].absatz
void getposition(const EdData& ed, position& p);
CharCount linelength(const EdData& ed);  // of the cursor's display line
CharCount endspaces(const EdData& ed);   // how far the cursor is behind its paragraph's end

// Moves the window's first row by delta display lines (down when
// positive), as far as the text goes, keeping startline; returns the lines
// moved.
LineCount scrollby(EdData& ed, LineCount delta);
// Makes the last display line of the text the window's first row, with
// startline to match.
void firstrowtotextend(EdData& ed);
// Puts the window over the end of the text: its last display line on the
// last text row (or the first row when the text is shorter).
void windowtotextend(EdData& ed);

// Takes the trailing blanks off a paragraph (not off "-- ", the signature
// separator); block marks behind the new end move to it. A change marks
// the text modified and asks for a redisplay. Returns the paragraph, which
// may have been replaced (see resizeabsatz).
absatzp truncabs(EdData& ed, absatzp ap);

// startline := display lines above the window (over every paragraph from
// root to firstpar, plus firstline - 1).
void recountstartline(EdData& ed);

}  // namespace dunrik::editor
