// Drawing the editor's window: the text rows (each paragraph in the colour
// of its quote level, the marked block, the paragraph-end mark and the
// end-of-text mark) and the status line (line, column, horizontal scroll,
// a one-shot message or the file name with the modified mark).
#pragma once

#include "editor/eddef.h"

namespace dunrik::editor {

// When set, the next display() computes the row list without drawing and
// clears the flag.
extern bool dispnoshow;

// The quote level of a paragraph: ">" always counts, ":" and "|" (the
// application's further quote characters) when otherquotechars is set.
// The first must stand within five characters after at most 15 leading
// blanks, each further one within five after the one before.
int quotelevel(const absatzt& ap);
// The attribute a paragraph is drawn in.
std::uint8_t paragraphcolor(const EdData& ed, const absatzt& ap);

// Redraws the text rows (or only computes the row list, see dispnoshow).
void display(EdData& ed);
// Computes the row list without drawing.
void nodisplay(EdData& ed);
// Redraws the status line.
void showstat(EdData& ed);

}  // namespace dunrik::editor
