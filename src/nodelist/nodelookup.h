// Node lookup: is an address listed, what does its list line say, how is
// its phone number dialled from here, which node belongs to a sysop name.
// The range table of the node index is kept in memory while the index is
// open; the index file itself is open only during a lookup, or between
// keepnodeindexopen and keepnodeindexclosed. List files are opened per
// line read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/headerview.h"
#include "msgformat/addresstext.h"

namespace dunrik {

// Opens the node index fn and the header of the name index; sets
// nodelist->fopen. A damaged or foreign header (of either index) gives
// error 2101 and fn is deleted, so that the next start rebuilds it.
void opennodeindex(const std::string& fn);
// Frees the range table (the caller clears nodelist->fopen).
void closenodeindex();
// Brackets a run of many lookups: the index file stays open between them.
void keepnodeindexopen();
void keepnodeindexclosed();
bool nodeindexkeptopen();

// nodelist->fopen; error 2102 when it is false.
bool testnodelist();
// A default Fido server is set; error 2118 when not.
bool testdefbox();

// pointtyp 0: the node, ignoring any point; 1: exactly the node or point
// given; 2: the point, and its boss node when the point is not listed.
void getnodeinfo(const std::string& adr, nodeinfo& ni, int pointtyp);
bool isfidonode(const std::string& adr);
// The line at offset adr of list nfile into ni.
void readndata(uint8_t nfile, int32_t adr, nodeinfo& ni);
// A list line's fields into ni (ni.ispoint names an empty keyword).
void setinfo(std::string line, nodeinfo& ni);
// The dial string of a list's phone number, by vorwahl, natvorwahl and
// intvorwahl.
std::string formfidophone(const std::string& telefon);
// A point without a number of its own becomes its boss node (fa and ni).
void shrinkpointtonode(FidoAdr& fa, nodeinfo& ni);
bool fidoisisdn(const FidoAdr& fa);
// The first Fido address (zone:net/node) in the first 100 lines of fn.
bool findfidoaddress(const std::string& fn, FidoAdr& fa);
// The system name of a node with the flag "IBN", else "".
std::string fidoisbinkp(const FidoAdr& fa);

// The sysop name in fa.username, "first last" or "last, first", into the
// index's form "LAST FIRST" (upper case); "" when there is no name.
std::string normsearchname(const std::string& name);
// Picks one of several display lines: its index, -1 on Escape.
using NodeUserChooser = std::function<int(const std::vector<std::string>& lines)>;
// Finds a node by its sysop's name; several matches go to choose (by
// default a selection box). The chosen address goes into fa, its line
// into ni.
void getnodeuserinfo(FidoAdr& fa, nodeinfo& ni, const NodeUserChooser& choose = {});

// Back to the start (for tests).
void resetnodelookup();

}  // namespace dunrik
