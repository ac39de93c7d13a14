// Puts the program's answers in force to what the composer and the
// configuration ask of the browser and of the server list: the address
// test, the user editor, the forwarding form, list redraws and archive
// mode, the server choice, and the browser's working copies of settings.
#pragma once

namespace dunrik {

void installlistanswers();

}  // namespace dunrik
