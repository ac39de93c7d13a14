// A small program on the real terminal for the key-loop script test: the
// clock runs in the top row, a shadowed window shows the keys get() returns,
// F1 opens a framed "help" window over it (closed with Esc), "q" ends. On
// its end it writes the process CPU time and the wall time spent since it
// was ready to the file named by its first argument, so that the test can
// tell that waiting for a key sleeps.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/settings.h"
#include "platform/screen.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"
#include "ui/windows.h"
#include "demo_start.h"

using namespace dunrik;

namespace {

double cputime()
{
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void help()
{
  wpushs(20, 60, 8, 14, "Hilfe");
  wrt(22, 10, "help window: Esc closes it");
  taste t;
  do get(t, curoff);
  while (t != keyesc);
  wpop();
}

}  // namespace

int main(int argc, char** argv)
{
  if (!test::startdemoscreen("keyloop_demo")) return 2;
  textattr = 0x07;
  clrscr();
  m2t = true;
  dunrik::timex = 71;
  timey = 1;
  dphback = 0x70;
  fnproc[0][1] = help;
  fwrt(2, 1, "key loop demo");
  wpushs(5, 70, 3, 20, "Tasten");
  wrt(7, 5, "ready: F1 help, q end");
  const double cpu0 = cputime();
  const auto wall0 = std::chrono::steady_clock::now();
  int n = 0;
  for (;;) {
    taste t;
    get(t, curnorm);
    if (t == "q") break;
    std::string s;
    for (unsigned char c : t) s += "#" + std::to_string(c);
    fwrt(7 + (n % 6) * 10, 6 + (n / 6) % 12, (s + "          ").substr(0, 10));
    ++n;
  }
  const double cpu = cputime() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  wpop();
  stopterminalscreen();
  if (argc > 1) {
    if (FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%.6f %.6f\n", cpu, wall);
      std::fclose(f);
    }
  }
  std::puts("keyloop_demo: normal end");
  return 0;
}
