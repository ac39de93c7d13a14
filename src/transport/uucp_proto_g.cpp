/*
 * Commands and files are cut into numbered packets, which stay in buffer_ until the peer
 * acknowledges them. nextpacket() is the single reader: it releases sent packets, checks incoming
 * data and puts good packets into rqueue_. waitacknowledge() calls it until the window has room,
 * receive() until the queue holds something, so either may take in what the other needs.
 * initprotocol() has to succeed first, since it negotiates the packet sizes and window and resets
 * the counters they share. exitprotocol() ends the session by exchanging CLOSE.
 */
#include "transport/uucp_proto_g.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "base/numfmt.h"

namespace dunrik {

namespace {

constexpr const char* badge = "uucp-g";
constexpr uint8_t DLE = 0x10;
// Seconds a header may take; the sender resends its window after this.
constexpr double headertimeout = 3;
// Seconds the data area of a packet may take after its header.
constexpr double datatimeout = 60;
// Header time-outs in a row a receiver takes.
constexpr int32_t recvretries = 10;
// Acknowledgement packets without progress a sender takes.
constexpr int32_t maxacks = 50;
// Without any packet taken for this long a receiver gives up, whatever
// else the peer sends.
constexpr auto recvprogress = std::chrono::seconds(120);

// Lets callers skip building trace texts that would not be shown.
bool tracing() { return badgelevel(badge) >= 3; }

void trace(const std::string& s)
{
  debuglog(badge, s, 3);
}

}  // namespace

TUUCProtocolG::TUUCProtocolG(TUUCPNetcall& netcall) : TUUCProtocolSimple(netcall)
{
  // The window is a 3-bit field; the size code runs from 0 (32 bytes) to
  // 7 (4096 bytes), and what is announced is a power of two.
  recv_winsize = static_cast<uint8_t>(std::clamp<int>(fnetcall.maxwinsize, 1, 7));
  const int32_t want = std::clamp<int32_t>(fnetcall.maxpacketsize, 32, cp_buffer);
  // Rounds to the nearest power of two on the logarithmic scale, so the result may exceed the
  // configured size: 100 gives log2 6.64, rounded 7, code 2 and 128 bytes; 90 gives 6.49, code 1
  // and 64 bytes.
  recv_bufsizelog2 = static_cast<uint8_t>(std::clamp<long>(std::lround(std::log2(want)) - 5, 0, 7));
  recv_bufsize = static_cast<uint16_t>(32 << recv_bufsizelog2);
}

// ------------------------------------------------------------- wire

uint16_t TUUCProtocolG::datachecksum(const uint8_t* data, int32_t n)
{
  // Two sums run together: a is rotated and added to, b mixes a with the number of bytes left.
  // Both ends must follow these steps exactly. For the single byte 01h, a wraps to 0, b becomes 1,
  // and the XOR makes the result 1.
  uint16_t a = 0xffff, b = 0;
  uint16_t r = static_cast<uint16_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = data[i];
    a = static_cast<uint16_t>((a << 1) | (a >> 15));
    a = static_cast<uint16_t>(a + c);
    b = static_cast<uint16_t>(b + (a ^ r));
    // After the addition a is below c exactly when the sum overflowed 16 bits.
    if (c == 0 || a < c) a ^= b;
    --r;
  }
  return a;
}

// DLE is left out: the reader has already matched it when it checks the rest.
uint8_t TUUCProtocolG::headerchecksum(const uint8_t* h) { return h[1] ^ h[2] ^ h[3] ^ h[4]; }

TUUCProtocolG::CP_HEADER TUUCProtocolG::controlpacket(uint8_t type, uint8_t value)
{
  // The checksum is aaaah minus the control byte. That byte is at most 3fh for the types used, so
  // nothing is borrowed and the high byte stays aah. ACK 3 gives control 23h and the packet 10 09
  // 87 aa 23 07.
  const uint8_t control = static_cast<uint8_t>(type * 8 + (value & 7));
  CP_HEADER h{DLE, 9, static_cast<uint8_t>(0xaa - control), 0xaa, control, 0};
  h[5] = headerchecksum(h.data());
  return h;
}

