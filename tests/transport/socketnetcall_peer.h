// Peers for the tests of the TCP mail clients: a Python program started on
// a free loopback port (it prints the port as its first line), stopped
// when the test ends; the scripted stub server; a progress sink that keeps
// the lines shown.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/resource.h"
#include "transport/netcall.h"
#include "../ui/texts_unless_open.h"

extern char** environ;

namespace dunrik::mailtest {

// Debian's interpreter, which has the packaged modules (aiosmtpd).
inline std::string python3()
{
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Whether Debian's interpreter has the SMTP server module.
inline bool haveaiosmtpd() { return std::system((python3() + " -c 'import aiosmtpd' >/dev/null 2>&1").c_str()) == 0; }

inline std::string netcalltestdir() { return std::string(DUNRIK_SOURCE_DIR) + "/tests/transport/"; }

// A private temporary directory, removed with the object.
class TempDir {
 public:
  TempDir()
  {
    std::string t = (std::filesystem::temp_directory_path() / "dunrik-mail-XXXXXX").string();
    if (::mkdtemp(t.data())) path_ = t;
  }
  ~TempDir()
  {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string slurpfile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spitfile(const std::string& path, const std::string& data)
{
  std::ofstream f(path, std::ios::binary);
  f << data;
}

// A Python program as the peer; port() is 0 when it did not start.
class PyPeer {
 public:
  explicit PyPeer(const std::vector<std::string>& args, int startseconds = 15)
  {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string py = python3();
    std::vector<char*> argv{py.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, py.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(startseconds);
    while (pid_ > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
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
  ~PyPeer() { stop(); }
  PyPeer(const PyPeer&) = delete;
  PyPeer& operator=(const PyPeer&) = delete;

  int port() const { return port_; }
  // Waits (bounded) for the program to end by itself; true when it did.
  bool waitexit(int seconds = 10)
  {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      ::usleep(10000);
    }
    return true;
  }
  // SIGTERM, then SIGKILL when it does not end within five seconds.
  void stop()
  {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!waitexit(5)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// The scripted stub server (socketnetcall_stub.py) with its script.
class StubServer {
 public:
  explicit StubServer(const std::string& script)
      : written_(write(dir_, script)),
        peer_({netcalltestdir() + "socketnetcall_stub.py", dir_.file("script"), dir_.file("transcript")})
  {
  }
  int port() const { return peer_.port(); }
  // The lines the server received, once it has ended (bounded wait).
  std::vector<std::string> transcript()
  {
    peer_.waitexit(10);
    std::vector<std::string> r;
    std::istringstream s(slurpfile(dir_.file("transcript")));
    for (std::string l; std::getline(s, l);) r.push_back(l);
    return r;
  }

 private:
  static bool write(const TempDir& d, const std::string& script)
  {
    spitfile(d.file("script"), script);
    return true;
  }
  TempDir dir_;
  bool written_;
  PyPeer peer_;
};

// Keeps the progress lines shown, formatted.
// The German texts of the program for the life of the object, unless a
// test has opened a language already: the expectations of the mail client
// tests quote the German progress lines and errors.
struct GermanTexts : test::TextsUnlessOpen {
  GermanTexts() : TextsUnlessOpen("TAMRIX-D.RES") {}
};

// Keeps the lines shown, in German.
class RecordingSink : public TProgressOutput {
 public:
  explicit RecordingSink(std::vector<std::string>* lines) : lines_(lines) {}
  void writefmt(TMsgClass, const std::string& format, const FmtArgs& args) override
  {
    if (!format.empty()) lines_->push_back(formatline(format, args));
  }

 private:
  GermanTexts texts_;
  std::vector<std::string>* lines_;
};

}  // namespace dunrik::mailtest
