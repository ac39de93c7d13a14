// Address texts: distribution-list names, the system part of an address
// and a routing path, Fido address texts, board names with their slash, the
// PGP flags of a header and the stored short form of MIME types. Plain
// routines over texts; nothing here reads a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgformat/header.h"

namespace dunrik {

struct FidoAdr {
  std::string username;
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool ispoint = false;
};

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
// A number of a Fido address or nodelist field: leading blanks, an
// optional sign and decimal digits to the end, clamped to 0..65535;
// anything else ("5abc", "") gives 0.
uint16_t fidonumber(std::string_view s);
// Parses "name @ zone:net/node.point" (each part optional; a "," may stand
// for the "."). Never fails: a text that is no address gives zeros, with
// the trimmed name when one was given. A bare node or node.point gets
// defaultzone and net 2; "zone:net/node" without zone gets defaultzone.
void splitfido(const std::string& adr, FidoAdr& frec, uint16_t defaultzone);
bool isnodeaddress(const std::string& adr);

// A board name with its leading "/".
void brettslash(std::string& s);
void clearpgpflags(THeader& hd);

// MIME types as stored: "application/x" is kept as "/x", all lower case.
std::string extmimetyp(const std::string& typ);
std::string compmimetyp(const std::string& typ);

}  // namespace dunrik
