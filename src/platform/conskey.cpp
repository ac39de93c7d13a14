#include "platform/conskey.h"

#include <signal.h>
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

// A signal that ends the program during the read (Ctrl-C, a hang-up)
// finds the terminal's mode restored first; then it takes its former course.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction former[sizeof kSignals / sizeof kSignals[0]];
termios cooked{};
volatile sig_atomic_t inraw = 0;

void onsignal(int sig)
{
  if (inraw) {
    inraw = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
  }
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == sig) ::sigaction(sig, &former[i], nullptr);
  ::raise(sig);
}

// Raw mode for the lifetime of the object, with the handlers above.
class RawMode {
 public:
  explicit RawMode(const termios& old)
  {
    cooked = old;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      ::sigaction(kSignals[i], nullptr, &former[i]);
      if (former[i].sa_handler == SIG_IGN) continue;  // ignored by whoever started us
      struct sigaction now{};
      now.sa_handler = onsignal;
      sigemptyset(&now.sa_mask);
      ::sigaction(kSignals[i], &now, nullptr);
    }
    termios raw = old;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    inraw = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawMode()
  {
    inraw = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
      if (former[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &former[i], nullptr);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

}  // namespace

char rawconsolekey()
{
  std::fflush(stdout);
  termios old{};
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &old) != 0) return readbyte();
  RawMode raw(old);
  return readbyte();
}

}  // namespace dunrik
