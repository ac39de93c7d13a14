// The UUCP g protocol (also under the letters G and v): a sliding-window
// packet protocol with checksums, acknowledgements and retransmission.
//
// A packet is a 6-byte header (DLE, size code K, 16-bit checksum, control
// byte, header check) and, for data, 2^(K+4) data bytes. Control packets
// (K = 9) carry CLOSE, NAK, ACK and the start-up values INITA/B/C. Each
// data packet carries its own sequence number (0..7) and, piggy-backed,
// the number of the last packet this side received in order.
//
// One reader serves both directions: every packet that comes in is taken
// where it belongs, whoever waits. Acknowledgements (ACK, NAK, and the
// number a data packet carries) release the sender's window; data packets
// received in order are queued for getcommand()/recfile(), also while this
// side is still waiting for the acknowledgement of what it sent (a peer
// may answer a command before it acknowledges it). The sender keeps up to
// the peer's window of packets unacknowledged on the line and only waits
// when the window is full.
//
// Every wait is bounded: a header must come within 3 s; a sender resends
// its window after 3 s without an acknowledgement and gives up after 20
// such time-outs in a row or more than 50 acknowledgement packets without
// progress; a receiver gives up after 10 header time-outs in a row.
// NAK carries the number of the last packet received in order: the sender
// resends everything after it. Packets under 256 bytes are acknowledged in
// groups of half the window, but always when no further packet is waiting
// (the end of a burst or of a resend) and after a burst of packets out of
// sequence, so a sender never waits for its time-out after a resend.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "transport/uucp_protocol.h"

namespace dunrik {

class TUUCProtocolG : public TUUCProtocolSimple {
 public:
  static constexpr int32_t cp_header = 6;
  static constexpr int32_t cp_buffer = 4096;
  using CP_HEADER = std::array<uint8_t, cp_header>;

  // Control packet types.
  enum : uint8_t { ctclose = 1, ctnak = 2, ctack = 4, ctinitc = 5, ctinitb = 6, ctinita = 7 };

  explicit TUUCProtocolG(TUUCPNetcall& netcall);

  bool initprotocol() override;
  void exitprotocol() override;
  void sendcommand(const std::string& command) override;
  std::string getcommand() override;
  void sendfile(TUUCPFile& f, int32_t startpos) override;
  void recfile(TUUCPFile& f) override;

  // Wire helpers.
  static uint16_t datachecksum(const uint8_t* data, int32_t n);
  // XOR of header bytes 1 to 4.
  static uint8_t headerchecksum(const uint8_t* header);
  // The 6 bytes of a control packet.
  static CP_HEADER controlpacket(uint8_t type, uint8_t value);
  // Bits 5-3 of the control byte.
  static uint8_t cp_type(uint8_t control) { return (control >> 3) & 7; }

  // Longest command taken from the peer; a longer one is a protocol error.
  static constexpr std::size_t maxcommand = 65536;
  // Time-outs in a row the sender takes while waiting for an
  // acknowledgement before it gives up.
  static constexpr int32_t acktimeouts = 20;

  uint8_t send_seqnr = 1;
  uint8_t recv_seqnr = 0;
  uint8_t recv_winsize;
  uint8_t send_winsize = 1;
  uint16_t send_bufsize = 64;
  uint16_t recv_bufsize;
  uint8_t send_bufsizelog2 = 1;
  uint8_t recv_bufsizelog2;
  int8_t buffirst = 1;
  int8_t bufanz = 0;

 private:
  // What one packet brought.
  struct Event {
    enum Kind { nothing, control, data } kind = nothing;
    uint8_t type = 0;   // control: its type
    uint8_t value = 0;  // control: its value
    bool accepted = false;  // ACK/NAK: it named an outstanding packet
    int32_t released = 0;   // packets of ours it acknowledged
  };

  // One slot of the send window or the receive queue.
  struct Slot {
    CP_HEADER header{};
    int32_t size = 0;  // bytes of the data area
    std::array<uint8_t, cp_buffer> data{};
  };

  void sendcontrolpacket(uint8_t type, uint8_t value);
  // Reads the next header within 3 s (ENetcallTimeout). With poll, returns
  // false at once when no DLE is waiting. A bad header comes back as six
  // zero bytes; a CLOSE raises "Got CLOSE".
  bool reccontrolpacket(CP_HEADER& h, bool poll = false);
  // Reads one packet and takes it where it belongs.
  Event nextpacket(bool poll = false);
  // Releases outstanding packets up to n; true when n named one (for a NAK
  // also the one before the oldest).
  bool releaseupto(uint8_t n, bool nak);

  // Start-up exchange of one INIT packet; the value the peer sent.
  uint8_t initexchange(uint8_t type, uint8_t value, const char* name);

  uint8_t putdatapacket(const uint8_t* data, int32_t length, bool full);
  void senddatapacket(uint8_t n);
  void resendall(const std::string& why);
  // Waits until the window has room (all: until nothing is outstanding).
  bool waitacknowledge(bool all);
  // Queues, sends and, when the window is full, waits for room.
  bool sendpacket(const uint8_t* data, int32_t length, bool full);

  // Receives a command (f null) or a file.
  std::string receive(TUUCPFile* f);
  void sendack(uint8_t n);
  void sendnak();

  void debugctl(const char* prefix, const uint8_t* h);

  std::array<Slot, 8> buffer_;  // send window, by sequence number
  std::array<Slot, 8> rqueue_;  // received in order, not yet taken
  Slot scratch_;                // a packet that is read but not kept
  int32_t rqfirst_ = 0, rqcount_ = 0;
  uint8_t lastacked_ = 0;      // the last number acknowledged to the peer
  int32_t nakbar_ = -1;        // a NAK with this value was acted on already
  std::string prefix_;          // of receive errors: "" or the file position
};

}  // namespace dunrik
