// A damaging line between two descriptors (pty ends): uucp_mitm.py in a
// process of its own, which flips one byte in every `every` bytes of each
// direction and, with `drop`, loses one in every `drop`. Killed when the
// object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace dunrik::test {

class Noise {
 public:
  Noise(int a, int b, const std::string& errfile, long every = 10240, long drop = 0)
  {
    // The copies without close-on-exec are made before the fork, and so is
    // every string: the child of a process with threads must not allocate.
    const int da = ::dup(a), db = ::dup(b);
    const std::string script = std::string(DUNRIK_SOURCE_DIR) + "/tests/transport/uucp_mitm.py", sa = std::to_string(da),
                      sb = std::to_string(db), se = std::to_string(every), sd = std::to_string(drop);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int err = ::open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0) ::dup2(err, 2);
      ::execlp("python3", "python3", script.c_str(), sa.c_str(), sb.c_str(), se.c_str(), sd.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(da);
    ::close(db);
  }
  ~Noise()
  {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Noise(const Noise&) = delete;
  Noise& operator=(const Noise&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace dunrik::test
