// The keys that edit inside the active field of a running form: cursor
// moves, deletions, case keys and marking, the clipboard, counting dates
// and times with + and -, typing (check boxes included), the function-key
// texts and the mouse pseudo keys. Every change of a content passes the
// edit gate xtest1 (maske_check.h) unless noted.
#pragma once

#include <array>
#include <string>

#include "ui/maske_edit.h"

namespace dunrik {

// Texts typed by F1..F10 (entries 1..10) and Shift-F1..F10 (11..20);
// entry 0 unused. Empty: the key types nothing. A text ending in ";" is
// typed without it and followed by Enter.
extern std::array<std::string, 21> fndef;

void links(maskrun& r);   // cursor left, to the previous template blank
void rechts(maskrun& r);  // cursor right

// The editing step of the key r.t on the active field (cursor, deletion,
// case, clipboard and Ctrl-Del keys); may rewrite r.t to ^Y.
void editkeys(maskrun& r);
// Queues the function-key text of r.t, if any.
void testfndef(const maskrun& r);
// + and - on a counting field; true when the key was taken.
bool countkey(maskrun& r);
// A typed character (from the blank upward).
void typekey(maskrun& r);
// ^Y and Ctrl-Del: the content back to the template.
void resetfield(maskrun& r);
// Mouse pseudo keys; may rewrite r.t.
void mauskey(maskrun& r);

// The next count of a date (counter 1) or time (counter 2) content; the
// content unchanged while it is incomplete.
std::string countcontent(const std::string& cont, std::uint8_t counter, bool up);

}  // namespace dunrik
