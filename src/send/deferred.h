// Two ways of not sending a message now: deferred sending hands a copy of
// the text to the automatic messages (the AUTOMSG table) for a date, and
// parking keeps the message in the board of unsent messages with its
// recipients written in front of its text (the original-recipient lines),
// from where it is read back when it is sent again.
#pragma once

#include <string>
#include <vector>

#include "send/dosend.h"

namespace dunrik::send {

// Asks for the sending date (tomorrow or later) into r.senddate; false
// when left with Esc, or at once while automatic sending runs.
bool datesend(SendRunView& r);
// Copies the text to a new file in the send directory and appends its
// AUTOMSG record. The record is written only after the copy succeeded;
// false (error shown) when it failed, and nothing is written.
bool datesendit(SendRunView& r);

// Puts the original-recipient lines (the recipient and each copy) and an
// empty line in front of the text of the first part. The text is
// rewritten through a temporary file and a rename; false (the text
// unchanged) when that failed. A missing text file is left alone.
bool parkmsg(SendRunView& r);
// One original-recipient line (label, blank, recipient) and the recipient
// as the line names it.
std::string parkline(const std::string& recipient);

// The original-recipient lines at the top of a parked text: the
// recipients in order; body gets the offset of the text behind the empty
// line (0 when there are none). A line counts whichever language wrote its
// label: the label of either language file, the current text 600, or
// "## Originalempfänger:".
std::vector<std::string> parkedrecipients(const std::string& text, std::size_t* body = nullptr);

}  // namespace dunrik::send
