// Terminal mode on the real terminal, for the script test: a host on the
// other end of a socket pair sends text with colours and cursor moves and
// with sequences a real terminal would obey (window title, full reset,
// alternate screen); terminal mode must draw it into the screen cells only.
// The host answers every key it gets with "got: <key>". Alt-X ends.
// The first argument is the resource file.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "base/settings.h"
#include "base/resource.h"
#include "netcall/terminal.h"
#include "objcom/fdstream.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"
#include "../e2e/demo_start.h"

using namespace dunrik;

namespace {

void host(int fd)
{
  const std::string script =
      "\x1b]0;PWNED\x07"                 // window title
      "\x1b" "c"                         // full reset
      "\x1b[?1049h"                      // alternate screen
      "\x1b[2J\x1b[5;10H\x1b[1;33mHELLO\x1b[0m"
      "\x1b[8;1Hplain \x1b[7mreverse\x1b[0m text\r\n"
      "ready> ";
  ::send(fd, script.data(), script.size(), MSG_NOSIGNAL);
  for (;;) {
    char c;
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n <= 0) break;
    if (c >= 0x21 && c < 0x7f) {
      std::string answer = std::string("\r\ngot: ") + c + "\r\nready> ";
      ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: termmode_demo RESOURCEFILE\n");
    return 2;
  }
  openresource(argv[1]);
  if (!test::startdemoscreen("termmode_demo")) return 2;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 2;
  std::thread peer(host, sv[0]);
  termstatus = true;
  {
    TTerminalMode t(std::make_unique<TFdStream>(sv[1]), true, true, "", "");
    t.run(true);
  }
  peer.join();
  stopterminalscreen();
  closeresource();
  std::puts("termmode_demo: normal end");
  return 0;
}
