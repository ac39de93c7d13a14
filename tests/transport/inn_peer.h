// INN 2 as the peer of the NNTP client's tests: innd started in the
// foreground in a private temporary directory (its own inn.conf, spool,
// history, active file and port on loopback; the reader part answers
// every connection, posting allowed), stopped with the object. It needs
// the installed inn2 package and root (innd then runs as "news"); where
// either is missing, why() says so and the test falls back to the Python
// news server.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "binkd_peer.h"
#include "socketnetcall_peer.h"

extern char** environ;

namespace dunrik::mailtest {

class InnServer {
 public:
  static constexpr const char* bindir = "/usr/lib/news/bin";

  // Empty when INN can run here, else the reason it cannot.
  static std::string why()
  {
    if (::access((std::string(bindir) + "/innd").c_str(), X_OK) != 0 ||
        ::access((std::string(bindir) + "/nnrpd").c_str(), X_OK) != 0)
      return "INN 2 is not installed (Debian's inn2 does not configure on a host whose name has no domain)";
    if (::getuid() != 0) return "INN 2 needs root to run as its user news";
    if (!::getpwnam("news")) return "INN 2's user news is missing";
    return {};
  }

  // groups: the groups that take postings.
  explicit InnServer(const std::vector<std::string>& groups)
  {
    namespace fs = std::filesystem;
    const std::string d = dir_.path();
    for (const char* sub : {"etc", "db", "run", "log", "tmp", "http", "spool/articles", "spool/overview",
                            "spool/tmp", "spool/outgoing", "spool/incoming"})
      fs::create_directories(d + "/" + sub);
    port_ = test::freeport();
    std::string conf =
        "organization: \"test\"\nmta: \"/bin/true %s\"\nmailcmd: /bin/true\novmethod: tradindexed\n"
        "hismethod: hisv6\nenableoverview: true\npathhost: test.localdomain\ndomain: localdomain\n"
        "server: 127.0.0.1\nbindaddress: 127.0.0.1\nport: " + std::to_string(port_) +
        "\nnoreader: false\nnnrpdloadlimit: 0\npathnews: /usr/lib/news\npathbin: " + bindir + "\n";
    for (const char* p : {"db", "etc", "run", "log", "http", "tmp", "spool"})
      conf += std::string("path") + p + ": " + d + "/" + p + "\n";
    spitfile(d + "/etc/inn.conf", conf);
    spitfile(d + "/etc/newsfeeds", "ME:*::\n");
    spitfile(d + "/etc/incoming.conf", "");  // no feeding peers: every connection is a reader
    spitfile(d + "/etc/readers.conf",
             "auth \"local\" {\n hosts: \"127.0.0.1\"\n default: \"<local>\"\n}\n"
             "access \"local\" {\n users: \"<local>\"\n newsgroups: \"*\"\n access: RP\n}\n");
    spitfile(d + "/etc/storage.conf", "method tradspool {\n newsgroups: *\n class: 0\n}\n");
    std::string active = "control 0000000000 0000000001 n\ncontrol.cancel 0000000000 0000000001 n\n"
                         "junk 0000000000 0000000001 n\n";
    for (const auto& g : groups) active += g + " 0000000000 0000000001 y\n";
    spitfile(d + "/db/active", active);
    for (const char* f : {"newsgroups", "active.times", "history"}) spitfile(d + "/db/" + f, "");
    const passwd* news = ::getpwnam("news");
    if (!news) return;
    ::chmod(d.c_str(), 0755);
    for (auto& e : fs::recursive_directory_iterator(d))
      if (::chown(e.path().c_str(), news->pw_uid, news->pw_gid) != 0) return;
    if (::chown(d.c_str(), news->pw_uid, news->pw_gid) != 0) return;
    const std::string env = "INNCONF=" + d + "/etc/inn.conf";
    // The empty history database, made as news.
    if (run({"/bin/su", "news", "-s", "/bin/sh", "-c",
             "cd " + d + "/db && " + env + " " + bindir + "/makedbz -i -o -s 1000"}) != 0)
      return;
    pid_ = spawn({std::string(bindir) + "/innd", "-f"}, env);
    // Ready once it listens (bounded).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      if (test::listening(port_)) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~InnServer() { stop(); }
  InnServer(const InnServer&) = delete;
  InnServer& operator=(const InnServer&) = delete;

  // The port, 0 when innd did not start.
  int port() const { return ready_ ? port_ : 0; }
  // What innd logged as errors (for a failing test's message).
  std::string errlog() const { return slurpfile(dir_.file("log/errlog")); }

  // innd and the nnrpd it started (one process group): SIGTERM, then
  // SIGKILL after five seconds.
  void stop()
  {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);  // an nnrpd left behind
    pid_ = -1;
  }

 private:
  // Starts args in a process group of its own, with extra in its
  // environment; the process id, -1 when it did not start.
  static pid_t spawn(const std::vector<std::string>& args, const std::string& extra)
  {
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    std::string x = extra;
    if (!x.empty()) envp.push_back(x.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    return pid;
  }

  // Runs args to its end (bounded: 30 seconds); its exit status, -1 when
  // it failed or took too long.
  static int run(const std::vector<std::string>& args)
  {
    pid_t pid = spawn(args, {});
    if (pid <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace dunrik::mailtest
