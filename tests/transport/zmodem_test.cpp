// The ZModem engine on a scripted line: wire forms and the header reader as
// tables, the receiver fed a prepared sender's stream, the sender answered
// by a small reactive receiver, and the generic mailer. Everything runs on
// a FakeClock, so the protocol's time-outs and pauses cost nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "fido_rig.h"
#include "base/crc.h"
#include "transport/genericmailer.h"
#include "transport/zmodem.h"
#include "platform/find.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// A line in memory: what the program sends is kept in out and shown to the
// peer routine, which may queue an answer.
class MemLine : public TCommStream {
 public:
  std::string in;
  std::size_t pos = 0;
  std::string out;
  bool car = true;
  int purges = 0;
  std::function<void(MemLine&)> peer;

  void queue(std::string_view s) { in.append(s); }
  int32_t charcount() override { return static_cast<int32_t>(in.size() - pos); }
  bool charavail() override { return pos < in.size(); }
  void readblock(void* block, int32_t blocklen, int32_t& reads) override
  {
    reads = std::min<int32_t>(blocklen, charcount());
    std::memcpy(block, in.data() + pos, static_cast<std::size_t>(reads));
    pos += static_cast<std::size_t>(reads);
  }
  void sendblock(const void* block, int32_t blocklen, int32_t& written) override
  {
    out.append(static_cast<const char*>(block), static_cast<std::size_t>(blocklen));
    written = blocklen;
    if (peer) peer(*this);
  }
  void purgeinbuffer() override
  {
    pos = in.size();
    ++purges;
  }
  bool carrier() override { return car; }
};

// What the program sent, decoded independently of the engine: headers and
// the data subpackets that follow ZFILE, ZDATA, ZSINIT and ZCOMMAND.
struct Frame {
  char kind;  // 'H' header, 'D' data subpacket, 'X' a raw byte outside frames
  int type = 0;
  hdrtype hdr{};
  char form = 0;  // 'A', 'B', 'C'
  std::string data;
  uint8_t end = 0;
};

int unhex(char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; }

std::vector<Frame> decode(std::string_view s)
{
  std::vector<Frame> frames;
  std::size_t i = 0;
  bool crc32 = false;
  auto getesc = [&](int& v) -> bool {  // false: ran out
    if (i >= s.size()) return false;
    auto c = static_cast<uint8_t>(s[i++]);
    if (c != ZDLE) {
      v = c;
      return true;
    }
    if (i >= s.size()) return false;
    c = static_cast<uint8_t>(s[i++]);
    if (c >= ZCRCE && c <= ZCRCW) v = 0x100 | c;
    else if (c == ZRUB0) v = 0x7F;
    else if (c == ZRUB1) v = 0xFF;
    else v = c ^ 0x40;
    return true;
  };
  while (i < s.size()) {
    if (s.compare(i, 4, "**\x18" "B") == 0 && i + 18 <= s.size()) {
      Frame f;
      f.kind = 'H';
      f.form = 'B';
      f.type = unhex(s[i + 4]) * 16 + unhex(s[i + 5]);
      for (int k = 0; k < 4; ++k)
        f.hdr[k] = static_cast<uint8_t>(unhex(s[i + 6 + 2 * k]) * 16 + unhex(s[i + 7 + 2 * k]));
      i += 18;
      while (i < s.size() && (s[i] == '\r' || s[i] == '\n' || s[i] == XON)) ++i;
      frames.push_back(f);
      continue;
    }
    if (s[i] == '*' && i + 2 < s.size() && s[i + 1] == '\x18' && (s[i + 2] == 'A' || s[i + 2] == 'C')) {
      std::size_t start = i;
      Frame f;
      f.kind = 'H';
      f.form = s[i + 2];
      crc32 = f.form == 'C';
      i += 3;
      int v = 0;
      bool ok = true;
      for (int k = 0; k < 5 + (crc32 ? 4 : 2) && ok; ++k) {
        ok = getesc(v);
        if (k == 0) f.type = v;
        else if (k < 5) f.hdr[k - 1] = static_cast<uint8_t>(v);
      }
      if (!ok) {
        i = start;
        break;
      }
      frames.push_back(f);
      if (f.type == ZFILE || f.type == ZDATA || f.type == ZSINIT || f.type == ZCOMMAND) {
        for (;;) {
          Frame d;
          d.kind = 'D';
          bool done = false;
          while ((ok = getesc(v)) && v < 0x100) d.data.push_back(static_cast<char>(v));
          if (!ok) break;
          d.end = static_cast<uint8_t>(v & 0xFF);
          for (int k = 0; k < (crc32 ? 4 : 2) && ok; ++k) ok = getesc(v);
          if (!ok) break;
          frames.push_back(d);
          done = d.end == ZCRCE || d.end == ZCRCW;
          if (done) break;
        }
        if (!ok) break;
      }
      continue;
    }
    Frame x;
    x.kind = 'X';
    x.type = static_cast<uint8_t>(s[i++]);
    frames.push_back(x);
  }
  return frames;
}

std::string hexh(int type, int32_t pos = 0)
{
  std::string s;
  zhexheader(s, type, poshdr(pos));
  return s;
}

// A prepared sender's frames.
struct Script {
  std::string s;
  ZEscaper esc;
  bool crc32 = true;
  Script& bin(int type, hdrtype h)
  {
    zbinheader(s, esc, type, h, crc32);
    return *this;
  }
  Script& bin(int type, int32_t pos = 0) { return bin(type, poshdr(pos)); }
  Script& sub(std::string_view data, uint8_t end)
  {
    zsubpacket(s, esc, reinterpret_cast<const uint8_t*>(data.data()), data.size(), end, crc32);
    return *this;
  }
  Script& file(std::string_view info, uint8_t zf0 = 0)
  {
    bin(ZFILE, hdrtype{0, 0, 0, zf0});
    return sub(info, ZCRCW);
  }
  Script& raw(std::string_view r)
  {
    s.append(r);
    return *this;
  }
};