void TUUCProtocolG::debugctl(const char* prefix, const uint8_t* h)
{
  if (!tracing()) return;
  const uint8_t value = h[4] & 7;
  if (h[1] != 9) {
    // The mask keeps the shift count below 32 whatever size code the header holds.
    trace(std::string(prefix) + " DATA #" + std::to_string(value) + " (" + std::to_string(1 << ((h[1] + 4) & 31)) +
          " bytes)");
    return;
  }
  switch (cp_type(h[4])) {
    case ctclose: trace(std::string(prefix) + "CLOSE"); break;
    case ctnak: trace(std::string(prefix) + "NAK #" + std::to_string(value)); break;
    case ctack: trace(std::string(prefix) + "ACK #" + std::to_string(value)); break;
    case ctinita: trace(std::string(prefix) + "INITA"); break;
    case ctinitb: trace(std::string(prefix) + "INITB"); break;
    case ctinitc: trace(std::string(prefix) + "INITC"); break;
    default: break;
  }
}

void TUUCProtocolG::sendcontrolpacket(uint8_t type, uint8_t value)
{
  const CP_HEADER h = controlpacket(type, value);
  debugctl("Send ", h.data());
  int32_t written = 0;
  fcommobj.sendblock(h.data(), cp_header, written);
  if (written != cp_header) throw ENetcallHangup();
}

namespace {

// One idle step of a wait for the line.
void idlestep(TUUCPNetcall& nc)
{
  // Raises ENetcallTimeout once the timer set by the caller has run out.
  nc.testtimeout();
  nc.multi2();
  sleepfor(std::chrono::milliseconds(1));
}

}  // namespace

bool TUUCProtocolG::reccontrolpacket(CP_HEADER& h, bool poll)
{
  // One timer covers both the search for DLE and the remaining five bytes.
  ftimerobj.settimeout(headertimeout);
  h.fill(0);
  for (;;) {
    if (fcommobj.charavail()) {
      // Anything before a DLE is discarded, which is how the reader finds its place again after
      // noise or a damaged packet.
      if (static_cast<uint8_t>(fcommobj.getchar()) == DLE) break;
      continue;
    }
    if (poll) return false;
    idlestep(fnetcall);
  }
  while (fcommobj.charcount() < cp_header - 1) idlestep(fnetcall);
  int32_t got = 0;
  fcommobj.readblock(h.data() + 1, cp_header - 1, got);
  h[0] = DLE;
  // A damaged header still counts as read: the zeroed size code makes nextpacket() return an empty
  // event, and the caller simply carries on.
  if (got != cp_header - 1 || h[5] != headerchecksum(h.data())) {
    trace("header checksum error");
    h.fill(0);
    return true;
  }
  debugctl("Got ", h.data());
  // CLOSE raises from whichever wait is running; exitprotocol() relies on this to end its loop.
  if (h[1] == 9 && cp_type(h[4]) == ctclose) throw EUUCProtocol("Got CLOSE");
  return true;
}

// ------------------------------------------------------ the reader

bool TUUCProtocolG::releaseupto(uint8_t n, bool nak)
{
  // Distance from the oldest outstanding packet, modulo 8. With 6, 7 and 0 outstanding, an
  // acknowledgement of 0 gives d = 2 and releases all three, while 3 gives d = 5 and releases
  // nothing.
  const int d = (n - buffirst) & 7;
  if (d < bufanz) {
    for (int i = 0; i <= d; ++i) {
      if (tracing()) trace("Processing ACK #" + std::to_string(n));
      buffirst = static_cast<int8_t>((buffirst + 1) & 7);
      --bufanz;
    }
    // The window has moved, so a later NAK with the same number is a new request.
    nakbar_ = -1;
    return true;
  }
  // A NAK for the number just before the oldest, 5 in that example, releases nothing but asks for
  // the whole window again.
  return nak && n == ((buffirst + 7) & 7);
}

