/*
 * Writes straight to standard output and waits for one key, saving the terminal's settings before
 * the wait and restoring them after it.
 */
#include "platform/conswait.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dunrik {

void consolewrite(std::string_view s)
{
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

bool consolewaitkey()
{
  if (!::isatty(STDIN_FILENO)) return false;
  termios old;
  if (::tcgetattr(STDIN_FILENO, &old) != 0) return false;
  termios raw = old;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  char c;
  // Only an interrupted read is repeated; end of input or another error ends the wait like a key.
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  // A key that sends a sequence (cursor keys) must not reach the program.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
  return true;
}

}  // namespace dunrik
