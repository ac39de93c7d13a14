// TestLine: a line for tests of anything that talks to a TCommStream. The
// program's end is a stream (a tSerialStream on a pty, opened like any
// serial port through the comdevice setting, or a TFdStream on one end of
// a socket pair); the other end, the peer, is a plain descriptor that a
// test reads and writes, hands to a peer thread, or gives to a peer
// program as its standard input and output.
//
// The line has an emulated modem: carrier (set by the test, on at start)
// and DTR (set by the program; dropping it hangs the modem up, so the
// carrier goes off, as a modem set to hang up on DTR would do).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "objcom/serialstream.h"

namespace dunrik::test {

class EmulatedModem : public LineSignals {
 public:
  bool dcd() override { return carrier; }
  void setdtr(bool state) override
  {
    if (dtr && !state) {
      ++dtrdrops;
      if (hangupondtrdrop) carrier = false;
    }
    dtr = state;
  }
  std::atomic<bool> carrier{true};
  std::atomic<bool> dtr{false};
  std::atomic<int> dtrdrops{0};
  bool hangupondtrdrop = true;
};

class TestLine {
 public:
  enum class Kind { pty, socketpair };

  explicit TestLine(Kind kind = Kind::pty) : kind_(kind), modem_(std::make_shared<EmulatedModem>())
  {
    if (kind == Kind::pty) {
      char name[256] = {};
      if (::openpty(&peer_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
      device_ = name;
      termios t{};
      ::tcgetattr(slave_, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(slave_, TCSANOW, &t);
      setlinesignals(device_, modem_);
    } else {
      int sv[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        throw std::runtime_error("socketpair failed");
      peer_ = sv[0];
      program_ = sv[1];
    }
    ::fcntl(peer_, F_SETFD, FD_CLOEXEC);
  }
  ~TestLine()
  {
    if (kind_ == Kind::pty) setlinesignals(device_, nullptr);
    if (mappedport_ >= 0) comdevice[static_cast<std::size_t>(mappedport_)] = oldmapping_;
    for (int fd : {peer_, slave_, program_})
      if (fd >= 0) ::close(fd);
  }
  TestLine(const TestLine&) = delete;
  TestLine& operator=(const TestLine&) = delete;

  // The pty's device (the program's end).
  const std::string& device() const { return device_; }
  // Makes serial port n (0 to 4) this line, until the line goes.
  void asport(int n)
  {
    mappedport_ = n;
    oldmapping_ = comdevice[static_cast<std::size_t>(n)];
    comdevice[static_cast<std::size_t>(n)] = device_;
  }
  // A stream on the program's end: a serial stream opened on the pty
  // (57600 8N1), or the socket pair's end with the emulated modem.
  std::unique_ptr<TFdStream> openstream()
  {
    if (kind_ == Kind::pty) {
      auto s = std::make_unique<tSerialStream>();
      if (!s->hopen(device_, 57600, 8, 'N', 1)) throw std::runtime_error(s->errorstr);
      return s;
    }
    auto s = std::make_unique<TFdStream>(program_, false);
    s->setsignals(modem_);
    s->setdtr(true);
    return s;
  }

  EmulatedModem& modem() { return *modem_; }
  void setcarrier(bool on) { modem_->carrier = on; }

  int peerfd() const { return peer_; }
  // Writes all of s (blocking, bounded to a few seconds).
  void peerwrite(std::string_view s)
  {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!s.empty() && std::chrono::steady_clock::now() < until) {
      ssize_t r = ::write(peer_, s.data(), s.size());
      if (r > 0) {
        s.remove_prefix(static_cast<std::size_t>(r));
      } else if (r < 0 && errno != EINTR && errno != EAGAIN) {
        throw std::runtime_error("peer write failed");
      } else {
        pollfd p{peer_, POLLOUT, 0};
        ::poll(&p, 1, 50);
      }
    }
    if (!s.empty()) throw std::runtime_error("peer write timed out");
  }
  // Reads until n bytes came or the (real) time ran out; returns what came.
  std::string peerread(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5))
  {
    std::string r;
    auto until = std::chrono::steady_clock::now() + timeout;
    while (r.size() < n) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{peer_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      ssize_t k = ::read(peer_, buf, std::min(sizeof buf, n - r.size()));
      if (k <= 0) break;
      r.append(buf, static_cast<std::size_t>(k));
    }
    return r;
  }
  // Closes the peer's end: the program sees the line go.
  void peerclose()
  {
    if (slave_ >= 0) {
      ::close(slave_);
      slave_ = -1;
    }
    ::close(peer_);
    peer_ = -1;
  }

 private:
  Kind kind_;
  std::shared_ptr<EmulatedModem> modem_;
  int peer_ = -1, slave_ = -1, program_ = -1;
  std::string device_;
  int mappedport_ = -1;
  std::string oldmapping_;
};

}  // namespace dunrik::test
