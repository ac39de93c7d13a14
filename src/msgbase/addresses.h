// Small routines over servers, users and boards and over address texts:
// adding a user, server names and their files, representative servers,
// distribution-list names, the system part of an address and a routing
// path, Fido address texts and the default Fido node, the board filter of
// the board list, and the stored short form of MIME types.
//
// Fido address parsing and the default node belong to the network
// services; they are reached through msgbasehooks (msgbase/hooks.h),
// which those services install (tests install fakes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "database/database.h"
#include "msgbase/header.h"
#include "msgbase/hooks.h"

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

// Distribution lists: "[name]" and its internal form (byte 4, "[name]", "@V").
std::string vert_long(const std::string& s);
std::string vert_name(const std::string& s);

// The system of an address (behind "@", up to the first "."); defaultbox
// without "@".
std::string systemname(const std::string& adr);
// The neighbouring system of a routing path (ZConnect: first element,
// Z-Netz: last).
std::string pfadbox(bool zconnect, const std::string& pfad);

// "zone:net/node", with ".point" when usepoint and the address is a point.
std::string makefidoadr(const FidoAdr& frec, bool usepoint);
bool isnodeaddress(const std::string& adr);
// The default zone, net and node from the default Fido server.
void setdefzonenet();

// Whether the current row of bbase is shown in the board list.
bool brettok(bool trenn);
void brettslash(std::string& s);
void clearpgpflags(THeader& hd);

// MIME types as stored: "application/x" is kept as "/x", all lower case.
std::string extmimetyp(const std::string& typ);
std::string compmimetyp(const std::string& typ);

}  // namespace dunrik