std::string info(std::string_view name, std::size_t size, std::string_view time)
{
  std::string s(name);
  s.push_back('\0');
  s += std::to_string(size) + " " + std::string(time);
  return s;
}

int count(const std::vector<Frame>& frames, int type)
{
  int n = 0;
  for (auto& f : frames) n += f.kind == 'H' && f.type == type;
  return n;
}

class ZModemTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    const char* tz = std::getenv("TZ");
    oldtz = tz ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    dir = fs::temp_directory_path() / ("zmtest" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override
  {
    fs::remove_all(dir);
    if (oldtz) ::setenv("TZ", oldtz->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  std::string readfile(const fs::path& p)
  {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void writefile(const fs::path& p, const std::string& d)
  {
    std::ofstream(p, std::ios::binary) << d;
  }

  FakeClock fake;
  ClockGuard guard{fake};
  std::optional<std::string> oldtz;
  fs::path dir;
  MemLine line;
};

// --- Wire forms and the header reader.

TEST_F(ZModemTest, HexHeaders)
{
  std::string s;
  zhexheader(s, ZRPOS, poshdr(0x04030201));
  uint8_t body[5] = {ZRPOS, 1, 2, 3, 4};
  char crc[5];
  std::snprintf(crc, sizeof crc, "%04x", crc16block(body, 5));
  EXPECT_EQ(s, std::string("**\x18" "B0901020304") + crc + "\r\n\x11");
  for (int type : {ZFIN, ZACK}) {
    std::string t;
    zhexheader(t, type, poshdr(0));
    EXPECT_EQ(t.back(), '\n') << type;
  }
  for (int type : {ZRINIT, ZRQINIT, ZRPOS, ZSKIP, ZNAK, ZCOMPL}) {
    std::string t;
    zhexheader(t, type, poshdr(0));
    EXPECT_EQ(t.back(), '\x11') << type;
  }

  // Read back: position from the four bytes, least significant first.
  TZModemObj zm(&line, nullptr);
  line.queue(s);
  hdrtype h{};
  EXPECT_EQ(zm.z_getheader(h), ZRPOS);
  EXPECT_EQ(zm.rxpos, 0x04030201);
  EXPECT_EQ(zm.rxframeind, 'B');

  // Upper-case hex digits are refused.
  std::string upper = s;
  for (std::size_t i = 4; i < 18; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  ASSERT_NE(upper, s);
  line.queue(upper);
  EXPECT_EQ(zm.z_getheader(h), ZERROR);
}

TEST_F(ZModemTest, EscapingTable)
{
  struct Case {
    uint8_t prev, b;
    bool escaped;
  } cases[] = {
      {0, 0x10, true},  {0, 0x11, true},  {0, 0x13, true},  {0, 0x18, true},
      {0, 0x90, true},  {0, 0x91, true},  {0, 0x93, true},  {0, 0x98, true},
      {0, 0x0D, false}, {'@', 0x0D, true}, {0xC0, 0x0D, true}, {'@', 0x8D, true},
      {'A', 0x0D, false}, {0, 0x7F, false}, {0, 0xFF, false}, {0, 0x12, false},
      {0, 'A', false},
  };
  for (auto& c : cases) {
    ZEscaper esc;
    esc.lastsent = c.prev;
    std::string out;
    esc.put(out, c.b);
    if (c.escaped)
      EXPECT_EQ(out, std::string({'\x18', static_cast<char>(c.b ^ 0x40)})) << int(c.b);
    else
      EXPECT_EQ(out, std::string(1, static_cast<char>(c.b))) << int(c.b);
  }
}

TEST_F(ZModemTest, BinaryHeadersAndSubpacketsBothCrcs)
{
  for (bool crc32 : {false, true}) {
    MemLine l;
    TZModemObj zm(&l, nullptr);
    std::string payload;
    for (int i = 0; i < 256; ++i) payload.push_back(static_cast<char>(i));
    payload += "@\r@\r";
    Script sc;
    sc.crc32 = crc32;
    sc.bin(ZDATA, 0x01020304).sub(payload, ZCRCG).sub("", ZCRCE);
    l.queue(sc.s);
    hdrtype h{};
    EXPECT_EQ(zm.z_getheader(h), ZDATA);
    EXPECT_EQ(zm.rxframeind, crc32 ? 'C' : 'A');
    EXPECT_EQ(zm.rxpos, 0x01020304);
    std::vector<uint8_t> buf(zbufsize);
    EXPECT_EQ(zm.rz_receivedata(buf.data(), zbufsize), GOTCRCG);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), zm.rxcount), payload);
    EXPECT_EQ(zm.transfercheck, crc32 ? "CRC-32" : "CRC-16");
    EXPECT_EQ(zm.rz_receivedata(buf.data(), zbufsize), GOTCRCE);
    EXPECT_EQ(zm.rxcount, 0);

    // One damaged byte: the CRC (the CRC-32 residue) catches it.
    std::string bad = sc.s;
    std::size_t at = bad.find('\x7f');
    ASSERT_NE(at, std::string::npos);
    bad[at] = '\x7e';
    MemLine l2;
    TZModemObj zm2(&l2, nullptr);
    l2.queue(bad);
    EXPECT_EQ(zm2.z_getheader(h), ZDATA);
    EXPECT_EQ(zm2.rz_receivedata(buf.data(), zbufsize), ZERROR);
    EXPECT_EQ(zm2.transfererror, 1);
  }
}

TEST_F(ZModemTest, CancelCounts)
{
  std::vector<uint8_t> buf(zbufsize);
  {
    // ZDLE and four CAN inside a subpacket.
    TZModemObj zm(&line, nullptr);
    line.queue("ab\x18\x18\x18\x18\x18");
    EXPECT_EQ(zm.rz_receivedata(buf.data(), zbufsize), ZCAN);
    EXPECT_EQ(zm.transfermessage, "Got CANned");
  }
  for (int cans : {5, 6, 8}) {
    MemLine l;
    TZModemObj zm(&l, nullptr);
    l.queue(std::string(static_cast<std::size_t>(cans), '\x18'));
    hdrtype h{};
    EXPECT_EQ(zm.z_getheader(h), cans >= 6 ? int(ZCAN) : int(ZTIMEOUT)) << cans;
  }
}

TEST_F(ZModemTest, GarbageLimit)
{
  for (int garbage : {28800, 28801}) {
    MemLine l;
    TZModemObj zm(&l, nullptr);
    l.queue(std::string(static_cast<std::size_t>(garbage), 'x') + hexh(ZRINIT));
    hdrtype h{};
    int16_t r = zm.z_getheader(h);
    if (garbage == 28800) {
      EXPECT_EQ(r, ZRINIT);
    } else {
      EXPECT_EQ(r, ZERROR);
      EXPECT_EQ(zm.transfermessage, "Header is FUBAR");
    }
  }
}

TEST_F(ZModemTest, UnixDates)
{
  uint32_t y1980 = dospacktime(localtimet(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(z_tounixdate(y1980), "02263523000");
  struct {
    int y, mo, d, h, mi, s;
  } times[] = {{1980, 1, 1, 0, 0, 0}, {2000, 2, 29, 23, 59, 58}, {2024, 12, 31, 12, 30, 10},
               {2099, 12, 31, 23, 59, 58}};
  for (auto& t : times) {
    uint32_t packed = dospacktime(localtimet(t.y, t.mo, t.d, t.h, t.mi, t.s));
    EXPECT_EQ(z_fromunixdate(z_tounixdate(packed)), packed) << t.y;
  }
  // 315,532,800 s octal, with trailing text as a real header has it.
  EXPECT_EQ(z_fromunixdate("2263523000 100644 0"), y1980);
}

TEST_F(ZModemTest, SafeNames)
{
  struct {
    const char* offered;
    const char* stored;
  } cases[] = {
      {"file.zip", "FILE.ZIP"},
      {"C:\\DIR\\SUB/file.zip", "FILE.ZIP"},
      {"../../etc/passwd", "PASSWD"},
      {"..", "NONAME"},
      {".", "NONAME"},
      {"", "NONAME"},
      {"dir/", "NONAME"},
      {"a;touch pwned;b", "A_TOUCH_PWNED_B"},
      {".hidden", "_HIDDEN"},
      {"-rf", "_RF"},
      {"..x", "__X"},
      {"$(reboot)`x`", "__REBOOT__X_"},
      {"\xe4rger.txt", "_RGER.TXT"},
  };
  for (auto& c : cases) EXPECT_EQ(zsafename(c.offered), c.stored) << c.offered;
  EXPECT_EQ(zsafename(std::string(300, 'a')).size(), 255u);
}

// --- Progress lines.

struct RecordingSink : TProgressOutput {
  std::vector<std::pair<TMsgClass, std::string>> lines;
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    lines.emplace_back(cls, formatline(format, args));
  }
  bool has(TMsgClass cls, const std::string& text) const
  {
    return std::find(lines.begin(), lines.end(), std::make_pair(cls, text)) != lines.end();
  }
};

TEST_F(ZModemTest, ProgressLines)
{
  // A name with a format directive is shown as it stands.
  Script sc;
  sc.file(info("100%s.txt", 4, "0"));
  sc.bin(ZDATA, 0).sub("da", ZCRCG).raw(std::string(1, '\x01'));  // then silence
  line.queue(sc.s);
  line.peer = [](MemLine& l) {
    if (l.pos == l.in.size() && count(decode(l.out), ZRPOS) == 2) {
      Script rest;
      rest.bin(ZDATA, 2).sub("ta", ZCRCE).bin(ZEOF, 4).raw(hexh(ZFIN)).raw("OO");
      l.queue(rest.s);
    }
  };
  RecordingSink sink;
  TZModemObj zm(&line, &sink);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive(dir.string(), got)) << zm.transfermessage;
  EXPECT_EQ(readfile(dir / "100_S.TXT"), "data");
  EXPECT_TRUE(sink.has(mcInfo, "100_S.TXT"));
  EXPECT_TRUE(sink.has(mcVerbose, ""));
  EXPECT_TRUE(sink.has(mcVerbose, "2b 1 sec"));
  EXPECT_TRUE(sink.has(mcError, "2 : Timeout"));
  bool cps = false;
  for (auto& [cls, text] : sink.lines) cps |= cls == mcInfo && text.find("b ") != std::string::npos &&
                                             text.size() > 4 && text.substr(text.size() - 4) == " cps";
  EXPECT_TRUE(cps);
}

// --- Receiver.

TEST_F(ZModemTest, ReceiverEmptySession)
{
  line.queue(hexh(ZFIN));
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  EXPECT_TRUE(zm.receive(dir.string(), got));
  EXPECT_TRUE(got.empty());
  auto f = decode(line.out);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0].type, ZRINIT);
  EXPECT_EQ(f[0].hdr[ZF0], CANFDX | CANOVIO | CANBRK | CANFC32);
}