TUUCProtocolG::Event TUUCProtocolG::nextpacket(bool poll)
{
  Event e;
  CP_HEADER h;
  if (!reccontrolpacket(h, poll)) return e;
  const uint8_t k = h[1];
  if (k == 9) {
    e.kind = Event::control;
    e.type = cp_type(h[4]);
    e.value = h[4] & 7;
    if (e.type == ctack || e.type == ctnak) {
      const int8_t before = bufanz;
      e.accepted = releaseupto(e.value, e.type == ctnak);
      e.released = before - bufanz;
    }
    return e;
  }
  if (k < 1 || k > 8) return e;  // a damaged header, or nothing of ours

  // Codes 1 to 8 give 32 to 4096 bytes, so the data always fits a slot.
  const int32_t size = 1 << (k + 4);
  const uint8_t expected = (recv_seqnr + 1) & 7;
  // Read into the queue's next slot; when the queue is full the packet is
  // read and dropped unacknowledged (the peer sends it again).
  Slot& s = rqcount_ < 7 ? rqueue_[(rqfirst_ + rqcount_) & 7] : scratch_;
  if (tracing()) trace("Read packet: Data (" + std::to_string(size) + " bytes)");
  // The data area gets its own, longer timer. If it runs out, the time-out is handled here with a
  // NAK and does not reach the caller.
  ftimerobj.settimeout(datatimeout);
  try {
    while (fcommobj.charcount() < size) idlestep(fnetcall);
  } catch (const ENetcallTimeout&) {
    fnetcall.output(mcError, "%sTimeout - sent NAK", {prefix_});
    fileerror();
    sendnak();
    return e;
  }
  int32_t got = 0;
  // The data is read even when the packet will be rejected, otherwise the next search for DLE
  // would start inside it.
  fcommobj.readblock(s.data.data(), size, got);
  if (got != size) throw ENetcallHangup();

  // Sequence number of the packet; the top two bits tell a long packet (2) from a short one (3).
  const uint8_t xxx = (h[4] >> 3) & 7;
  const uint8_t kind = h[4] >> 6;
  if (xxx != expected) {
    fnetcall.output(mcError, "%sout of sequence: %d", {prefix_, static_cast<int>(xxx)});
    fileerror();
    // Mostly a packet we have already (the sender resends because our
    // acknowledgement did not reach it, or never went): at the end of such
    // a burst say again where we are, so its window does not wait for a
    // time-out.
    if (fcommobj.charcount() < cp_header) sendack(recv_seqnr);
    return e;
  }
  if (kind != 2 && kind != 3) return e;
  const uint16_t sent = static_cast<uint16_t>(h[2] | (h[3] << 8));
  // Same formula as in putdatapacket(). It includes the control byte, so damage to the sequence or
  // acknowledgement number shows up too.
  const uint16_t sum = static_cast<uint16_t>(0xaaaa - (datachecksum(s.data.data(), size) ^ h[4]));
  if (sent != sum) {
    fnetcall.output(mcInfo, "%sChecksum error (header %04x, data %04x) - sent NAK",
                    {prefix_, hex(sent, 4), hex(sum, 4)});
    fileerror();
    sendnak();
    return e;
  }
  // The acknowledgement it carries counts for what we sent.
  {
    // Done only after the checksum matched, because a corrupt number could release packets the
    // peer never got. It also happens when the queue is full and the data itself is dropped.
    const int8_t before = bufanz;
    releaseupto(h[4] & 7, false);
    e.released = before - bufanz;
  }
  if (&s == &scratch_) return e;
  // Only here does the packet become part of the queue. Until rqcount_ grows, its slot is free and
  // the next packet read overwrites it, so the rejections above need no clean-up.
  recv_seqnr = expected;
  s.header = h;
  s.size = size;
  ++rqcount_;
  e.kind = Event::data;
  // Small packets are acknowledged in groups; but when no further packet is
  // on its way (the sender's window is out, or it resent only a part of
  // it), at once: the sender must never wait for a time-out.
  if (recv_bufsize >= 256 || ((recv_seqnr - lastacked_) & 7) >= recv_winsize / 2 ||
      fcommobj.charcount() < cp_header)
    sendack(recv_seqnr);
  return e;
}

