// binkp frames on a comm stream: a two-byte header (most significant byte
// first; bit 15 marks a command frame, bits 14 to 0 give the body length,
// 0 to 32767) and the body. A command frame's body is the command byte and
// its argument text; a data frame's body is file data.
//
// tBinkpFrame receives one frame without ever blocking (sisready() takes
// what the line has and says whether the frame is complete) and sends one
// frame in pieces of at most 1024 bytes. The line is the caller's and must
// outlive the frame. Not copyable (it holds a 32 KB body).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objcom/commstream.h"

namespace dunrik {

enum tFrameType : uint8_t {
  M_NUL = 0,
  M_ADR = 1,
  M_PWD = 2,
  M_FILE = 3,
  M_OK = 4,
  M_EOB = 5,
  M_GOT = 6,
  M_ERR = 7,
  M_BSY = 8,
  M_GET = 9,
  M_SKIP = 10,
  M_DATA = 11,  // a data frame; never sent as a command
};

// The names of the commands 0 to 10, for the debug log.
extern const char* const stframetype[11];

class tBinkpFrame {
 public:
  static constexpr uint16_t maxbody = 32767;
  static constexpr int32_t piece = 1024;

  // createwithcommobj: keeps the line.
  explicit tBinkpFrame(TCommStream& acommobj);
  tBinkpFrame(const tBinkpFrame&) = delete;
  tBinkpFrame& operator=(const tBinkpFrame&) = delete;

  // Sets the frame up for receiving the next frame; with blocking it then
  // waits (within the line's bounds) until the frame is complete.
  void readfromstream(bool blocking);
  // One step of reception: reads what is waiting (the header when it is
  // in, then body bytes up to the missing amount). True once the whole
  // frame is in; always false for an outgoing frame. Empty data frames
  // (header 0) are skipped.
  bool sisready();
  // M_DATA for a data frame, else the command byte (a number above 10 is an
  // unknown command; a command frame without a body counts as one too).
  uint8_t sframetype() const;
  uint16_t sdatasize() const { return fdatasize & 0x7FFF; }
  // A command frame's argument without one trailing NUL; empty for data.
  std::string scommandpar() const;
  // Builds and sends a command frame. An argument longer than a frame can
  // hold is cut.
  void sendcommandframe(tFrameType acommand, std::string_view par);
  // Marks the frame an outgoing data frame of adatasize bytes of data().
  void setupdataframe(uint16_t adatasize);
  // Sends an outgoing frame. A line that takes less than all of it (the
  // peer went away) raises ENetcallHangup.
  void send();

  uint8_t* data() { return data_.data(); }
  const uint8_t* data() const { return data_.data(); }
  uint16_t fdatasize = 0;  // the header in host order; 0 before it is read
  uint16_t dataread = 0;   // body bytes received so far
  bool isoutgoing = false;
  // An empty data frame was skipped since the frame was set up.
  bool emptydata = false;

 private:
  TCommStream* fcommobj_;
  std::vector<uint8_t> data_;
  // The header bytes of the next frame that have come so far.
  uint8_t header_[2] = {0, 0};
  uint8_t headerread_ = 0;
};

// The debug-log name of a frame type (the number for an unknown command).
std::string frametypename(uint8_t t);

}  // namespace dunrik
