// The form edit loop: runs the current form (maske.h) until the user
// accepts it (Ctrl-Enter, or Enter on the last field in the endonlast wrap
// mode) or cancels it (Esc). It paints frame, labels, contents and texts,
// moves the focus between fields, scrolls tall forms, calls the dialog's
// callbacks at fixed points, checks every field before an accept and, on
// accept, writes the edited texts into the bound variables.
//
// The checks live in maske_check.h, the keys that edit inside a field in
// maske_keys.h; both work on the state of the run below. The run state
// lives on the stack of readhmask(); `arun` points to the innermost run
// while one is active (runs nest when a callback runs another form).
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"
#include "ui/maske.h"

namespace dunrik {

// The state of one run of the loop.
struct maskrun {
  feldrec* afld = nullptr;   // the active field, fld[yp]
  std::int32_t p = 1;        // cursor column in the input area, from 1
  std::int32_t ax = 0;       // characters scrolled out on the left
  taste t;                   // the key being handled (may be rewritten)
  bool newfld = true;        // the active field's entry steps are due
  bool redisplay = true;     // background must be repainted
  bool doreplace = false;    // content marked: next character replaces it
  bool replace = true;       // marking on entry allowed
  bool maussel = false;      // next pass opens the selection (mouse)
  bool poutside = false;     // a button went down outside the form
  bool moretext = false;     // a free text lies below the visible part
  std::int32_t lasttexty = 0;
  std::int32_t mhelpnr = 0;  // added to each field's help number
  bool chosen = false;       // a selection filled a field (also one that takes no typing)
};

extern maskrun* arun;  // the innermost running form's state, or null

// Runs the current form; brk: it ended with Esc.
void readmask(bool& brk);
void readhmask(std::int32_t mhelpnr, bool& brk);

// A one-field prompt at (x, y) on the caller's background.
void readstring(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, std::int32_t displ,
                std::int32_t maxl, const std::string& chml, bool& brk);

// Moves the focus by offs fields (0 re-enters the active field) after
// trimming and checking the field being left.
void movefield(maskrun& r, std::int32_t offs);

// Paints the active field of the current form in its active look.
void paintactivefield(const maskrun& r);

}  // namespace dunrik
