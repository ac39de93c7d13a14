// The UUCP t protocol for error-free connections: commands in 512-byte
// blocks padded with NUL, file data in blocks of 1 to 1024 bytes, each
// after its length in four bytes (big-endian); a length of 0 ends the
// file. No checksums, no acknowledgements.
#pragma once

#include "transport/uucp_protocol.h"

namespace dunrik {

class TUUCProtocolT : public TUUCProtocolSimple {
 public:
  using TUUCProtocolSimple::TUUCProtocolSimple;

  void sendcommand(const std::string& command) override;
  std::string getcommand() override;
  void sendfile(TUUCPFile& f, int32_t startpos) override;
  void recfile(TUUCPFile& f) override;
};

}  // namespace dunrik
