// Message ids of messages written here, and the control number of the
// support arrangement. An id is formed by the net type of the server from
// the message's internal record number, the date and time, the server's
// data and random numbers, so that ids are unique per installation
// without a counter of their own.
#pragma once

#include <cstdint>
#include <string>

#include "base/datetime.h"
#include "msgformat/header.h"

namespace dunrik::send {

// What an id is made of: the send run's server data and the new record.
struct MsgIdData {
  uint8_t netztyp = 0;
  int32_t int_nr = 0;    // internal number of the MSGS row just appended
  DateTime now;          // local date and time of storing
  std::string box, pointname, username, domain, fqdn;
  std::string fidoabsadr;  // the sender's Fido address
  bool aliaspt = false;    // alias point (MagicNET)
  bool nomids = false;     // the server makes the ids
  bool pm = false;         // private mail
  std::string bezug;       // id of the message answered, or empty
};

// 16-bit code of a date: (day - 1) + 32 (month - 1) + 384 (year mod 165).
uint16_t daycode(const DateTime& d);
// Ten characters of the b30 alphabet: day code, record number, a random
// 0..4095 and the checksum of the user name.
std::string idstamp(const DateTime& d, int32_t int_nr, const std::string& username);
// The 32-bit serial of a Fido id: day code mod 8192, the record's low 16
// bits and a random 0..7.
uint32_t fidoserial(const DateTime& d, int32_t int_nr);

// The id without angle brackets; empty when the server makes its own.
std::string messageid(const MsgIdData& m);

// The control number of a header whose date and id are set: 0 (none) unless
// the marker file (setting "DwCtlMarker", "%s" standing for the date as
// yymmdd) exists in the program directory and the header's file name
// equals the setting "SupportCfg"; then the checksum of date and id times
// the divisor plus a random remainder, which the import's test accepts.
// Unset settings, or a checksum beyond 32 bits, give 0.
int32_t dunrikctl(const THeader& hd);

}  // namespace dunrik::send
