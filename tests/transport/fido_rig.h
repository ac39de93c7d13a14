// Test helpers for the Fido mailer: a scripted line in memory whose input
// arrives at set times of the FakeClock and whose peer routine reacts to
// what the program sends, and a mailer set up as the point 2:5020/999.1
// calling 2:5020/999 with a recording sink and netcall-log hooks.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "binkp_session.h"
#include "transport/fidomailer.h"
#include "platform/clock.h"

namespace dunrik::test {

class ScriptLine : public TCommStream {
 public:
  std::string in;          // what arrived
  std::size_t pos = 0;     // how much of it was read
  std::string out;         // everything the program sent
  bool car = true;
  MonoTime dropat = MonoTime::max();  // the carrier goes at this time
  int purges = 0;
  int32_t bps = 57600;
  // Called after every send with the line (out already holds the bytes).
  std::function<void(ScriptLine&)> peer;

  // Input that arrives after secs (0: at once).
  void queue(std::string_view s, double secs = 0)
  {
    MonoTime at = clock().now() + seconds(secs);
    auto it = pending_.begin();
    while (it != pending_.end() && it->first <= at) ++it;
    pending_.insert(it, {at, std::string(s)});
  }
  // The part of out the peer has not looked at yet; marks it seen.
  std::string takeout()
  {
    std::string r = out.substr(seen_);
    seen_ = out.size();
    return r;
  }

  int32_t charcount() override
  {
    arrive();
    return static_cast<int32_t>(in.size() - pos);
  }
  bool charavail() override { return charcount() > 0; }
  char getchar() override
  {
    arrive();
    if (pos >= in.size()) throw ENetcallTimeout();
    return in[pos++];
  }
  void readblock(void* block, int32_t blocklen, int32_t& reads) override
  {
    reads = std::min<int32_t>(blocklen, charcount());
    std::memcpy(block, in.data() + pos, static_cast<std::size_t>(reads));
    pos += static_cast<std::size_t>(reads);
  }
  bool sendchar(char c) override
  {
    int32_t w;
    sendblock(&c, 1, w);
    return true;
  }
  void sendblock(const void* block, int32_t blocklen, int32_t& written) override
  {
    out.append(static_cast<const char*>(block), static_cast<std::size_t>(blocklen));
    written = blocklen;
    if (peer) peer(*this);
  }
  void purgeinbuffer() override
  {
    arrive();
    pos = in.size();
    ++purges;
  }
  bool carrier() override
  {
    arrive();
    return car;
  }
  void setdtr(bool) override {}
  int32_t getbpsrate() override { return bps; }
  int32_t gethandle() override { return -1; }

 private:
  void arrive()
  {
    MonoTime now = clock().now();
    while (!pending_.empty() && pending_.front().first <= now) {
      in += pending_.front().second;
      pending_.pop_front();
    }
    if (now >= dropat) car = false;
  }
  std::deque<std::pair<MonoTime, std::string>> pending_;
  std::size_t seen_ = 0;
};

// A mailer on a line the test keeps (it is handed back before the mailer
// goes), with no keyboard unless a test sets one.
class TestMailer : public TFidomailer {
 public:
  TestMailer(TCommStream* line, std::unique_ptr<TProgressOutput> sink)
      : TFidomailer(std::unique_ptr<TCommStream>(line), std::move(sink))
  {
    keysource = {[] { return false; }, [] { return '\0'; }};
  }
  ~TestMailer() override
  {
    if (fconnected) disconnect();
    (void)fcommobj.release();
    factive = false;
  }
  void setlinespeed(int32_t bps) { flinespeed = bps; }
};

// A mailer with a recording sink on the given line.
struct FidoRig {
  explicit FidoRig(TCommStream* line) : mailer(line, std::make_unique<RecordingOutput>(rec))
  {
    mailer.sysname = "Point Test";
    mailer.username = "Test User";
    mailer.ownaddr = "2:5020/999.1";
    mailer.akas = "2:5020/999.1@fidonet";
    mailer.destaddr = "2:5020/999";
    mailer.password = "secret";
    mailer.verstr = "0.1";
    mailer.version = 0x0001;
    mailer.prodcode = 0xFE;
    mailer.netlog = recordinglog(rec);
  }
  int count(const std::string& progress) const
  {
    int n = 0;
    for (const auto& p : rec.progress) n += p.find(progress) != std::string::npos;
    return n;
  }
  Recorded rec;
  TestMailer mailer;
};

// CRC-16/XMODEM bit by bit, independent of the program's table.
inline uint16_t crcxmodem(std::string_view s)
{
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

inline int countof(std::string_view hay, std::string_view needle)
{
  int n = 0;
  for (std::size_t p = hay.find(needle); p != std::string_view::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace dunrik::test