TEST_F(ZModemTest, ReceiverTakesFilesAndStampsTime)
{
  std::string a = "hello, world";
  std::string b(20000, 'z');
  Script sc;
  sc.file(info("C:\\DIR\\SUB/file.zip", a.size(), "02263523000"))
      .bin(ZDATA, 0).sub(a, ZCRCE).bin(ZEOF, static_cast<int32_t>(a.size()));
  sc.file(info("big", b.size(), "0"))
      .bin(ZDATA, 0).sub(b.substr(0, 8192), ZCRCG).sub(b.substr(8192, 8192), ZCRCQ)
      .sub(b.substr(16384), ZCRCE).bin(ZEOF, static_cast<int32_t>(b.size()));
  sc.raw(hexh(ZFIN)).raw("OO");
  line.queue(sc.s);
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive(dir.string(), got)) << zm.transfermessage;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (dir / "FILE.ZIP").string());
  EXPECT_EQ(readfile(dir / "FILE.ZIP"), a);
  EXPECT_EQ(readfile(dir / "BIG"), b);
  struct stat st{};
  ::stat((dir / "FILE.ZIP").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 315532800);
  // ZCRCQ is acknowledged; the session closes with ZFIN.
  auto f = decode(line.out);
  EXPECT_EQ(count(f, ZACK), 1);
  EXPECT_EQ(count(f, ZFIN), 1);
}

