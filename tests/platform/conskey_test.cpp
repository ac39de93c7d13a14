// The key of the start's question, read in raw mode: a Ctrl-C during the
// read ends the program and leaves the terminal in the mode it had.
#include "platform/conskey.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace dunrik {
namespace {

// Polls cond for at most five seconds.
template <class F>
bool within5s(F cond)
{
  for (int i = 0; i < 500; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ConsoleKey, CtrlCDuringTheReadRestoresTheTerminal)
{
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string name = ::ptsname(master);
  const int slave = ::open(name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_TRUE((before.c_lflag & ICANON) && (before.c_lflag & ECHO) && (before.c_lflag & ISIG));

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The pty becomes the child's controlling terminal, so that Ctrl-C
    // reaches it as SIGINT.
    ::setsid();
    const int fd = ::open(name.c_str(), O_RDWR);
    if (fd < 0) ::_exit(3);
    ::dup2(fd, STDIN_FILENO);
    ::signal(SIGINT, SIG_DFL);
    rawconsolekey();
    ::_exit(0);
  }
  termios now{};
  EXPECT_TRUE(within5s([&] { return ::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON); }));
  ASSERT_EQ(::write(master, "\x03", 1), 1);
  int status = 0;
  const bool ended = within5s([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  EXPECT_TRUE(now.c_lflag & ICANON);
  EXPECT_TRUE(now.c_lflag & ECHO);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace dunrik
