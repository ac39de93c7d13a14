// The f and z protocols: the encodings, the trailer and the replies with the
// peer played by the test, and both variants in loopback (our sender to
// our receiver on a socket pair; uucico has no z): a random file with
// every byte value, both ways.
#include <gtest/gtest.h>

#include <thread>

#include "../objcom/testline.h"
#include "transport/uucp_proto_fz.h"
#include "transport/uucp_protocols.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

using test::TestLine;
using FZ = TUUCProtocolFZ;

struct Lines : TProgressOutput {
  explicit Lines(std::vector<std::string>& out) : out_(out) {}
  void writefmt(TMsgClass, const std::string& format, const FmtArgs& args) override
  {
    if (!format.empty()) out_.push_back(formatline(format, args));
  }
  std::vector<std::string>& out_;
};

std::string encoded(bool f, const std::string& data)
{
  std::string out;
  for (char c : data) FZ::encode(f, static_cast<uint8_t>(c), out);
  return out;
}

uint16_t sumof(const std::string& data)
{
  uint16_t s = 0xffff;
  for (char c : data) s = FZ::checksum(s, static_cast<uint8_t>(c));
  return s;
}

std::string hex4(uint16_t v, bool lower = false)
{
  char b[8];
  std::snprintf(b, sizeof b, lower ? "%04x" : "%04X", v);
  return b;
}

class UUCPFZ : public ::testing::Test {
 protected:
  UUCPFZ() : stream(line.openstream()), n(*stream) { n.nc.progressoutput = std::make_unique<Lines>(shown); }
  std::string file(const std::string& name, const std::string& data)
  {
    test::writefile(dir / name, data);
    return dir / name;
  }
  // Receives with the given bytes on the line; what we answered.
  std::string receive(FZ& p, const std::string& wire, std::string& error)
  {
    line.peerwrite(wire);
    TUUCPFile f;
    EXPECT_TRUE(f.create(dir / "in"));
    error.clear();
    try {
      p.recfile(f);
    } catch (const EUUCProtocol& e) {
      error = e.what();
    }
    f.close();
    return line.peerread(64, std::chrono::milliseconds(50));
  }
  TestLine line{TestLine::Kind::socketpair};
  std::unique_ptr<TFdStream> stream;
  test::LoggedNetcall n;
  std::vector<std::string> shown;
  test::Scratch dir;
};

TEST(UUCPFZWire, Encodings)
{
  struct {
    bool f;
    int byte;
    std::string wire;
  } const cases[] = {
      {true, 0x0a, "\x7a\x4a"}, {true, 0x7e, "\x7b\x3e"}, {true, 0x80, "\x7c\x40"}, {true, 0xff, "\x7e\x3f"},
      {true, 0x41, "A"},        {true, 0xa0, "\x7d\x20"}, {false, 0x0a, "\x0a"},    {false, 0x7e, "\x7b\x3e"},
      {false, 0xff, "\xff"},    {false, 0x7a, "\x7b\x3a"},
  };
  for (const auto& c : cases) EXPECT_EQ(encoded(c.f, std::string(1, static_cast<char>(c.byte))), c.wire) << c.byte;
  // f is 7-bit and printable throughout
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (char c : encoded(true, all)) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << static_cast<int>(c);
  EXPECT_EQ(sumof(""), 0xffff);
  EXPECT_EQ(FZ::checksum(0x8001, 2), 0x0005);  // bit 15 enters bit 0
}

