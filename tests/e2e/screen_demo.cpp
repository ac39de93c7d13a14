// A small program on the real terminal for the script tests: draws frames,
// arrows, blocks and all 256 code-page-437 glyphs in several attributes,
// then reads keys and shows each one decoded, until "q". The first argument
// chooses how it ends after "q": "show" (normally), "fatal" (the fatal
// error path), "throw" (an uncaught exception); in "wait" it never ends by
// itself (the test sends it a signal). A second argument names a file that
// receives the process id.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/settings.h"
#include "base/fatal.h"
#include "platform/screen.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"
#include "ui/terminal_session.h"

using namespace dunrik;

namespace {

void draw()
{
  syssetscreensize(25, 80);
  syssetbackintensity();
  screenwidth = 80;
  screenlines = 25;
  textattr = 0x07;
  clrscr();
  textattr = 0x1E;  // yellow on blue
  fwrt(1, 1, std::string(80, ' '));
  fwrt(3, 1, "Screen demo");
  // A double frame with a single-line rule inside.
  textattr = 0x1F;
  fwrt(2, 3, "\xC9" + std::string(20, '\xCD') + "\xBB");
  fwrt(2, 4, "\xBA" + std::string("  frames and boxes  ") + "\xBA");
  fwrt(2, 5, "\xC7" + std::string(20, '\xC4') + "\xB6");
  fwrt(2, 6, "\xBA" + std::string(" \x18\x19\x1A\x1B \x10\x11\x1E\x1F \xB0\xB1\xB2\xDB\xDC\xDF   ") + "\xBA");
  fwrt(2, 7, "\xC8" + std::string(20, '\xCD') + "\xBC");
  textattr = 0x8F;  // white on bright black
  fwrt(30, 4, "white on bright black");
  textattr = 0x4E;
  fwrt(30, 6, "yellow on red");
  // Every byte of the code page, 32 to a row, the control range included.
  textattr = 0x07;
  for (int row = 0; row < 8; ++row) {
    std::string s;
    for (int i = 0; i < 32; ++i) s += static_cast<char>(row * 32 + i);
    fwrt(3, 10 + row, s);
  }
  textattr = 0x70;
  fwrt(1, 25, std::string(80, ' '));
  fwrt(2, 25, "q: end");
  gotoxy(3, 24);
}

std::string describe(const taste& t)
{
  std::string s;
  for (unsigned char c : t) s += "#" + std::to_string(c);
  if (kb_shift()) s += "S";
  if (kb_ctrl()) s += "C";
  if (kb_alt()) s += "A";
  return s;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string mode = argc > 1 ? argv[1] : "show";
  // The test that sends signals learns whom to send them to.
  if (argc > 2) {
    if (FILE* f = std::fopen(argv[2], "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  std::string error;
  if (!startterminalscreen(error)) {
    std::fprintf(stderr, "screen_demo: %s\n", error.c_str());
    return 2;
  }
  initcharsetsystem();
  initkeysunit();
  draw();
  // Each key read is shown decoded in a slot of ten columns, rows 19 to 23.
  for (int n = 0;; ++n) {
    taste t;
    _get(t);
    if (t == "q") break;
    textattr = 0x07;
    fwrt(1 + (n % 40) % 8 * 10, 19 + (n % 40) / 8, (describe(t) + std::string(10, ' ')).substr(0, 10));
  }
  if (mode == "fatal") fatalerror("screen_demo: fatal end");
  if (mode == "throw") throw std::runtime_error("screen_demo: uncaught");
  if (mode == "wait") {
    textattr = 0x07;
    fwrt(1, 24, "waiting");
    while (true) readkey();
  }
  stopterminalscreen();
  std::puts("screen_demo: normal end");
  return 0;
}
