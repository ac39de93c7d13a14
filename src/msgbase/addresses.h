// Small routines over servers, users and boards: adding a user, server
// names and their files, representative servers, the default Fido node and
// the board filter of the board list. The address texts they work with are
// the message formats' (msgformat/addresstext.h).
//
// The default Fido node belongs to the network services (mbservices,
// msgbase/upcalls.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "database/database.h"
#include "msgbase/upcalls.h"
#include "msgformat/addresstext.h"

namespace dunrik {

// Appends a USER row for a new user (the current row of ubase afterwards).
void addnewuser(const std::string& username, const std::string& pollbox);

bool isbox(const std::string& box);
// The server whose Dateiname is dname (d: an open BOXEN or nullptr);
// dname itself when there is none.
std::string file_box(DB d, const std::string& dname);
// The Dateiname of server box; box itself when there is none.
std::string box_file(const std::string& box);
// box becomes its representative for private mail (pm) or board messages
// when that names an existing server; one step only.
void replacevertreterbox(std::string& box, bool pm);

// The default zone, net and node from the default Fido server.
void setdefzonenet();

// Whether the current row of bbase is shown in the board list.
bool brettok(bool trenn);

}  // namespace dunrik