void TUUCProtocolG::sendack(uint8_t n)
{
  sendcontrolpacket(ctack, n);
  // nextpacket() measures its groups from this number, modulo 8: with recv_seqnr at 1 and this at
  // 6, three packets are unacknowledged.
  lastacked_ = n;
}

void TUUCProtocolG::sendnak()
{
  // The NAK names the last packet received in order: the sender resends
  // everything after it.
  sendcontrolpacket(ctnak, recv_seqnr);
  // The number in a NAK acknowledges everything up to it, so no separate ACK is due.
  lastacked_ = recv_seqnr;
}

// ------------------------------------------------------- start, end

uint8_t TUUCProtocolG::initexchange(uint8_t type, uint8_t value, const char* name)
{
  // Only time-outs use up the ten tries. Another packet type or a damaged header leads to sending
  // the INIT packet again.
  for (int retries = 10;;) {
    sendcontrolpacket(type, value);
    CP_HEADER h;
    try {
      reccontrolpacket(h);
    } catch (const ENetcallTimeout& e) {
      if (--retries == 0) throw EUUCProtocol(std::string(name) + " failed: " + e.what());
      continue;
    }
    if (h[1] == 9 && cp_type(h[4]) == type) return h[4] & 7;
  }
}

bool TUUCProtocolG::initprotocol()
{
  trace("UUCP-G: InitProtocol");
  const std::string letter(1, fnetcall.uuprotocol);
  bool ok = true;
  try {
    // A reader that searches for DLE, as reccontrolpacket() does, skips these zeros.
    if (!fcommobj.sendstring(std::string(12, '\0'), false)) throw ENetcallHangup();
    fnetcall.output(mcVerbose, "UUCP-%s startup: INITA", {letter});
    initexchange(ctinita, recv_winsize, "INITA");

    fnetcall.output(mcVerbose, "UUCP-%s startup: INITB", {letter});
    // Each side announces what it can receive, so the peer's answer sets the size for sending.
    // Code 1 means 64 bytes, code 7 means 4096.
    send_bufsizelog2 = initexchange(ctinitb, recv_bufsizelog2, "INITB");
    send_bufsize = static_cast<uint16_t>(32 << send_bufsizelog2);
    fnetcall.log(' ', "UUCP-" + letter + " packet sizes: " + std::to_string(send_bufsize) + "/" +
                          std::to_string(recv_bufsize));
    if (fnetcall.forcepktsize && send_bufsize != recv_bufsize) {
      send_bufsize = recv_bufsize;
      send_bufsizelog2 = recv_bufsizelog2;
      showpacketsize(send_bufsize, recv_bufsize, true);
      fnetcall.log(' ', "forced output packet size: " + std::to_string(send_bufsize));
    } else {
      showpacketsize(send_bufsize, recv_bufsize, false);
    }

    fnetcall.output(mcVerbose, "UUCP-%s startup: INITC", {letter});
    send_winsize = initexchange(ctinitc, recv_winsize, "INITC");
    fnetcall.log(' ', "UUCP-" + letter + " window sizes: " + std::to_string(send_winsize) + "/" +
                          std::to_string(recv_winsize));
    // With a window of 0, sendpacket() would wait for an acknowledgement before its first packet,
    // with nothing outstanding that could be acknowledged.
    if (send_winsize == 0) throw EUUCProtocol("illegal window size 0");
    fnetcall.output(mcVerbose, "UUCP-%s startup complete.", {letter});
  } catch (const ENetcall& e) {
    fnetcall.log('%', e.what());
    ok = false;
  }
  // Data numbering starts at 1 on both sides: the first packet sent is 1, and with recv_seqnr at 0
  // the first one expected is 1 too.
  send_seqnr = 1;
  recv_seqnr = 0;
  buffirst = 1;
  bufanz = 0;
  lastacked_ = 0;
  rqfirst_ = rqcount_ = 0;
  nakbar_ = -1;
  return ok;
}

