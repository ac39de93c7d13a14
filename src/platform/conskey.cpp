#include "platform/conskey.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dunrik {

namespace {

char readbyte()
{
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return static_cast<char>(c);
    if (n < 0 && errno == EINTR) continue;
    return '\r';
  }
}

}  // namespace

char rawconsolekey()
{
  std::fflush(stdout);
  termios old{};
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &old) != 0) return readbyte();
  termios raw = old;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const char c = readbyte();
  ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
  return c;
}

}  // namespace dunrik
