// The small forms of the send dialog: the RFC priority, the PGP options
// and the extra header data (follow-up board, reply-to address, keywords,
// summary, distribution). Each changes the send in progress directly.
#pragma once

#include "msgbase/maintenance.h"
#include "send/dosend.h"
#include "ui/maske.h"

namespace dunrik::send {

// A picker of the message base as the selection of a form field.
customsel picker(void (*sel)(pickrec&));

// The RFC priority of a send from a pick list; Esc keeps it.
void getprio(std::uint8_t& rfcprio);
// The PGP switches: a form on ZConnect, a toggle of signing elsewhere;
// error 633 without a configured PGP program.
void sendpgpoptions(SendRunView& r);
// The extra header data of r.sdata.
void editsdata(SendRunView& r);

}  // namespace dunrik::send