void TUUCProtocolG::exitprotocol()
{
  trace("UUCP-G: ExitProtocol");
  const std::string letter(1, fnetcall.uuprotocol);
  fnetcall.output(mcVerbose, "UUCP-%s shutdown", {letter});
  fnetcall.log('+', "closing UUCP-" + letter + " connection");
  try {
    // The loop normally ends by an exception, either the peer's CLOSE or a header time-out, and
    // both are swallowed below. Further rounds happen only while other packets arrive.
    for (int i = 0; i < 5; ++i) {
      sendcontrolpacket(ctclose, 0);
      CP_HEADER h;
      reccontrolpacket(h);  // the peer's CLOSE raises
    }
  } catch (const std::exception& e) {
    trace(std::string("shutdown: ") + e.what());
  }
}

// ---------------------------------------------------------- sending

uint8_t TUUCProtocolG::putdatapacket(const uint8_t* data, int32_t length, bool full)
{
  if (tracing()) trace("Queuing data packet #" + std::to_string(send_seqnr));
  int32_t size = send_bufsize;
  // Halves the packet while the data still fits, but not below 64 bytes: 100 bytes with a packet
  // size of 1024 go out in 128.
  if (fnetcall.varpacketsize)
    while (size > 64 && size / 2 >= length) size /= 2;
  Slot& s = buffer_[send_seqnr];
  s.size = size;
  uint8_t* area = s.data.data();
  // The checksum covers the whole area, so the padding must be defined. In a command the zeros
  // also serve as its end.
  std::memset(area, 0, static_cast<std::size_t>(size));
  // With full set, a partly filled packet is still marked long and its zero padding counts as
  // data; sendcommand() uses this.
  const bool isshort = length < size && !full;
  int32_t at = 0;
  if (isshort) {
    // A short packet begins with the number of unused bytes, which includes the count itself. 300
    // is stored as ach 02h: the low seven bits, 44, with the top bit set, then 300 / 128 = 2.
    // Below 128 one byte is enough.
    const int32_t shortfall = size - length;
    if (shortfall < 128) {
      area[at++] = static_cast<uint8_t>(shortfall);
    } else {
      area[at++] = static_cast<uint8_t>((shortfall & 127) | 0x80);
      area[at++] = static_cast<uint8_t>(shortfall >> 7);
    }
  }
  if (length > 0) std::memcpy(area + at, data, static_cast<std::size_t>(length));
  // Kind in bits 7-6, own number in bits 5-3, last number received in bits 2-0. A long packet 2
  // that acknowledges 5 gets 95h.
  const uint8_t control = static_cast<uint8_t>((isshort ? 0xc0 : 0x80) | (send_seqnr << 3) | recv_seqnr);
  const uint16_t sum = static_cast<uint16_t>(0xaaaa - (datachecksum(area, size) ^ control));
  int k = 1;
  while ((1 << (k + 4)) < size) ++k;
  s.header = {DLE, static_cast<uint8_t>(k), static_cast<uint8_t>(sum & 0xff), static_cast<uint8_t>(sum >> 8),
              control, 0};
  s.header[5] = headerchecksum(s.header.data());
  lastacked_ = recv_seqnr;  // the packet acknowledges what came in
  const uint8_t n = send_seqnr;
  send_seqnr = (send_seqnr + 1) & 7;
  ++bufanz;
  return n;
}

