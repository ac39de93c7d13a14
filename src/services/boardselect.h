// Picking boards from a server's board list: the list dialog subscribes
// the marked boards (art 0), unsubscribes them (1), only creates them as
// local boards (2), asks for their contents (3) or has a Fido area manager
// rescan them (4). Each list kind keeps the board's name or code in its
// own columns; the request lines are written in the form the server's
// manager expects and go out through sendmaps(). RFC/Client and NNTP
// servers fetch news themselves: their ".RC" and ".BL" change at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgformat/nettype.h"

namespace dunrik {

// What kind of list a server's net type (and UUCP robot) gives.
struct MapsListKind : NtDialect {
  bool changesys = false, postmaster = false;
};
MapsListKind mapslistkind(std::uint8_t nt, std::uint8_t bmtyp);

// The area tag of a Fido list line.
std::string fidobrett(const std::string& s);
// The request line for list line s; nullopt: no line.
std::optional<std::string> writeform(const std::string& s, const MapsListKind& k, int art, bool areaplus);
// The line makebrett() is given to create the local board of list line s
// ("" for none).
std::string newboardline(const std::string& s, const MapsListKind& k, const std::string& magic);

// The lister's events (they read maps.mapsnt, mapsart and lcoltype).
bool brettmark(const std::string& s, bool block);
std::uint8_t mapslistcolor(const std::string& s, std::int32_t line);

// The lines of ".RC" after subscribing the groups of the list lines
// marked (ART 0): new lines "group -count[ HdrOnly]"; already subscribed
// groups (a line that begins with the name) are reported in refused and
// left alone. marked lines of the list get " *".
void nntpsubscribe(std::vector<std::string>& rc, std::vector<std::string>& list, const std::vector<int>& marked,
                   int count, bool hdronly, std::vector<std::string>& refused);
// ART 1: the marked ".RC" lines (groups) leave rc; their ".BL" lines lose
// the " *".
void nntpunsubscribe(std::vector<std::string>& rc, std::vector<std::string>& bl, const std::vector<int>& marked);

void mapsbrettliste(int art);

}  // namespace dunrik
