// The net type of a server and of the current message: the BOXEN lookup
// (msgbase/schema.h) and the Netztyp of the current MSGS record at every
// call; the answers about a net type are the message formats'
// (msgformat/nettype.h).
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

// Net type of the current record of the open MSGS table.
uint8_t mbnetztyp();
// Net type of a server; the default server for an empty name, 0 for an
// unknown one.
uint8_t ntboxnetztyp(const std::string& box);
bool ntbinarybox(const std::string& box);
// Domain for addresses at a server; empty for an unknown server.
std::string ntautodomain(const std::string& box, bool ownbox);
// Domain of the server itself; empty for an unknown server.
std::string ntserverdomain(const std::string& box);

}  // namespace dunrik
