// Taylor uucico as the far end of our UUCP call: uucico and its tools
// copied into a temporary directory with a configuration of their own, run
// as slave on the far side of a line (a pty, or anything with a
// descriptor) and killed after a bounded wait.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "uucp_fixture.h"

namespace dunrik::test {

namespace fs = std::filesystem;

inline constexpr const char* kUucico = "/usr/lib/uucp/uucico";

// The far end: uucico and its tools copied into the temporary directory
// (the installed ones are set-user-id and keep to their own spool), a
// configuration for the system "farend" that knows "dunrik".
class FarEnd {
 public:
  // extra: further lines of the system's entry (protocol parameters).
  FarEnd(const std::string& root, char protocol, const std::string& extra = "") : root_(root)
  {
    for (const char* d : {"spool", "pub", "log", "lock"}) fs::create_directories(root_ + "/" + d);
    for (const auto& [from, to] : {std::pair{kUucico, "uucico"}, {"/usr/bin/uucp", "uucp"}, {"/usr/bin/uux", "uux"}})
      fs::copy_file(from, root_ + "/" + to, fs::copy_options::overwrite_existing);
    writefile(root_ + "/config", "nodename farend\nspool " + root_ + "/spool\npubdir " + root_ +
                                     "/pub\nlogfile " + root_ + "/log/Log\nstatfile " + root_ +
                                     "/log/Stats\ndebugfile " + root_ + "/log/Debug\nlockdir " + root_ +
                                     "/lock\nsysfile " + root_ + "/sys\nportfile " + root_ + "/port\n");
    writefile(root_ + "/sys", std::string("system dunrik\ncalled-login ANY\nprotocol ") + protocol +
                                  "\ncommands rmail rnews\nlocal-send /\nlocal-receive " + root_ +
                                  "/pub\nremote-send " + root_ + "/pub\nremote-receive " + root_ + "/pub\n" + extra);
    writefile(root_ + "/port", std::string("port stdinport\ntype stdin\nreliable true\nprotocol ") + protocol + "\n");
    // uucico, when started by root, works as the uucp user
    for (const auto& e : fs::recursive_directory_iterator(root_))
      fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(root_, fs::perms::all, fs::perm_options::add);
  }
  ~FarEnd() { stop(); }

  // Runs one of uucico's tools on the configuration (queueing only).
  void tool(const std::string& cmdline)
  {
    const std::string cmd = "cd " + root_ + " && ./" + cmdline + " >>" + root_ + "/log/tools 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmdline << ": " << slurp(root_ + "/log/tools");
  }

  // From now on uucico asks for a login name and password ("login:",
  // "Password:") before it greets the caller, and takes only user with
  // password; a wrong login it logs as "Bad login" and hangs up.
  void requirelogin(const std::string& user, const std::string& password)
  {
    std::ofstream(root_ + "/config", std::ios::app) << "passwdfile " << root_ << "/passwd\n";
    writefile(root_ + "/passwd", user + " " + password + "\n");
    fs::permissions(root_ + "/passwd", fs::perms::all, fs::perm_options::add);
    login_ = true;
  }

  // The caller may have other threads: the child only calls what is safe
  // after a fork (another thread may hold the allocator's lock), so every
  // string is made before it.
  void start(int fd)
  {
    const std::string errlog = root_ + "/log/stderr", prog = root_ + "/uucico", config = root_ + "/config";
    std::vector<const char*> argv{"uucico", "-I", config.c_str(), "-p", "stdinport", "-q", "-x", debugopts.c_str()};
    if (login_) argv.push_back("-l");
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      int err = ::open(errlog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      if (err >= 0) ::dup2(err, 2);
      if (::chdir(root_.c_str()) != 0) ::_exit(126);
      ::execv(prog.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
  }
  // Waits at most the given time for uucico to end, then kills it; once it
  // has logged the end of the call it is not waited for further.
  void stop(std::chrono::milliseconds bound = std::chrono::seconds(10))
  {
    if (pid_ <= 0) return;
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      const std::string l = log();
      if (std::chrono::steady_clock::now() >= until || l.find("Call complete") != std::string::npos ||
          l.find("Call failed") != std::string::npos) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  std::string log() { return slurp(root_ + "/log/Log"); }
  std::string debug() { return slurp(root_ + "/log/Debug") + slurp(root_ + "/log/stderr"); }
  // A file anywhere under the spool.
  std::string spoolfile(const std::string& name)
  {
    for (const auto& e : fs::recursive_directory_iterator(root_ + "/spool"))
      if (e.path().filename() == name) return e.path().string();
    return {};
  }
  const std::string& root() const { return root_; }

  // uucico's debugging (-x) for the next start.
  std::string debugopts = "handshake,proto,execute,spooldir";

 private:
  std::string root_;
  pid_t pid_ = -1;
  bool login_ = false;
};

}  // namespace dunrik::test
