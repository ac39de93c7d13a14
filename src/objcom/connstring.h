// Connection strings and comminit(): the text in a server's or the
// terminal's settings that names a line, and the stream made from it.
//
//   SERIAL Port:2 Speed:57600 Parameters:8N1 IgnoreCD Flow:Soft
//   FOSSIL Port:1 Speed:19200
//   RAWIP host:port            TELNET host:port      (host may be [v6])
//
// A type word, then options separated by blanks, all case-insensitive.
// Options are known by their first letters, their values are read at fixed
// positions (so the separator after the option name may be any character);
// unknown words are skipped. Defaults: port 0 (the device "/dev/modem"),
// 57600 bit/s, 8N1, carrier tested, hardware flow. The flow choice is
// parsed but not applied. A TELNET address without a port means port 23.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "objcom/commstream.h"

namespace dunrik {

struct ConnParams {
  TConnType type = TConnType::cunknown;
  int port = 0;
  int32_t speed = 57600;
  uint8_t databits = 8;
  char parity = 'N';
  uint8_t stopbits = 1;
  bool ignorecd = false;
  bool softflow = false;
  std::string host;  // RAWIP and TELNET
  uint16_t tcpport = 0;
};

enum class ConnParse {
  ok,
  unknowntype,  // not one of the type words
  badnumber,    // an option's value is no valid decimal number
  badaddress,   // RAWIP/TELNET without a usable host and port
};

// Reads a connection string into p.
ConnParse parseconnstring(std::string_view s, ConnParams& p);

namespace objcom {
// The error text of the last failed comminit(); empty at start.
extern std::string errorstr;
}  // namespace objcom

// Makes and opens the stream the connection string describes, or returns
// nullptr: "Unknown connection type specified" in objcom::errorstr for an
// unknown type; objcom::errorstr unchanged for an invalid number; the
// device's error text when it refused to open. The caller owns the stream
// and calls close().
std::unique_ptr<TCommStream> comminit(std::string_view s);

// Always true; kept for the callers of the driver test.
inline bool fossildetect() { return true; }

}  // namespace dunrik
