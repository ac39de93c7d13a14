// Installs the Fido file services (requests and file lists, TIC files,
// file servers, file echoes) into the menu's command table and the hooks
// of the netcall and the message base.
#pragma once

namespace dunrik {

void installservices();

}  // namespace dunrik