TEST_F(UUCPFZ, SendingAndTheReplies)
{
  FZ f(n.nc, true);
  TUUCPFile in;
  // an empty file is the trailer alone
  ASSERT_TRUE(in.openread(file("empty", "")));
  line.peerwrite("G\r");
  f.sendfile(in, 0);
  EXPECT_EQ(line.peerread(7), "~~FFFF\r");

  // "R" sends the file again from its start position; the fifth error is
  // one too many; "Q" and anything else end it at once
  const std::string data = "hello\nworld";
  struct {
    std::string replies;
    int sends;
    std::string error;
  } const cases[] = {
      {"R\rR\rG\r", 3, ""},
      {"R\rR\rR\rR\rR\r", 5, "file transfer error - too many errors"},
      {"Q\r", 1, "file transfer error - fatal error"},
      {"X\r", 1, "file transfer error - fatal error"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(in.openread(file("data", "skip" + data)));
    in.seek(4);
    f.filestart("data", true, 0);
    line.peerwrite(c.replies);
    std::string error;
    try {
      f.sendfile(in, 4);
    } catch (const EUUCProtocol& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    const std::string once = encoded(true, data) + "~~" + hex4(sumof(data)) + "\r";
    std::string expected;
    for (int i = 0; i < c.sends; ++i) expected += once;
    EXPECT_EQ(line.peerread(expected.size() + 1, std::chrono::milliseconds(100)), expected) << c.replies;
  }
}

TEST_F(UUCPFZ, ReceivingTrailersAndRetries)
{
  const std::string data = "\x01text\x7f\x80\xff";
  const std::string good = encoded(true, data) + "~~" + hex4(sumof(data));
  struct {
    std::string wire;
    std::string replies;
    std::string error;
    std::string content;
  } const cases[] = {
      {good + "\r", "G\r", "", data},
      {encoded(true, data) + "~~" + hex4(sumof(data), true) + "\r", "G\r", "", data},  // lower case
      {good + "X" + good + "\r", "R\rG\r", "", data},  // cut short: fifth byte not CR
      {"~~0000\r~~0000\r~~0000\r", "R\rR\rQ\r", "checksum error - too many errors", ""},
  };
  for (const auto& c : cases) {
    shown.clear();
    FZ f(n.nc, true);
    std::string error;
    EXPECT_EQ(receive(f, c.wire, error), c.replies);
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(test::slurp(dir / "in"), c.content);
    }
  }
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Checksum error - retrying"), 2);
  EXPECT_TRUE(n.logged("% checksum error - retrying"));

  // illegal bytes are reported and dropped, and the checksum decides
  FZ f(n.nc, true);
  shown.clear();
  std::string error;
  EXPECT_EQ(receive(f, "ab\x01" "c\x7a\x7f" "d~~" + hex4(sumof("abc\x7f" "d")) + "\r", error), "G\r");
  EXPECT_EQ(test::slurp(dir / "in"), "abc\x7f" "d");
  EXPECT_EQ(shown, (std::vector<std::string>{"2: Illegal character 01", "3: Illegal escape sequence 7a 7f"}));

  // z takes control and high bytes as they are
  FZ z(n.nc, false);
  const std::string zdata = "\r\n\x01\xff\x7e";
  EXPECT_EQ(receive(z, encoded(false, zdata) + "~~" + hex4(sumof(zdata)) + "\r", error), "G\r");
  EXPECT_EQ(test::slurp(dir / "in"), zdata);
}

TEST_F(UUCPFZ, Commands)
{
  FZ f(n.nc, true);
  f.sendcommand("SY 0x0");
  EXPECT_EQ(line.peerread(7), "SY 0x0\r");
  line.peerwrite("S a\tb\n c\rHY\r");
  EXPECT_EQ(f.getcommand(), "S ab c");
  EXPECT_EQ(f.getcommand(), "HY");
}

TEST_F(UUCPFZ, LoopbackBothWays)
{
  // the far end: a second netcall on the other end of the socket pair
  TFdStream farline(line.peerfd(), false);
  TUUCPNetcall farnc(farline);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string out = all + test::randomdata(1 << 20, 21), back = test::randomdata((1 << 20) + 7, 22) + all;
  for (bool fprot : {false, true}) {
    SCOPED_TRACE(fprot ? "f" : "z");
    FZ ours(n.nc, fprot), theirs(farnc, fprot);
    for (int dir2 = 0; dir2 < 2; ++dir2) {
      FZ& sender = dir2 == 0 ? ours : theirs;
      FZ& receiver = dir2 == 0 ? theirs : ours;
      const std::string& data = dir2 == 0 ? out : back;
      TUUCPFile src, dst;
      ASSERT_TRUE(src.openread(file("src", data)));
      ASSERT_TRUE(dst.create(dir / "dst"));
      std::string error;
      std::thread t([&] {
        try {
          receiver.recfile(dst);
        } catch (const std::exception& e) {
          error = e.what();
        }
      });
      sender.sendfile(src, 0);
      t.join();
      dst.close();
      EXPECT_EQ(error, "");
      EXPECT_TRUE(test::slurp(dir / "dst") == data);
      EXPECT_EQ(sender.file_errors + receiver.file_errors, 0);
    }
  }
}

TEST(UUCPFZTable, Letters)
{
  test::NullLine line;
  TUUCPNetcall nc(line);
  auto* f = dynamic_cast<FZ*>(createuucprotocol('f', nc).release());
  auto* z = dynamic_cast<FZ*>(createuucprotocol('z', nc).release());
  ASSERT_NE(f, nullptr);
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(f->fprot);
  EXPECT_FALSE(z->fprot);
  delete f;
  delete z;
}

}  // namespace
}  // namespace dunrik
