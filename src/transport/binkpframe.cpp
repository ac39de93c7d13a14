/*
 * Turns the byte stream of a line into binkp frames and back, with one reusable body buffer per
 * frame object. For reception, readfromstream() clears the state and repeated sisready() calls
 * then collect the header and the body, keeping partial progress between calls. For sending,
 * sendcommandframe() or setupdataframe() builds the header value and send() writes it out in
 * pieces. Both directions share fdatasize and the buffer, so one object handles one frame at a
 * time.
 */
#include "transport/binkpframe.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncfido";

}  // namespace

// Indexed by the command byte, so the order must match tFrameType.
const char* const stframetype[11] = {"M_NUL", "M_ADR", "M_PWD", "M_FILE", "M_OK",  "M_EOB",
                                     "M_GOT", "M_ERR", "M_BSY", "M_GET",  "M_SKIP"};

std::string frametypename(uint8_t t)
{
  if (t <= 10) return stframetype[t];
  if (t == M_DATA) return "M_DATA";
  return std::to_string(t);
}

// The buffer gets the largest length 15 bits can express, so no received header can announce a
// body that overruns it.
tBinkpFrame::tBinkpFrame(TCommStream& acommobj) : fcommobj_(&acommobj), data_(maxbody) {}

// Needed after each complete frame: until this reset, sisready() keeps reporting the same frame as
// ready.
void tBinkpFrame::readfromstream(bool blocking)
{
  isoutgoing = false;
  dataread = 0;
  emptydata = false;
  fdatasize = 0;
  headerread_ = 0;
  if (!blocking) return;
  // Whenever a step leaves the frame incomplete, one byte is waited for
  // (within the line's bounds) and stored where it belongs.
  while (!sisready()) {
    char c = fcommobj_->getchar();
    if (fdatasize == 0) {
      uint8_t hi = static_cast<uint8_t>(c);
      uint8_t lo = static_cast<uint8_t>(fcommobj_->getchar());
      fdatasize = static_cast<uint16_t>(hi << 8 | lo);
    } else {
      data_[dataread++] = static_cast<uint8_t>(c);
    }
  }
}

bool tBinkpFrame::sisready()
{
  if (isoutgoing) return false;
  if (fdatasize == 0) {
    // The header may come a byte at a time: what came is taken, so that
    // the line is empty again and waiting for the rest is a wait on the
    // line like any other (its time-out and carrier apply).
    while (headerread_ < 2) {
      const int32_t avail = fcommobj_->charcount();
      if (avail <= 0) return false;
      int32_t got = 0;
      const int32_t n = std::min<int32_t>(avail, 2 - headerread_);
      fcommobj_->readblock(header_ + headerread_, n, got);
      headerread_ = static_cast<uint8_t>(headerread_ + std::clamp(got, 0, n));
    }
    // Back to zero so that the header after a skipped empty data frame is collected from its first
    // byte.
    headerread_ = 0;
    const uint8_t* h = header_;
    // For example, bytes 0x80 0x05 give 0x8005: a command frame with a 5-byte body.
    fdatasize = static_cast<uint16_t>(h[0] << 8 | h[1]);
    if (fdatasize == 0) {
      debuglog(badge, "got binkp data frame, size 0", 4);
      emptydata = true;
    }
    // Even if the body is already waiting, it is read by the next call.
    return false;
  }
  const uint16_t size = sdatasize();
  bool complete = dataread >= size;
  while (!complete) {
    int32_t avail = fcommobj_->charcount();
    if (avail <= 0) break;
    // Capped at what this body still lacks, so bytes of the following frame stay on the line.
    int32_t n = std::min({avail, static_cast<int32_t>(size - dataread), piece});
    int32_t got = 0;
    fcommobj_->readblock(data_.data() + dataread, n, got);
    dataread = static_cast<uint16_t>(dataread + std::clamp(got, 0, n));
    complete = dataread >= size;
  }
  if (!complete) return false;
  if (badgelevel(badge) >= 4) {
    uint8_t t = sframetype();
    if (t == M_DATA)
      debuglog(badge, "got binkp data frame, size " + std::to_string(size), 4);
    else if (t == M_PWD)  // a password never reaches the log
      debuglog(badge, "got binkp frame M_PWD", 4);
    else
      debuglog(badge, "got binkp frame " + frametypename(t) + " " + scommandpar(), 4);
  }
  return true;
}

uint8_t tBinkpFrame::sframetype() const
{
  if ((fdatasize & 0x8000) == 0) return M_DATA;
  // Without a body, data_[0] would still hold a byte of an earlier frame.
  if (sdatasize() == 0) return 255;
  return data_[0];
}

std::string tBinkpFrame::scommandpar() const
{
  if ((fdatasize & 0x8000) == 0 || sdatasize() < 1) return {};
  std::string s(reinterpret_cast<const char*>(data_.data()) + 1, sdatasize() - 1u);
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

void tBinkpFrame::sendcommandframe(tFrameType acommand, std::string_view par)
{
  isoutgoing = true;
  // One body byte is reserved for the command, leaving at most 32766 for the argument.
  std::size_t n = std::min<std::size_t>(par.size(), maxbody - 1u);
  data_[0] = acommand;
  std::memcpy(data_.data() + 1, par.data(), n);
  fdatasize = static_cast<uint16_t>(0x8000 + 1 + n);
  send();
}

void tBinkpFrame::setupdataframe(uint16_t adatasize)
{
  isoutgoing = true;
  // The cap keeps bit 15 clear; a larger value would mark the frame as a command.
  fdatasize = std::min(adatasize, maxbody);
}

void tBinkpFrame::send()
{
  if (!isoutgoing) return;
  const uint16_t size = sdatasize();
  // The header goes out with the first piece of the body.
  uint8_t buf[piece];
  buf[0] = static_cast<uint8_t>(fdatasize >> 8);
  buf[1] = static_cast<uint8_t>(fdatasize & 0xFF);
  // The header takes two bytes of the first piece: a 3000-byte body goes out as 1022, 1024 and 954
  // bytes.
  int32_t first = std::min<int32_t>(size, piece - 2);
  std::memcpy(buf + 2, data_.data(), static_cast<std::size_t>(first));
  int32_t written = 0;
  fcommobj_->sendblock(buf, 2 + first, written);
  if (written < 2 + first) throw ENetcallHangup();
  for (int32_t pos = first; pos < size; pos += piece) {
    int32_t n = std::min<int32_t>(size - pos, piece);
    fcommobj_->sendblock(data_.data() + pos, n, written);
    if (written < n) throw ENetcallHangup();
  }
  if (badgelevel(badge) >= 4) {
    uint8_t t = sframetype();
    if (t == M_DATA)
      debuglog(badge, "sent binkp data frame, size " + std::to_string(size), 4);
    else
      debuglog(badge,
               "sent binkp command frame " + frametypename(t) + " " +
                   (t == M_PWD ? std::string() : scommandpar()) + ", size " +
                   std::to_string(size),
               4);
  }
}

}  // namespace dunrik
