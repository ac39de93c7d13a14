// The list editor (the texts of a selection list edited as a column of
// cells) and the multi-field screen editor over an array of field records,
// each with a test and, for custom fields, its own editor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/lineedit.h"
#include "ui/picklist.h"

namespace dunrik {

// Where editsf() puts the column: first column and row, and the mark
// shown before each text ("*": no mark and no indent).
extern std::int8_t esfx;   // 8
extern std::int8_t esfy;   // 9
extern char esfch;         // '>'

// Edits the texts (EL) of entries 1..n of liste; NU of each is its
// maximum length. brk := the edit ended with Esc.
void editsf(slcta& liste, std::int32_t n, bool& brk);

// A field's test: may change the text; ok := whether it is accepted.
using mstestproc = std::function<void(std::string& s, bool& ok)>;
// A custom field's editor at (x, y): p is the cursor position (-1: only
// draw the field), en how the edit ended.
using msedproc = std::function<void(std::uint8_t x, std::uint8_t y, std::string& s, std::int8_t& p, EndeEdTyp& en)>;

struct msfield {
  std::int8_t x = 0, y = 0;
  std::int8_t cursor = 0;  // cursor position in the field
  std::int8_t width = 0;   // > 0 text of that width; 0 custom; -1 shown, never entered
  std::uint8_t curpos = 0; // on entering: 0 start, 1 where it was left, 2 where the last field was left
  std::string text;
  mstestproc test;
  msedproc edit;
};

extern std::int32_t editmsp;  // the field being edited (1-based)

// Accepts every text. Ends a custom edit at once with enabbr.
void dummyproc(std::string& s, bool& ok);
void dummyed(std::uint8_t x, std::uint8_t y, std::string& s, std::int8_t& p, EndeEdTyp& en);

// Edits fields 1..n of feld (feld[0] is the first); eoben has no effect.
// brk := the edit ended with Esc.
void editms(std::int32_t n, std::vector<msfield>& feld, bool eoben, bool& brk);

// Back to the start: column 8, row 9, mark '>'.
void resetlistedit();

}  // namespace dunrik
