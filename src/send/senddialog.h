// The interactive steps of a send: the subject box, the editor on the
// message text with recipient and subject shown above it, and the send
// dialog with its two button rows, its fields and the actions behind its
// buttons. Everything works on the state of the send in progress
// (SendRunView and sendstate); installsenddialog() puts the routines in
// force as the steps of every send (sendsteps, upcalls.h).
#pragma once

#include <cstdint>
#include <string>

#include "send/dosend.h"

namespace dunrik::send {

// Help page of the send dialog.
inline constexpr int kSendDialogHelp = 68;

// The display form of a recipient from position edis (1 = first
// character): boards in newsgroup notation where the settings ask for it.
std::string rfcbrett(const std::string& s, std::uint8_t edis);
// Whether the message text may be edited.
bool canedit(const SendRunView& r);
// "header.hdr" in the temporary directory for external editors.
void writeheaderhdr(const SendRunView& r);

// The subject box; false when the user broke off (r.brk set).
bool editbetreff(SendRunView& r);
// The editor on the first part (a message-text part is added first when
// there is none).
void editnachricht(SendRunView& r, bool pushpgdn);

// One run of the send dialog: the box, then actions until a result
// (SendRunView::senden, 0 .. 6).
std::int8_t senddialog(SendRunView& r);

// What the dialog shows, for the painters and the tests.
// The option flags as they stand on the top frame (before cutting).
std::string sendflagstext(const SendRunView& r);
// The size over the limit (0 when none) for r.fs + r.addsize.
std::int64_t oversize(const SendRunView& r);
// The option-row texts of a net type (resource 611 line 20 .. 24).
int optionrowtext(std::uint8_t nt);
// The dispatch code of main-row button n (or of a key: n < 0 with key),
// -1 when it does nothing; and of option-row button n. Codes as the
// dialog's dispatch table.
int maincode(std::uint8_t nt, int n, const std::string& key);
int optioncode(std::uint8_t nt, int n, const std::string& key);

// A new message to a board (as the board table names it, type letter
// first) or to a user, as the write key of the board and user lists
// starts it: the subject box, the editor, then the dialog. True when the
// message was stored.
bool writemessage(bool pm, const std::string& empfaenger);

// The routines above as the steps of every send.
void installsenddialog();

}  // namespace dunrik::send
