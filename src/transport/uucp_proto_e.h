// The UUCP e protocol for error-free connections: a command ends with a
// NUL; a file is a 20-byte header holding its size in decimal (NUL-filled)
// and then exactly that many bytes. No checksums, no acknowledgements.
#pragma once

#include "transport/uucp_protocol.h"

namespace dunrik {

class TUUCProtocolE : public TUUCProtocolSimple {
 public:
  using TUUCProtocolSimple::TUUCProtocolSimple;

  void sendcommand(const std::string& command) override;
  std::string getcommand() override;
  void sendfile(TUUCPFile& f, int32_t startpos) override;
  void recfile(TUUCPFile& f) override;

  // Longest command taken from the peer; a longer one is a protocol error.
  static constexpr std::size_t maxcommand = 65536;
};

}  // namespace dunrik
