// The composer's one implementation of what the message base asks of it
// (MsgbaseComposer, msgbase/upcalls.h): sending, the reply variables of an
// answer and the PGP steps of the import and of header rewrites.
#pragma once

namespace dunrik::send {

// Puts the composer in force.
void installmsgbasecomposer();

}  // namespace dunrik::send
