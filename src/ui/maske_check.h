// Field checks and selection of a running form: the edit gate every change
// of a content passes (case rule and the dialog's test1), the field check
// on leaving and at accept (number ranges, calendar checks for dates and
// times, forced selection lists, the dialog's test2), the pick list over a
// field's selection entries and the call of a field's own selection
// procedure.
#pragma once

#include <cstdint>
#include <string>

#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

// The edit gate for the content s of field f of the current form: false
// for a non-editable field; otherwise the case rule, then test1, and on
// acceptance the form counts as modified.
bool xtest1(feldrec& f, std::string& s);

// The field check. entered: the user leaves the field by a move (numbers
// out of range are clamped); false at the accept (they make it invalid).
bool valid(feldrec& f, bool entered);

// The decimal value of a number field's text: the text without blanks
// around it, cut before its first inner blank; 0 when it is no number.
std::int32_t fieldint(const std::string& cont);
double fieldreal(const std::string& cont);

// Calendar checks of a date field's content and of a time text.
bool testdate(const feldrec& f);
bool testtime(std::int32_t len, const std::string& t);

// The pick list over the active field's entries; brk: closed without a
// choice; fwd: closed with Enter.
void selectlist(maskrun& r, bool& brk, bool& fwd);

// The selection key on the active field: its pick list or its own
// selection procedure, and the move that follows a choice.
void selectfield(maskrun& r);

}  // namespace dunrik
