// A peer program for the Fido mailer's interop tests: started on one end
// of a test line (its standard input and output), in a directory of its
// own, with its standard error in a file; waited for with a bound and
// killed when the test is done with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dunrik::test {

inline std::string readfile(const std::filesystem::path& p)
{
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// n random bytes (seeded) into the file p.
inline void writerandom(const std::filesystem::path& p, std::size_t n, unsigned seed)
{
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  std::ofstream(p, std::ios::binary) << s;
}

class PeerProcess {
 public:
  PeerProcess(int fd, const std::filesystem::path& dir, const std::filesystem::path& errfile,
              std::vector<std::string> argv)
  {
    // Made before the fork: the child of a process with threads must not
    // allocate.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      int err = ::open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) ::dup2(err, 2);
      ::setpgid(0, 0);  // its own group: killing it takes its children too
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  ~PeerProcess() { kill(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Waits (bounded) for the program to end; its exit status, or -1 when it
  // had to be killed.
  int wait(std::chrono::milliseconds bound)
  {
    auto until = std::chrono::steady_clock::now() + bound;
    while (pid_ > 0) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      if (std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    return -1;
  }
  void kill()
  {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace dunrik::test
