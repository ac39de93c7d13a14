// The program's end of a line as the master of a pty, the peer's as its
// slave (so a peer that dies leaves the program a hung-up descriptor, as a
// modem or a terminal server would), and a watchdog that breaks off a
// transfer which outlives its bound.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "objcom/fdstream.h"

namespace dunrik::test {

// A pty whose master is the program's end and whose slave goes to the
// peer: when the peer dies, the program's end sees a hang-up, not an error.
struct MasterPty {
  MasterPty()
  {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~MasterPty()
  {
    if (slave >= 0) ::close(slave);
  }
  // The program's stream; it owns the master from now on.
  std::unique_ptr<TFdStream> stream() { return std::make_unique<TFdStream>(master, true); }
  // Once the peer runs, only it holds the slave.
  void dropslave()
  {
    ::close(slave);
    slave = -1;
  }
  int master = -1, slave = -1;
};

// Ends a transfer that outlives its bound, whatever it loops on: the
// line's descriptor is replaced by one that fails every write and reads
// as closed.
class Watchdog {
 public:
  Watchdog(int fd, std::chrono::seconds bound)
      : thread_([this, fd, bound] {
          std::unique_lock<std::mutex> lock(m_);
          if (cv_.wait_for(lock, bound, [this] { return done_; })) return;
          int ro = ::open("/dev/null", O_RDONLY);
          ::dup2(ro, fd);
          ::close(ro);
          fired = true;
        })
  {
  }
  ~Watchdog()
  {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  std::atomic<bool> fired{false};

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace dunrik::test
