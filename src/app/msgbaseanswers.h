// The application's one implementation of each interface the message base
// asks of it (msgbase/upcalls.h): its boxes and file dialogs, its start-up
// and the progress lines on the screen.
#pragma once

namespace dunrik {

// Puts the boxes and file dialogs in force.
void installappdialogs();
// Puts all three in force.
void installappmsgbasehooks();

}  // namespace dunrik