TEST_F(ZModemTest, ReceiverSkipsCompleteFileAndReplacesOnPlainOffer)
{
  std::string data = "complete";
  writefile(dir / "DONE.TXT", data);
  std::time_t t = 315532800 + 86400;
  timespec ts[2] = {{t, 0}, {t, 0}};
  ::utimensat(AT_FDCWD, (dir / "DONE.TXT").c_str(), ts, 0);
  std::string when = z_tounixdate(dospacktime(t));

  // Offered for resume, same time and size: skipped, but listed.
  Script sc;
  sc.file(info("done.txt", data.size(), when), ZCRESUM);
  sc.raw(hexh(ZRQINIT)).raw(hexh(ZFIN)).raw("OO");
  line.queue(sc.s);
  {
    TZModemObj zm(&line, nullptr);
    std::vector<std::string> got;
    ASSERT_TRUE(zm.receive(dir.string(), got)) << zm.transfermessage;
    EXPECT_EQ(got, std::vector<std::string>{(dir / "DONE.TXT").string()});
    auto f = decode(line.out);
    std::vector<int> announced;
    for (auto& fr : f)
      if (fr.kind == 'H' && (fr.type == ZRINIT || fr.type == ZSKIP)) announced.push_back(fr.type);
    EXPECT_EQ(announced.front(), ZRINIT);
    ASSERT_GE(announced.size(), 3u);
    EXPECT_EQ(announced[1], ZSKIP);
    EXPECT_EQ(announced[2], ZRINIT);
    EXPECT_EQ(count(f, ZRPOS), 0);
  }
  // The same offer without ZCRESUM: received again from 0.
  MemLine l2;
  std::string fresh = "replaced";
  Script s2;
  s2.file(info("done.txt", fresh.size(), when), 0)
      .bin(ZDATA, 0).sub(fresh, ZCRCE).bin(ZEOF, static_cast<int32_t>(fresh.size()));
  s2.raw(hexh(ZFIN)).raw("OO");
  l2.queue(s2.s);
  TZModemObj zm(&l2, nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive(dir.string(), got));
  EXPECT_EQ(readfile(dir / "DONE.TXT"), fresh);
  EXPECT_EQ(zm.fileaddition, 2);
}

// The sender repeats an offer we skipped (a stale answer made it send the
// offer again) while our ZSKIP is on its way: the repeat passes without a
// second ZSKIP, which the sender would take for its next file.
TEST_F(ZModemTest, ReceiverLetsARepeatedSkippedOfferPass)
{
  const std::string empty = info("empty.dat", 0, "0");
  Script sc;
  sc.file(empty).file(empty).file(info("one.dat", 1, "0"));
  sc.bin(ZDATA, 0).sub("x", ZCRCE).bin(ZEOF, 1);
  sc.raw(hexh(ZFIN)).raw("OO");
  line.queue(sc.s);
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive(dir.string(), got)) << zm.transfermessage;
  EXPECT_EQ(got, (std::vector<std::string>{(dir / "EMPTY.DAT").string(), (dir / "ONE.DAT").string()}));
  EXPECT_EQ(readfile(dir / "ONE.DAT"), "x");
  EXPECT_EQ(count(decode(line.out), ZSKIP), 1);
}

TEST_F(ZModemTest, ReceiverBadPositionAndLongPacket)
{
  // ZSINIT gives the attention string; a ZDATA at the wrong place, once
  // data was flowing, costs an error and brings ZRPOS again after it.
  Script sc;
  sc.bin(ZSINIT).sub(std::string("ATT\0", 4), ZCRCW);
  sc.file(info("x", 3, "0")).bin(ZDATA, 0).sub("a", ZCRCE).bin(ZDATA, 7).sub("bad", ZCRCE);
  line.queue(sc.s);
  int rpos = 0;
  line.peer = [&](MemLine& l) {
    int n = count(decode(l.out), ZRPOS);
    if (n == 2 && rpos < 2) {
      Script ok;
      ok.bin(ZDATA, 1).sub("bc", ZCRCE).bin(ZEOF, 3).raw(hexh(ZFIN)).raw("OO");
      l.queue(ok.s);
    }
    rpos = n;
  };
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive(dir.string(), got)) << zm.transfermessage;
  EXPECT_EQ(readfile(dir / "X"), "abc");
  EXPECT_EQ(zm.transfererror, 1);
  std::size_t att = line.out.find("ATT");
  ASSERT_NE(att, std::string::npos);
  EXPECT_LT(line.out.find(hexh(ZRPOS, 0)), att);
  EXPECT_NE(line.out.find(hexh(ZRPOS, 1), att), std::string::npos);

  // 8,193 data bytes in one subpacket.
  MemLine l2;
  Script s2;
  s2.file(info("long", 9000, "0")).bin(ZDATA, 0).sub(std::string(8193, 'q'), ZCRCE);
  l2.queue(s2.s);
  TZModemObj zm2(&l2, nullptr);
  std::vector<uint8_t> buf(zbufsize + 1);
  hdrtype h{};
  // Straight to the subpacket: past the ZFILE and the ZDATA header.
  ASSERT_EQ(zm2.z_getheader(h), ZFILE);
  ASSERT_EQ(zm2.rz_receivedata(buf.data(), zbufsize), GOTCRCW);
  ASSERT_EQ(zm2.z_getheader(h), ZDATA);
  EXPECT_EQ(zm2.rz_receivedata(buf.data(), zbufsize), ZERROR);
  EXPECT_EQ(zm2.transfermessage, "Long packet");
}

