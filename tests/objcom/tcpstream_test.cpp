#include "objcom/tcpstream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "objcom/connstring.h"

extern char** environ;

namespace dunrik {
namespace {

using namespace std::chrono_literals;

// An echo server in Python on a free loopback port: it echoes what comes
// and closes the connection after echoing "QUIT". It ends by itself after
// ten seconds without a client or data.
const char* const echoserver = R"(
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.bind(("127.0.0.1", 0))
s.listen(1)
s.settimeout(10)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
c.settimeout(10)
seen = b""
while True:
    d = c.recv(4096)
    if not d:
        break
    c.sendall(d)
    seen = (seen + d)[-8:]
    if b"QUIT" in seen:
        break
c.close()
s.close()
)";

class EchoServer {
 public:
  EchoServer()
  {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const char* argv[] = {"python3", "-c", echoserver, nullptr};
    if (::posix_spawnp(&pid_, "python3", &fa, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    // The port, within a minute (a loaded machine starts Python slowly).
    std::string line;
    auto until = std::chrono::steady_clock::now() + 60s;
    while (pid_ > 0 && line.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[64];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
  }
  ~EchoServer()
  {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Reads n bytes from the stream within the (real) time given.
std::string readn(TCommStream& s, int32_t n)
{
  s.setiotimeout(10);
  std::string r(static_cast<std::size_t>(n), '\0');
  int32_t got = 0;
  s.readblock(r.data(), n, got);
  r.resize(static_cast<std::size_t>(got));
  return r;
}

TEST(TcpStream, RawIpToAnEchoServer)
{
  EchoServer server;
  ASSERT_GT(server.port(), 0) << "python3 echo server did not start";
  auto c = comminit("RAWIP 127.0.0.1:" + std::to_string(server.port()));
  ASSERT_NE(c, nullptr) << objcom::errorstr;
  EXPECT_TRUE(c->carrier());
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  int32_t w = 0;
  c->sendblock(all.data(), 256, w);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(readn(*c, 256), all);  // 8-bit clean, IAC untouched

  // Much more than the ring holds, both ways at once.
  std::string big;
  for (int i = 0; i < 100000; ++i) big += static_cast<char>('A' + i % 53);
  // The idle routine of the waits keeps reading, so neither side blocks.
  std::string back;
  auto drain = [&] {
    int32_t n = c->charcount();
    if (n <= 0) return;
    std::string b(static_cast<std::size_t>(n), '\0');
    int32_t got = 0;
    c->readblock(b.data(), n, got);
    back.append(b, 0, static_cast<std::size_t>(got));
  };
  c->setidle(drain);
  c->sendwait(big.data(), static_cast<int32_t>(big.size()), w, drain);
  EXPECT_EQ(w, 100000);
  auto until = std::chrono::steady_clock::now() + 10s;
  while (back.size() < big.size() && std::chrono::steady_clock::now() < until) {
    drain();
    std::this_thread::sleep_for(1ms);
  }
  c->setidle(nullptr);
  EXPECT_EQ(back, big);

  c->sendblock("QUIT", 4, w);
  EXPECT_EQ(readn(*c, 4), "QUIT");
  // The server closed: the carrier goes.
  until = std::chrono::steady_clock::now() + 10s;
  while (c->carrier() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(c->carrier());
  c->setiotimeout(5);
  EXPECT_THROW(c->getchar(), ENetcallHangup);
  c->close();
}

TEST(TcpStream, RefusedConnectionGivesItsText)
{
  // A port that was free a moment ago.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  ::close(fd);
  EXPECT_EQ(comminit("RAWIP 127.0.0.1:" + std::to_string(port)), nullptr);
  EXPECT_EQ(objcom::errorstr.rfind("Connection to 127.0.0.1:" + std::to_string(port) + " failed", 0), 0u)
      << objcom::errorstr;
}

// A telnet server in a thread: it answers our requests, asks for options
// we refuse, and sends data with commands in between.
TEST(TcpStream, TelnetNegotiatesMinimallyAndEscapes)
{
  int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ls, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);

  const std::string IAC = "\xFF", WILL = "\xFB", WONT = "\xFC", DO = "\xFD", DONT = "\xFE";
  std::string fromclient;
  std::thread server([&] {
    pollfd p{ls, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    int c = ::accept(ls, nullptr, nullptr);
    // Binary refused, go-ahead suppression accepted; it asks for a
    // terminal type and offers echo; then data.
    std::string send = IAC + DONT + '\x00' + IAC + WONT + '\x00' + IAC + DO + '\x03' + IAC +
                       WILL + '\x03' + IAC + DO + '\x18' + IAC + WILL + '\x01' + "hi" + IAC +
                       IAC + "\r" + std::string(1, '\0') + "x" + IAC + "\xFA\x18\x01" + IAC +
                       "\xF0" + "end";
    ::send(c, send.data(), send.size(), MSG_NOSIGNAL);
    auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      fromclient.append(buf, static_cast<std::size_t>(n));
    }
    ::close(c);
  });

  auto c = comminit("TELNET 127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  ASSERT_NE(c, nullptr) << objcom::errorstr;
  EXPECT_EQ(readn(*c, 8), "hi\xFF\rxend");
  auto* t = dynamic_cast<TTcpStream*>(c.get());
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->localoption(TTcpStream::optBINARY));
  EXPECT_FALSE(t->remoteoption(TTcpStream::optBINARY));
  EXPECT_TRUE(t->localoption(TTcpStream::optSGA));
  EXPECT_TRUE(t->remoteoption(TTcpStream::optSGA));
  EXPECT_TRUE(t->remoteoption(TTcpStream::optECHO));
  int32_t w = 0;
  c->sendblock("a\xFF" "b", 3, w);
  EXPECT_EQ(w, 3);
  c->setdtr(false);  // hangs up
  EXPECT_FALSE(c->carrier());
  server.join();
  ::close(ls);
  std::string expected = IAC + WILL + '\x00' + IAC + DO + '\x00' + IAC + WILL + '\x03' + IAC +
                         DO + '\x03' +       // our requests
                         IAC + WONT + '\x18' + IAC + DO + '\x01' +  // the answers
                         "a" + IAC + IAC + "b";
  EXPECT_EQ(fromclient, expected);
}

}  // namespace
}  // namespace dunrik