void TUUCProtocolG::senddatapacket(uint8_t n)
{
  // The stored header goes out unchanged, so a resend repeats the acknowledgement number from when
  // the packet was built.
  const Slot& s = buffer_[n];
  if (tracing())
    trace("Sending data packet #" + std::to_string(n) + " (" + std::to_string(s.size) + " bytes)");
  int32_t written = 0;
  fcommobj.sendblock(s.header.data(), cp_header, written);
  if (written != cp_header) throw ENetcallHangup();
  fcommobj.sendblock(s.data.data(), s.size, written);
  if (written != s.size) throw ENetcallHangup();
}

void TUUCProtocolG::resendall(const std::string& why)
{
  // Oldest first, because the receiver takes packets only in sequence.
  for (int i = 0; i < bufanz; ++i) {
    const uint8_t n = (buffirst + i) & 7;
    fnetcall.output(mcVerbose, "%s - resending packet %d", {why, static_cast<int>(n)});
    senddatapacket(n);
  }
}

bool TUUCProtocolG::waitacknowledge(bool all)
{
  int32_t counted = 0, timeouts = 0;
  // Bytes that keep coming without one acknowledgement do not hold the
  // wait open longer than the time-outs would.
  MonoTime progress = monotonicnow();
  // 20 time-outs of 3 s make 60 s, counted from the last packet released.
  const auto bound = std::chrono::duration<double>(acktimeouts * headertimeout);
  while (all ? bufanz > 0 : bufanz >= send_winsize) {
    if (monotonicnow() - progress > bound) return false;
    trace("Waiting for ACK");
    Event e;
    try {
      e = nextpacket();
    } catch (const ENetcallTimeout& t) {
      if (++timeouts >= acktimeouts) return false;
      fileerror();
      // The window is sent afresh, so a NAK answered before may be acted on again.
      nakbar_ = -1;
      resendall(t.what());
      continue;
    }
    if (e.released > 0) {
      counted = 0;
      timeouts = 0;
      progress = monotonicnow();
    }
    // Data packets need nothing more here: nextpacket() has queued them for receive() and counted
    // the acknowledgement they carry.
    if (e.kind != Event::control || (e.type != ctack && e.type != ctnak)) continue;
    ++counted;
    if (e.type == ctnak && e.accepted && nakbar_ != e.value) {
      // One resend per NAK value: the peer may reject every packet that
      // was already under way behind the bad one.
      fileerror();
      resendall("Got NAK: " + std::to_string(e.value));
      nakbar_ = e.value;
    }
    if (counted > maxacks) return false;
  }
  return true;
}

bool TUUCProtocolG::sendpacket(const uint8_t* data, int32_t length, bool full)
{
  // Waiting comes before building. It keeps at most seven packets outstanding, so the slot for
  // send_seqnr is free, and the new packet carries the latest recv_seqnr.
  if (bufanz >= send_winsize && !waitacknowledge(false)) return false;
  senddatapacket(putdatapacket(data, length, full));
  return true;
}

void TUUCProtocolG::sendcommand(const std::string& command)
{
  trace("Sending Command: " + command);
  // The NUL marks the end for the receiver. With 64-byte packets, a command of 64 characters needs
  // a second packet for the NUL alone.
  const std::string s = command + std::string(1, '\0');
  // Starts with an empty window whose oldest number is the next one to be sent; releaseupto()
  // depends on the two agreeing.
  buffirst = static_cast<int8_t>(send_seqnr);
  bufanz = 0;
  // The position is a size_t: commands of any length go out whole.
  for (std::size_t pos = 0; pos < s.size(); pos += send_bufsize) {
    const int32_t len = static_cast<int32_t>(std::min<std::size_t>(send_bufsize, s.size() - pos));
    if (!sendpacket(reinterpret_cast<const uint8_t*>(s.data() + pos), len, true))
      throw EUUCProtFile("error sending command");
  }
  // Returns only when the peer has acknowledged the whole command; an answer that arrives
  // meanwhile waits in rqueue_.
  if (!waitacknowledge(true)) throw EUUCProtFile("error sending command");
  fnetcall.testbreak();
}

