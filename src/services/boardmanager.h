// The board managers of the servers: which command language a server's
// manager speaks (its kind), and the one way a subscription request goes
// out: a command word and a request file (one board per line) rewritten
// for that kind and sent as a private mail to the manager through the
// server. The UUCP sys-file robots' builders are services/sysfile.h.
//
// The unit state (maps) lives for the whole run; request files belong to
// the callers, which delete them after sendmaps returns.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dunrik {

// The kinds of board manager.
enum MapsKind : std::uint8_t {
  mk_maps = 0,
  mk_areafix = 1,
  mk_maf = 2,
  mk_nude = 3,
  mk_quickmaps = 4,
  mk_areamgr = 5,
  mk_system = 6,
  mk_changesys = 7,
  mk_pronet = 8,
  mk_qwk = 10,
  mk_gup = 11,
  mk_autosys = 12,
  mk_feeder = 13,
  mk_manual = 14,
  mk_client = 16,
};

struct MapsState {
  std::string mapsname;  // manager of the server looked up last
  std::string mapsbox;   // server preselected for the list dialog
  std::uint8_t mapsnt = 0, mapsart = 0, lcoltype = 0;  // the list on show
};
extern MapsState maps;
void resetmaps();

// A server's row of BOXEN.
struct MapsBox {
  bool found = false;
  std::string boxname, dateiname, nameomaps, domain;
  std::uint8_t netztyp = 0;
};
MapsBox mapsboxrow(const std::string& box);

// The kind of box's manager; sets maps.mapsname when the server exists.
// For RFC/UUCP servers boxpar holds the server's parameters afterwards.
std::uint8_t mapstype(const std::string& box);
// False (after error 801) for a server that has no manager (POP3/SMTP).
bool boxhasmaps(const std::string& box);

// Rewrites the request file datei for box's manager and sends it as a
// private mail. True when the request was queued.
bool sendmaps(const std::string& bef, const std::string& box, const std::string& datei);

// The explanatory block in front of a request a person reads.
void wr_btext(std::ostream& t, bool del, bool news);

// Text files of the board manager, lines ended by CR LF; paths in the
// program's spelling. writemapslines goes through a temporary file and a
// rename; false when the file could not be written (the old one stays).
std::vector<std::string> readmapslines(const std::string& fn);
bool writemapslines(const std::string& fn, const std::vector<std::string>& lines);

}  // namespace dunrik