TEST_F(ZModemTest, ReceiverNeverRunsCommands)
{
  Script sc;
  sc.bin(ZCOMMAND).sub(std::string("touch pwned\0", 12), ZCRCW).raw(hexh(ZFIN)).raw("OO");
  line.queue(sc.s);
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  EXPECT_TRUE(zm.receive(dir.string(), got));
  EXPECT_EQ(count(decode(line.out), ZCOMPL), 1);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// After a ZRPOS, the frames the sender had under way at other positions
// are passed over: one damaged subpacket costs one ZRPOS, not one (and an
// error) for every frame still on the line.
TEST_F(ZModemTest, ReceiverSkipsFramesSentBeforeItsZrposArrived)
{
  Script sc;
  sc.file(info("burst", 6, "0")).bin(ZDATA, 0).sub("abc", ZCRCG);
  std::string bad;
  ZEscaper e;
  zsubpacket(bad, e, reinterpret_cast<const uint8_t*>("def"), 3, ZCRCG, true);
  bad[1] ^= 0x01;  // damaged on the line
  sc.raw(bad);
  // what the sender had sent before it saw the ZRPOS
  for (int32_t pos : {6, 9, 12}) sc.bin(ZDATA, pos).sub("xyz", ZCRCE);
  sc.bin(ZEOF, 15);
  sc.bin(ZDATA, 3).sub("def", ZCRCE).bin(ZEOF, 6).raw(hexh(ZFIN)).raw("OO");
  line.queue(sc.s);
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  ASSERT_TRUE(zm.receive(dir.string(), got)) << zm.transfermessage;
  EXPECT_EQ(readfile(dir / "BURST"), "abcdef");
  auto frames = decode(line.out);
  EXPECT_EQ(count(frames, ZRPOS), 2);  // from 0, then once from 3
  EXPECT_NE(line.out.find(hexh(ZRPOS, 3)), std::string::npos);
}

// A sender that stops talking is given up after the line's time-out, not
// after every retry of the protocol's own ten-second waits.
TEST_F(ZModemTest, SilentPeerIsGivenUpAfterTheLineTimeOut)
{
  Script sc;
  sc.file(info("mute", 100, "0"));
  line.queue(sc.s);
  line.setiotimeout(25);
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  const MonoTime t0 = clock().now();
  EXPECT_FALSE(zm.receive(dir.string(), got));
  EXPECT_LT(clock().now() - t0, std::chrono::seconds(40));
  EXPECT_LE(count(decode(line.out), ZRPOS), 4);

  // The sender's wait for the answer to its ZEOF likewise.
  writefile(dir / "out.dat", "data");
  MemLine l2;
  l2.setiotimeout(25);
  int inits = 0, offers = 0;
  l2.peer = [&](MemLine& ml) {
    // A receiver that takes the file, then goes silent.
    auto f = decode(ml.out);
    if (count(f, ZRQINIT) > inits) {
      ++inits;
      ml.queue(hexh(ZRINIT, 0));
    }
    if (count(f, ZFILE) > offers) {
      ++offers;
      ml.queue(hexh(ZRPOS, 0));
    }
  };
  TZModemObj zs(&l2, nullptr);
  const MonoTime t1 = clock().now();
  EXPECT_FALSE(zs.send((dir / "out.dat").string(), true));
  EXPECT_LT(clock().now() - t1, std::chrono::seconds(40));
}

TEST_F(ZModemTest, ReceiverErrorBudget)
{
  for (int silent : {10, 11}) {
    MemLine l;
    // Ten unanswered ZRPOS take longer than the line's default time-out.
    l.setiotimeout(1000);
    Script sc;
    sc.file(info("slow", 2, "0"));
    l.queue(sc.s);
    l.peer = [&](MemLine& ml) {
      // Answers only after the given number of unanswered ZRPOS.
      auto f = decode(ml.out);
      if (count(f, ZRPOS) == silent + 1 && ml.pos == ml.in.size() && !f.empty() &&
          f.back().type == ZRPOS) {
        Script ok;
        ok.bin(ZDATA, 0).sub("ok", ZCRCE).bin(ZEOF, 2).raw(hexh(ZFIN)).raw("OO");
        ml.queue(ok.s);
      }
    };
    TZModemObj zm(&l, nullptr);
    std::vector<std::string> got;
    bool ok = zm.receive(dir.string(), got);
    EXPECT_EQ(ok, silent == 10) << silent;
    if (!ok) {
      EXPECT_EQ(count(decode(l.out), ZRPOS), 11);
    }
    fs::remove(dir / "SLOW");
  }
}

TEST_F(ZModemTest, ReceiverLostCarrierKeepsPartialFileStamped)
{
  Script sc;
  sc.file(info("part", 100, "02263523000")).bin(ZDATA, 0).sub(std::string(40, 'p'), ZCRCG);
  line.queue(sc.s);
  line.peer = [](MemLine& l) {
    if (l.pos == l.in.size() && l.out.find(hexh(ZRPOS, 0)) != std::string::npos) l.car = false;
  };
  TZModemObj zm(&line, nullptr);
  std::vector<std::string> got;
  EXPECT_FALSE(zm.receive(dir.string(), got));
  EXPECT_EQ(readfile(dir / "PART"), std::string(40, 'p'));
  struct stat st{};
  ::stat((dir / "PART").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 315532800);
}

// --- Sender, against a small reactive receiver.

struct Receiver {
  uint16_t buflen = 0;
  bool crc32 = true;
  bool skip = false;
  int rposat = -1;  // answer the data subpacket with this index by ZRPOS
  int dropat = -1;     // the line goes down at the data subpacket with this index
  bool endearly = false;  // answer the first ZCRCW by ZRINIT, as if the file were done
  std::vector<int> offers;  // ZF0 of every ZFILE offer
  std::size_t handled = 0;
  int datasubs = 0;
  int32_t received = 0;
  bool waiting = false;  // after a ZRPOS, until the ZDATA that follows it
  std::string data;

  void operator()(MemLine& l)
  {
    auto f = decode(l.out);
    for (; handled < f.size(); ++handled) {
      const Frame& fr = f[handled];
      hdrtype init{static_cast<uint8_t>(buflen), static_cast<uint8_t>(buflen >> 8), 0,
                   static_cast<uint8_t>(CANFDX | CANOVIO | (crc32 ? CANFC32 : 0))};
      if (fr.kind == 'H' && fr.type == ZFILE) offers.push_back(fr.hdr[ZF0]);
      if (fr.kind == 'H' && fr.type == ZRQINIT) {
        zhexheader(l.in, ZRINIT, init);
      } else if (fr.kind == 'D' && handled > 0 && f[handled - 1].type == ZFILE &&
                 f[handled - 1].kind == 'H') {
        l.queue(skip ? hexh(ZSKIP) : hexh(ZRPOS, received));
      } else if (fr.kind == 'H' && fr.type == ZDATA) {
        if (hdrpos(fr.hdr) == received) waiting = false;
      } else if (fr.kind == 'D') {
        if (waiting) continue;
        if (datasubs == dropat) l.car = false;
        if (!l.car) continue;
        if (datasubs++ == rposat) {
          l.queue(hexh(ZRPOS, received));
          waiting = true;
          continue;
        }
        data += fr.data;
        received += static_cast<int32_t>(fr.data.size());
        if (fr.end == ZCRCW && endearly) zhexheader(l.in, ZRINIT, init);
        else if (fr.end == ZCRCW) l.queue(hexh(ZACK, received));
      } else if (fr.kind == 'H' && fr.type == ZEOF && hdrpos(fr.hdr) == received) {
        zhexheader(l.in, ZRINIT, init);
        received = 0;  // the next file starts from its beginning
      } else if (fr.kind == 'H' && fr.type == ZFIN) {
        l.queue(hexh(ZFIN));
      }
    }
  }
};

std::vector<std::size_t> sublengths(const std::vector<Frame>& f, std::vector<uint8_t>* ends = nullptr)
{
  std::vector<std::size_t> r;
  bool infile = false;
  for (auto& fr : f) {
    if (fr.kind == 'H') infile = fr.type == ZDATA || (infile && fr.type != ZFILE);
    if (fr.kind == 'H' && fr.type == ZFILE) infile = false;
    if (fr.kind == 'D' && infile) {
      r.push_back(fr.data.size());
      if (ends) ends->push_back(fr.end);
    }
  }
  return r;
}

TEST_F(ZModemTest, SenderBlocksAndFrameEnds)
{
  struct Case {
    std::size_t size;
    uint16_t buflen;
    std::vector<std::size_t> lengths;
    std::vector<uint8_t> ends;
    int zdata;
  } cases[] = {
      {0, 0, {0}, {ZCRCE}, 1},
      {1024, 0, {512, 512, 0}, {ZCRCG, ZCRCG, ZCRCE}, 1},
      {700, 0, {512, 188}, {ZCRCG, ZCRCE}, 1},
      {768, 256, {256, 256, 256, 0}, {ZCRCW, ZCRCW, ZCRCW, ZCRCE}, 4},
      {2048, 1024, {512, 512, 512, 512, 0}, {ZCRCG, ZCRCW, ZCRCG, ZCRCW, ZCRCE}, 3},
  };
  for (auto& c : cases) {
    MemLine l;
    Receiver r;
    r.buflen = c.buflen;
    l.peer = std::ref(r);
    std::string data;
    for (std::size_t i = 0; i < c.size; ++i) data.push_back(static_cast<char>(i * 7));
    writefile(dir / "CALLER.ZIP", data);
    TZModemObj zm(&l, nullptr);
    ASSERT_TRUE(zm.send((dir / "CALLER.ZIP").string(), true)) << c.size << " " << zm.transfermessage;
    EXPECT_EQ(r.data, data);
    auto f = decode(l.out);
    std::vector<uint8_t> ends;
    EXPECT_EQ(sublengths(f, &ends), c.lengths) << c.size << "/" << c.buflen;
    EXPECT_EQ(ends, c.ends) << c.size << "/" << c.buflen;
    EXPECT_EQ(count(f, ZDATA), c.zdata) << c.size << "/" << c.buflen;
    EXPECT_EQ(l.out.substr(0, 3), "rz\r");
    EXPECT_NE(l.out.find(std::string("caller.zip\0", 11) + std::to_string(c.size) + " 0"), std::string::npos);
    EXPECT_EQ(l.out.substr(l.out.size() - 2), "OO");
    EXPECT_EQ(zm.transfercheck, "CRC-32");
    auto zfile = std::find_if(f.begin(), f.end(), [](auto& fr) { return fr.kind == 'H' && fr.type == ZFILE; });
    ASSERT_NE(zfile, f.end());
    EXPECT_EQ(zfile->form, 'C');  // CRC-32, as the receiver allowed
  }
}

TEST_F(ZModemTest, SenderShrinksBlockOnErrorAndGrowsBack)
{
  Receiver r;
  r.rposat = 0;
  line.peer = std::ref(r);
  std::string data(512 * 3 + 128 * 4 + 256 * 4 + 100, 'd');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  writefile(dir / "grow.bin", data);
  TZModemObj zm(&line, nullptr);
  ASSERT_TRUE(zm.send((dir / "grow.bin").string(), true)) << zm.transfermessage;
  EXPECT_EQ(r.data, data);
  auto lengths = sublengths(decode(line.out));
  // The first block went unheard; after the ZRPOS ("Trouble": an empty
  // ZCRCE ends the frame) blocks are 128 until four went well, 256 for
  // four more, then 512 again.
  auto at = std::find(lengths.begin(), lengths.end(), 128u);
  ASSERT_NE(at, lengths.end());
  std::vector<std::size_t> after(at, lengths.end());
  std::vector<std::size_t> want = {128, 128, 128, 128, 256, 256, 256, 256, 512, 512, 512};
  ASSERT_GE(after.size(), want.size());
  EXPECT_EQ(std::vector<std::size_t>(after.begin(), after.begin() + 11), want);
  EXPECT_EQ(zm.transfererror, 1);
}

TEST_F(ZModemTest, SenderSkippedFileAndEmptySession)
{
  Receiver r;
  r.skip = true;
  line.peer = std::ref(r);
  writefile(dir / "skip.me", "x");
  TZModemObj zm(&line, nullptr);
  EXPECT_FALSE(zm.send((dir / "skip.me").string(), true));
  EXPECT_EQ(line.out.find("\x18\x18\x18\x18\x18\x18\x18\x18"), std::string::npos);
  EXPECT_EQ(count(decode(line.out), ZFIN), 1);

  // No file: start string, ZRQINIT, ZRINIT, then the closing exchange.
  MemLine l2;
  Receiver r2;
  l2.peer = std::ref(r2);
  TZModemObj zm2(&l2, nullptr);
  EXPECT_TRUE(zm2.send("", true));
  auto f = decode(l2.out);
  EXPECT_EQ(count(f, ZRQINIT), 1);
  EXPECT_EQ(count(f, ZFILE), 0);
  EXPECT_EQ(count(f, ZFIN), 1);
  EXPECT_EQ(l2.out.substr(0, 3), "rz\r");
  EXPECT_EQ(l2.out.substr(l2.out.size() - 2), "OO");

  // A missing file fails at once.
  MemLine l3;
  TZModemObj zm3(&l3, nullptr);
  EXPECT_FALSE(zm3.send((dir / "nothere").string(), true));
  EXPECT_EQ(zm3.transfermessage, "Unable to find/open file");
  EXPECT_TRUE(l3.out.empty());
}

TEST_F(ZModemTest, SenderBoundsAPeerThatNeverEnds)
{
  // A receiver that answers every ZFIN with garbage headers.
  line.peer = [n = std::size_t{0}](MemLine& l) mutable {
    auto f = decode(l.out);
    for (; n < f.size(); ++n) {
      if (f[n].kind != 'H') continue;
      if (f[n].type == ZRQINIT) l.queue(hexh(ZRINIT));
      if (f[n].type == ZFIN) l.queue(hexh(ZNAK));
    }
  };
  TZModemObj zm(&line, nullptr);
  EXPECT_TRUE(zm.send("", true));
  EXPECT_EQ(count(decode(line.out), ZFIN), 10);
}

// A resume is offered only for an upload this side began and recorded
// (same path, size and time); a receiver's file of the same name is never
// taken for the new one's bytes, and a file counts as sent only when the
// receiver confirmed it after its end.
TEST_F(ZModemTest, ResumeOnlyForAnUploadThisSideBegan)
{
  const fs::path file = dir / "CALLER.TAR";
  std::string data(10240, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
  writefile(file, data);
  const std::string record = (dir / "ZMRESUME.DAT").string();
  std::vector<std::string> sent;
  struct Result {
    bool ok;
    bool skipped;
    std::string message;
  };
  auto sendto = [&](Receiver& r) {
    MemLine l;
    l.peer = std::ref(r);
    TZModemObj zm(&l, nullptr);
    zm.sentrecord = record;
    zm.onsent = [&](const std::string& fn) { sent.push_back(fn); };
    const bool ok = zm.send(file.string(), true);
    return Result{ok, zm.skipped, zm.transfermessage};
  };
  const std::vector<int> plain{0}, resume{ZCRESUM};

  // The receiver holds an older file of the same size and asks to go on
  // at its end: offered plainly, refused, not sent.
  Receiver older;
  older.received = 10240;
  Result res = sendto(older);
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.message, "Receiver holds another file of this name");
  EXPECT_EQ(older.offers, plain);
  EXPECT_TRUE(sent.empty());

  // A receiver that ends the file early has not got it.
  Receiver early;
  early.buflen = 1024;
  early.endearly = true;
  res = sendto(early);
  EXPECT_FALSE(res.ok);
  EXPECT_TRUE(res.skipped);
  EXPECT_TRUE(sent.empty());

  // An attempt cut after three blocks is recorded; the next one resumes
  // where the receiver stands and counts as sent once confirmed.
  Receiver cut;
  cut.dropat = 3;
  EXPECT_FALSE(sendto(cut).ok);
  EXPECT_EQ(cut.offers, plain);
  EXPECT_NE(readfile(record).find(file.string() + "\t10240\t"), std::string::npos) << readfile(record);
  Receiver rest;
  rest.received = static_cast<int32_t>(cut.data.size());
  ASSERT_EQ(rest.received, 1536);
  res = sendto(rest);
  EXPECT_TRUE(res.ok) << res.message;
  EXPECT_EQ(rest.offers, resume);
  EXPECT_EQ(cut.data + rest.data, data);
  EXPECT_EQ(sent, std::vector<std::string>{file.string()});
  EXPECT_FALSE(fs::exists(record)) << "a confirmed file stays in the record";

  // The same file sent again is a new upload; so is one rewritten after a
  // cut attempt (same size, another time).
  Receiver again;
  EXPECT_TRUE(sendto(again).ok);
  EXPECT_EQ(again.offers, plain);
  Receiver cut2;
  cut2.dropat = 1;
  EXPECT_FALSE(sendto(cut2).ok);
  std::reverse(data.begin(), data.end());
  writefile(file, data);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
  Receiver fresh;
  EXPECT_TRUE(sendto(fresh).ok);
  EXPECT_EQ(fresh.offers, plain);
  EXPECT_EQ(fresh.data, data);
}

// Each upload is recorded as sent the moment the receiver confirms it,
// before the session goes on (its closing exchange above all), by the
// generic mailer and by the WaZOO session alike: a kill after the
// confirmation cannot make it go twice.
TEST_F(ZModemTest, EachUploadIsRecordedTheMomentTheReceiverConfirmsIt)
{
  std::vector<std::string> files;
  for (const char* n : {"ONE.PKT", "TWO.PKT"}) {
    writefile(dir / n, std::string(700, n[0]));
    files.push_back((dir / n).string());
  }
  struct Seen {
    std::string file;
    int eofs, fins;
  };
  for (const char* session : {"generic mailer", "WaZOO"}) {
    SCOPED_TRACE(session);
    MemLine l;
    Receiver r;
    l.peer = std::ref(r);
    std::vector<Seen> seen;
    auto note = [&](const std::string& fn) {
      auto f = decode(l.out);
      seen.push_back({fn, count(f, ZEOF), count(f, ZFIN)});
    };
    if (std::string(session) == "WaZOO") {
      test::FidoRig rig(&l);
      rig.mailer.hello.h.capabilities = hello_zmodem;
      rig.mailer.outgoingfiles = files;
      rig.mailer.incomingdir = dir.string() + "/";
      rig.mailer.netlog.logtxfile = note;
      rig.mailer.wazoosession();
    } else {
      class Mailer : public TGenericMailer {
       public:
        using TGenericMailer::TGenericMailer;
        std::function<void(const std::string&)> onlog;
        void logtxfile(const std::string& n) override { onlog(n); }
      } m(&l, nullptr);
      m.onlog = note;
      std::vector<std::string> list = files;
      EXPECT_TRUE(m.sendfiles(list));
    }
    ASSERT_EQ(seen.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(seen[i].file, files[i]);
      EXPECT_EQ(seen[i].eofs, i + 1);
      EXPECT_EQ(seen[i].fins, 0) << "logged only after the session's end";
    }
  }
}

// --- The generic mailer.

class RecordingMailer : public TGenericMailer {
 public:
  using TGenericMailer::TGenericMailer;
  void logtxfile(const std::string& name) override { sent.push_back(name); }
  void logrxfile(const std::string& name) override { rcvd.push_back(name); }
  std::vector<std::string> sent, rcvd;
};

TEST_F(ZModemTest, MailerStopsAtSkippedFile)
{
  int offers = 0;
  Receiver r;
  line.peer = [&](MemLine& l) {
    // Skips the second file offered.
    auto f = decode(l.out);
    int zf = count(f, ZFILE);
    r.skip = zf == 2;
    offers = zf;
    r(l);
  };
  std::vector<std::string> files;
  for (const char* n : {"one", "two", "three"}) {
    writefile(dir / n, n);
    files.push_back((dir / n).string());
  }
  RecordingMailer m(&line, nullptr);
  EXPECT_FALSE(m.sendfiles(files));
  EXPECT_EQ(files, std::vector<std::string>{(dir / "one").string()});
  EXPECT_EQ(m.sent, files);
  EXPECT_EQ(offers, 2);

  // An empty list still opens and closes the session.
  MemLine l2;
  Receiver r2;
  l2.peer = std::ref(r2);
  RecordingMailer m2(&l2, nullptr);
  std::vector<std::string> none;
  EXPECT_TRUE(m2.sendfiles(none));
  EXPECT_EQ(count(decode(l2.out), ZFIN), 1);
}

TEST_F(ZModemTest, MailerLogsReceivedFilesEvenOnFailure)
{
  Script sc;
  sc.file(info("first", 2, "0")).bin(ZDATA, 0).sub("ok", ZCRCE).bin(ZEOF, 2);
  sc.file(info("second", 10, "0")).bin(ZDATA, 0).sub("brok", ZCRCG).raw(std::string(6, '\x18'));
  line.queue(sc.s);
  RecordingMailer m(&line, nullptr);
  std::vector<std::string> got;
  EXPECT_FALSE(m.receivefiles(dir.string(), got));
  EXPECT_EQ(got, std::vector<std::string>{(dir / "FIRST").string()});
  EXPECT_EQ(m.rcvd, got);
  EXPECT_EQ(readfile(dir / "SECOND"), "brok");  // kept for a later resume
}

TEST_F(ZModemTest, EscapeOnTheKeyboardCancels)
{
  // Esc (netcall/consolekeys.h tests the keyboard) while the receiver waits for a header: cancel sequence, ZCAN.
  TZModemObj zm(&line, nullptr);
  zm.escapepressed = [] { return true; };
  std::vector<std::string> got;
  EXPECT_FALSE(zm.receive(dir.string(), got));
  EXPECT_EQ(zm.transfermessage, "Cancelled from keyboard");
  EXPECT_NE(line.out.find("\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b"), std::string::npos);
}

}  // namespace
}  // namespace dunrik
