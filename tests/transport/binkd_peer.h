// BinkdPeer: a binkd mailer of its own for tests and benchmarks. It writes
// a configuration into a fresh temporary directory (node 2:5020/999, one
// point 2:5020/999.1 with a file box the test fills), starts binkd in the
// foreground as a server on a free loopback port, waits (bounded) until it
// listens, and stops it again when it goes. Nothing of the system's binkd
// (configuration, spool, service) is touched.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace dunrik::test {

inline const char* binkdpath() { return "/usr/sbin/binkd"; }
inline bool havebinkd() { return ::access(binkdpath(), X_OK) == 0; }

inline std::string slurp(const std::string& fn)
{
  std::ifstream in(fn, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string& fn, const std::string& data)
{
  std::ofstream out(fn, std::ios::binary);
  out << data;
}

// A port nobody listens on right now (the kernel's choice).
inline int freeport()
{
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Whether something listens on the loopback port (from /proc/net/tcp).
inline bool listening(int port)
{
  char want[16];
  std::snprintf(want, sizeof want, ":%04X", port);
  std::ifstream in("/proc/net/tcp");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string sl, local, remote, st;
    f >> sl >> local >> remote >> st;
    if (st == "0A" && local.size() > 5 && local.substr(local.size() - 5) == want) return true;
  }
  return false;
}

class BinkdPeer {
 public:
  // password: our point's password at binkd ("-" for none); nocram: binkd
  // -m, plain passwords only; extra: more configuration lines.
  explicit BinkdPeer(const std::string& password = "secret", bool nocram = false,
                     const std::string& extra = "", const std::string& name = "binkd")
  {
    char tmpl[] = "/tmp/binkptestXXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "";
    for (const char* d : {"/outb", "/in", "/inunsec", "/tmp", "/obox"})
      std::filesystem::create_directories(dir + d);
    port = freeport();
    cfg = dir + "/binkd.cfg";
    spit(cfg, "domain fidonet " + dir + "/outb 2\n"
              "address 2:5020/999@fidonet\n"
              "sysname \"Binkd Test\"\n"
              "location \"Loopback\"\n"
              "sysop \"Tester\"\n"
              "nodeinfo 115200,TCP,BINKP\n"
              "iport " + std::to_string(port) + "\n"
              "oport " + std::to_string(port) + "\n"
              "listen 127.0.0.1\n"
              "timeout 20s\n"
              "pid-file " + dir + "/" + name + ".pid\n"
              "log " + dir + "/" + name + ".log\n"
              "loglevel 7\n"
              "conlog 0\n"
              "inbound " + dir + "/in\n"
              "inbound-nonsecure " + dir + "/inunsec\n"
              "temp-inbound " + dir + "/tmp\n"
              "node 2:5020/999.1@fidonet - " + password + " i " + dir + "/obox\n" + extra);
    std::vector<std::string> args = {binkdpath()};
    if (nocram) args.push_back("-m");
    args.insert(args.end(), {"-s", "-q", cfg});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string out = dir + "/" + name + ".out";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // binkd forks a child per session: a process group of its own lets
    // stop() end the children too, before the directory goes.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (::posix_spawn(&pid_, binkdpath(), &fa, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && !listening(port) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~BinkdPeer()
  {
    stop();
    if (keep || dir.empty()) return;
    // A session child may still be closing its files; try again briefly.
    std::error_code ec;
    for (int i = 0; i < 50; ++i) {
      std::filesystem::remove_all(dir, ec);
      if (!ec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  BinkdPeer(const BinkdPeer&) = delete;
  BinkdPeer& operator=(const BinkdPeer&) = delete;

  bool up() const { return pid_ > 0 && listening(port); }
  void stop()
  {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int st = 0;
    while (::waitpid(pid_, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid_, SIGKILL);  // session children left behind
    pid_ = -1;
  }
  std::string log() const { return slurp(dir + "/binkd.log"); }
  // Marks our point busy in binkd's outbound (binkd then answers M_BSY).
  void markbusy() const
  {
    std::filesystem::create_directories(dir + "/outb/139c03e7.pnt");
    spit(dir + "/outb/139c03e7.pnt/00000001.bsy", "test\n");
  }

  std::string dir, cfg;
  int port = 0;
  bool keep = false;  // leave the directory for a look after a failure

 private:
  pid_t pid_ = -1;
};

}  // namespace dunrik::test
