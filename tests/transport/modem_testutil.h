// Helpers of the dial-up tests: a clock that runs a fixed factor faster
// than the real one (so a 40-second redial wait takes two real seconds
// while a real modem emulator keeps pace), the Python modem emulator on
// the master side of a test line, a progress sink that records its lines,
// and a key source that hands out scripted keys at given program times.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "transport/modem.h"
#include "platform/clock.h"

extern char** environ;

namespace dunrik::test {

class ScaledClock : public Clock {
 public:
  explicit ScaledClock(double factor) : k_(factor), start_(std::chrono::steady_clock::now()) {}
  MonoTime now() override
  {
    auto real = std::chrono::steady_clock::now() - start_;
    return MonoTime(std::chrono::duration_cast<MonoDuration>(real * k_));
  }
  WallTime wallnow() override
  {
    double s = toseconds(now().time_since_epoch());
    WallTime w;
    w.sec = base_ + static_cast<std::time_t>(s);
    w.msec = static_cast<int>((s - static_cast<double>(static_cast<std::time_t>(s))) * 1000);
    return w;
  }
  void sleep(MonoDuration d) override
  {
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(d / k_));
  }
  int pollfds(pollfd* fds, unsigned long nfds, MonoDuration max) override
  {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(max / k_).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    return ::ppoll(fds, nfds, &ts, nullptr);
  }
  double seconds() { return toseconds(now().time_since_epoch()); }
  double factor() const { return k_; }
  // The real start as seconds of the monotonic clock (CLOCK_MONOTONIC, which
  // Python's time.monotonic() reads too).
  double origin() const
  {
    return std::chrono::duration<double>(start_.time_since_epoch()).count();
  }

 private:
  double k_;
  std::chrono::steady_clock::time_point start_;
  std::time_t base_ = localtimet(2026, 12, 14, 9, 0, 0);
};

// One line of the emulator's log.
struct ModemEvent {
  double t = 0;
  std::string kind, text;
};

class ModemEmulator {
 public:
  // Starts the emulator on fd (the line's master) with the options; its
  // times are the program times of clk.
  ModemEmulator(int fd, const ScaledClock& clk, const std::vector<std::string>& options)
  {
    char dir[] = "/tmp/modemXXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    dir_ = dir;
    logfile_ = dir_ + "/modem.log";
    std::vector<std::string> args = {"python3", std::string(DUNRIK_SOURCE_DIR) + "/tests/transport/modem_emulator.py",
                                     "--scale", std::to_string(clk.factor()), "--log", logfile_,
                                     "--origin", std::to_string(clk.origin()),
                                     "--max-real", "60"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd, 0);
    posix_spawn_file_actions_adddup2(&fa, fd, 1);
    int rc = posix_spawnp(&pid_, "python3", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start python3");
    // Bounded wait until the emulator is up (a loaded machine starts
    // Python slowly).
    for (int i = 0; i < 3000 && events("READY").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (events("READY").empty()) {
      stop();
      std::remove(logfile_.c_str());
      ::rmdir(dir_.c_str());
      throw std::runtime_error("modem emulator did not start");
    }
  }
  ~ModemEmulator()
  {
    stop();
    std::remove(logfile_.c_str());
    ::rmdir(dir_.c_str());
  }
  ModemEmulator(const ModemEmulator&) = delete;
  ModemEmulator& operator=(const ModemEmulator&) = delete;

  void stop()
  {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::vector<ModemEvent> events(const std::string& kind = {}) const
  {
    std::vector<ModemEvent> out;
    std::ifstream in(logfile_);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      ModemEvent e;
      ls >> e.t >> e.kind;
      std::getline(ls, e.text);
      if (!e.text.empty() && e.text[0] == ' ') e.text.erase(0, 1);
      if (kind.empty() || e.kind == kind) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> texts(const std::string& kind) const
  {
    std::vector<std::string> out;
    for (auto& e : events(kind)) out.push_back(e.text);
    return out;
  }

 private:
  pid_t pid_ = -1;
  std::string dir_, logfile_;
};

// Records the lines handed to the sink (formatted) and the timer display.
class RecordingSink : public TProgressOutput, public TDialupDisplay {
 public:
  struct Line {
    TMsgClass cls;
    std::string text;
  };
  explicit RecordingSink(std::vector<Line>* lines, int* countdowns = nullptr,
                         int* restarts = nullptr)
      : lines_(lines), countdowns_(countdowns), restarts_(restarts)
  {
  }
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    if (!format.empty()) lines_->push_back({cls, formatline(format, args)});
  }
  void showcountdown(const TTimer* t) override
  {
    if (t && countdowns_) ++*countdowns_;
  }
  void restarttimer() override
  {
    if (restarts_) ++*restarts_;
  }

 private:
  std::vector<Line>* lines_;
  int* countdowns_;
  int* restarts_;
};

inline std::vector<std::string> texts(const std::vector<RecordingSink::Line>& lines)
{
  std::vector<std::string> out;
  for (auto& l : lines) out.push_back(l.text);
  return out;
}

// Keys that become available at given program times, counted from arm().
struct ScriptedKeys {
  double base = 0;
  void arm() { base = toseconds(clk->now().time_since_epoch()); }
  struct Key {
    double at;
    std::string bytes;
  };
  std::vector<Key> keys;
  std::string pending;
  Clock* clk = nullptr;

  TKeySource source()
  {
    return {[this] {
              release();
              return !pending.empty();
            },
            [this] {
              release();
              if (pending.empty()) return '\0';
              char c = pending.front();
              pending.erase(0, 1);
              return c;
            }};
  }
  void release()
  {
    double now = toseconds(clk->now().time_since_epoch());
    while (!keys.empty() && base + keys.front().at <= now) {
      pending += keys.front().bytes;
      keys.erase(keys.begin());
    }
  }
};

}  // namespace dunrik::test