void TUUCProtocolG::sendfile(TUUCPFile& f, int32_t)
{
  buffirst = static_cast<int8_t>(send_seqnr);
  bufanz = 0;
  trace("Sending File");
  uint8_t buf[cp_buffer];
  for (;;) {
    // One read fills at most one packet; a smaller last piece goes out as a short packet.
    const int32_t n = f.read(buf, send_bufsize);
    if (n <= 0) break;
    if (!sendpacket(buf, n, false)) throw EUUCProtFile("error sending file");
    fileadvance(buf, n);
    fnetcall.testbreak();
  }
  // The end of the file: a packet without data.
  if (!sendpacket(nullptr, 0, false) || !waitacknowledge(true)) throw EUUCProtFile("error sending file");
}

// -------------------------------------------------------- receiving

std::string TUUCProtocolG::receive(TUUCPFile* f)
{
  std::string text;
  int32_t retries = recvretries;
  MonoTime progress = monotonicnow();
  for (;;) {
    prefix_ = f ? std::to_string(file_pos) + ": " : std::string();
    // Packets queued during an earlier send are used up before the line is read again.
    if (rqcount_ == 0) {
      if (monotonicnow() - progress > recvprogress) throw ENetcallTimeout();
      if (tracing()) trace("Read packet: Header (n=" + std::to_string(retries) + ")");
      try {
        nextpacket();
      } catch (const ENetcallTimeout&) {
        fnetcall.output(mcError, "%sTimeout - sending NAK", {prefix_});
        fileerror();
        --retries;
        if (retries == 0) throw;
        // After every second time-out, with 8, 6, 4 and 2 tries left, a NAK asks the peer to
        // resend.
        if (retries % 2 == 0) sendnak();
      }
      continue;
    }
    // The slot is given up at once, but its data stays intact because the line is not read again
    // before the bytes are used.
    Slot& s = rqueue_[rqfirst_];
    rqfirst_ = (rqfirst_ + 1) & 7;
    --rqcount_;
    retries = recvretries;
    progress = monotonicnow();
    const int32_t size = s.size;
    int32_t shortfall = 0, counts = 0;
    if ((s.header[4] >> 6) == 3) {
      if (s.data[0] & 0x80) {
        shortfall = (s.data[0] & 0x7f) + s.data[1] * 128;
        counts = 2;
      } else {
        shortfall = s.data[0];
        counts = 1;
      }
      // The count must cover its own bytes and stay within the packet. A 64-byte packet claiming 0
      // unused bytes would make the copy below run one byte past the packet's data.
      if (shortfall < counts || shortfall > size) throw EUUCProtocol("UUCP-g: illegal short packet");
      if (tracing())
        trace("Short Packet: " + std::to_string(size - shortfall + counts) + " bytes of " + std::to_string(size) +
              " bytes used");
    } else if (tracing()) {
      trace("Long Packet: all bytes of " + std::to_string(size) + " bytes used");
    }
    const int32_t d = size - shortfall;
    const uint8_t* data = s.data.data() + counts;
    bool done;
    if (!f) {
      // The command ends at the first NUL, and the rest of that packet is padding. A packet
      // without data ends it too.
      const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, static_cast<std::size_t>(d)));
      text.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(nul ? nul - data : d));
      if (text.size() > maxcommand) throw EUUCProtocol("UUCP-g: command too long");
      done = nul != nullptr || d == 0;
    } else {
      done = d == 0;
      if (!done) {
        f->write(data, d);
        fileadvance(data, d);
      }
    }
    if (done) {
      // Grouped acknowledgements may leave the last packets open, and the sender waits for them
      // before it goes on.
      if (recv_seqnr != lastacked_) sendack(recv_seqnr);
      prefix_.clear();
      return text;
    }
  }
}

std::string TUUCProtocolG::getcommand()
{
  std::string command = receive(nullptr);
  trace("Got Command: " + command);
  return command;
}

void TUUCProtocolG::recfile(TUUCPFile& f)
{
  trace("Receiving File");
  receive(&f);
}

}  // namespace dunrik
