#include "platform/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "platform/keys_console.h"
#include "platform/keys_decoder.h"
#include "platform/screen.h"
#include "platform/screen_glyphs.h"

// Last, since they define macros (lines, columns, clear, ...) that clash
// with names of this program.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#undef clear
#undef erase
#undef move
#undef refresh
#undef timeout

namespace dunrik {

namespace {

constexpr const char* kOtherKeysOn = "\x1b[>4;1m";
constexpr const char* kOtherKeysOff = "\x1b[>4m";

// Below this size the screen cannot be shown; a notice stands in its place.
constexpr int kMinCols = 80, kMinLines = 25;

// DOS colour numbers (blue is 1) to the terminal's (red is 1).
constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalScreen : public ScreenBackend {
 public:
  void displaysize(int& cols, int& lines) override
  {
    cols = COLS;
    lines = LINES;
  }
  void present() override;
  int readinput(int timeout_ms) override;

  void start();
  void repaintall() { shown_.clear(); }
  std::string smalltext = "The terminal is too small: at least 80 x 25 characters are needed.";

 private:
  static bool toosmall() { return COLS < kMinCols || LINES < kMinLines; }
  void drawsmall();
  void drawcell(int x, int y, ScreenCell c);
  short pairof(short fg, short bg);

  std::vector<ScreenCell> shown_;  // what the terminal shows; empty: unknown
  int showncols_ = 0, shownlines_ = 0;
  int colours_ = 0;  // 0 (none), 8 or 16
  std::array<short, 256> pairs_{};
  short nextpair_ = 1;
  std::array<wchar_t, 256> glyphs_{};
};

TerminalScreen terminal;
SCREEN* screen = nullptr;
volatile sig_atomic_t isopen = 0;
volatile sig_atomic_t hungup = 0;
bool everopened = false;  // the terminal was ours once: it can hang up
bool otherkeys = false;
termios saved{};
// Written by the signal handler, which may call nothing but write().
char resetseq[256];
std::size_t resetlen = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction oldactions[sizeof kSignals / sizeof kSignals[0]];
bool handlersset = false;
std::terminate_handler oldterminate = nullptr;

void appendcap(const char* name)
{
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return;
  std::size_t n = std::strlen(s);
  // Only plain strings: padding and parameters are not for write().
  if (std::strchr(s, '$') || std::strchr(s, '%') || resetlen + n >= sizeof resetseq) return;
  std::memcpy(resetseq + resetlen, s, n);
  resetlen += n;
}

// Sequences outside ncurses' own output (which is flushed before).
void rawwrite(const char* s)
{
  ssize_t r = ::write(STDOUT_FILENO, s, std::strlen(s));
  (void)r;
}

void onsignal(int sig)
{
  if (sig == SIGHUP) {
    hungup = 1;  // the program ends at its next keyboard read
    return;
  }
  if (isopen) {
    isopen = 0;
    ssize_t r = ::write(STDOUT_FILENO, resetseq, resetlen);
    (void)r;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == sig) ::sigaction(sig, &oldactions[i], nullptr);
  ::raise(sig);
}

void onterminate()
{
  terminalclose();
  if (oldterminate) oldterminate();
  std::abort();
}

void onexit() { terminalclose(); }

void installhandlers()
{
  if (handlersset) return;
  handlersset = true;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction now{};
    ::sigaction(kSignals[i], nullptr, &oldactions[i]);
    if (oldactions[i].sa_handler == SIG_IGN) continue;  // ignored by whoever started us
    now.sa_handler = onsignal;
    sigemptyset(&now.sa_mask);
    ::sigaction(kSignals[i], &now, nullptr);
  }
  oldterminate = std::set_terminate(onterminate);
  std::atexit(onexit);
}

// Keys as the terminal's description spells them, beside the general rules.
void addterminfokeys(KeyDecoder& dec)
{
  struct Cap {
    const char* name;
    std::uint8_t scan;
  };
  static const Cap caps[] = {
      {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},
      {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kb2", 76},   {"kf1", 59},
      {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},   {"kf7", 65},
      {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133}, {"kf12", 134},
  };
  for (const Cap& c : caps) {
    const char* s = tigetstr(c.name);
    if (!s || s == reinterpret_cast<const char*>(-1) || s[0] != '\x1b' || !s[1]) continue;
    dec.addsequence(s, DecodedKey{std::string{'\0', static_cast<char>(c.scan)}, 0});
  }
  const char* cbt = tigetstr("kcbt");
  if (cbt && cbt != reinterpret_cast<const char*>(-1) && cbt[0] == '\x1b' && cbt[1])
    dec.addsequence(cbt, DecodedKey{std::string{'\0', '\x0f'}, kShiftLeft});
  const char* kbs = tigetstr("kbs");
  if (kbs && kbs != reinterpret_cast<const char*>(-1) && kbs[0] && !kbs[1])
    dec.setbackspace(static_cast<unsigned char>(kbs[0]));
}

// The glyph each byte is drawn as. Where the terminal's charset lacks a
// glyph (a terminal that is not UTF-8), lines become - | +, blocks # and
// the rest ?.
void makeglyphs(std::array<wchar_t, 256>& glyphs, bool utf8)
{
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp437glyph(static_cast<std::uint8_t>(b));
    wchar_t wc = static_cast<wchar_t>(g);
    if (!utf8 && g >= 0x80) {
      char mb[MB_LEN_MAX];
      std::mbstate_t st{};
      if (std::wcrtomb(mb, wc, &st) == static_cast<std::size_t>(-1)) {
        if (b == 0xB3 || b == 0xBA) wc = L'|';
        else if (b == 0xC4 || b == 0xCD) wc = L'-';
        else if ((b >= 0xB4 && b <= 0xDA)) wc = L'+';
        else if ((b >= 0xB0 && b <= 0xB2) || (b >= 0xDB && b <= 0xDF)) wc = L'#';
        else wc = L'?';
      }
    }
    glyphs[b] = wc;
  }
}

void TerminalScreen::start()
{
  shown_.clear();
  pairs_.fill(0);
  nextpair_ = 1;
  colours_ = 0;
  if (has_colors() && start_color() == OK) colours_ = COLORS >= 16 ? 16 : 8;
  const char* cs = nl_langinfo(CODESET);
  makeglyphs(glyphs_, cs && std::strcmp(cs, "UTF-8") == 0);
}

short TerminalScreen::pairof(short fg, short bg)
{
  short& p = pairs_[fg * 16 + bg];
  if (p == 0) {
    if (nextpair_ >= COLOR_PAIRS) return 0;  // out of pairs: default colours
    p = nextpair_++;
    init_pair(p, fg, bg);
  }
  return p;
}

void TerminalScreen::drawcell(int x, int y, ScreenCell c)
{
  const int fg = c.attr & 0x0F;
  const int bg = (c.attr >> 4) & 0x07;
  const bool bit7 = c.attr & 0x80;
  const bool bright = backintensity();
  attr_t a = A_NORMAL;
  short pair = 0;
  if (bit7 && !bright) a |= A_BLINK;
  if (colours_ == 16) {
    pair = pairof(static_cast<short>(kAnsi[fg & 7] + (fg & 8)), static_cast<short>(kAnsi[bg] + (bit7 && bright ? 8 : 0)));
  } else if (colours_ == 8) {
    pair = pairof(kAnsi[fg & 7], kAnsi[bg]);
    if (fg & 8) a |= A_BOLD;
  } else {
    if (bg != 0) a |= A_REVERSE;
    if (fg & 8) a |= A_BOLD;
  }
  wchar_t wc[2] = {glyphs_[c.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, wc, a, pair, nullptr);
  mvwadd_wch(stdscr, y, x, &cc);
}

// The notice, word-wrapped to the terminal's width, in its middle.
void TerminalScreen::drawsmall()
{
  werase(stdscr);
  const std::string text = smalltext + " (" + std::to_string(COLS) + " x " + std::to_string(LINES) + ")";
  const std::size_t w = static_cast<std::size_t>(std::max(COLS, 1));
  std::vector<std::string> rows;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t n = std::min(w, text.size() - p);
    if (p + n < text.size()) {
      const std::size_t b = text.rfind(' ', p + n);
      if (b != std::string::npos && b > p) n = b - p;
    }
    rows.push_back(text.substr(p, n));
    p += n;
    while (p < text.size() && text[p] == ' ') ++p;
  }
  const int top = std::max(0, (LINES - static_cast<int>(rows.size())) / 2);
  for (std::size_t r = 0; r < rows.size() && top + static_cast<int>(r) < LINES; ++r) {
    const int left = std::max(0, (COLS - static_cast<int>(rows[r].size())) / 2);
    for (std::size_t i = 0; i < rows[r].size(); ++i)
      drawcell(left + static_cast<int>(i), top + static_cast<int>(r),
               ScreenCell{static_cast<std::uint8_t>(rows[r][i]), 7});
  }
  curs_set(0);
  shown_.clear();  // the screen comes back whole
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalScreen::present()
{
  if (toosmall()) {
    drawsmall();
    return;
  }
  const int cols = pagecols(), lines = pagelines();
  const ScreenCell* cells = pagecells();
  const bool full = shown_.empty() || showncols_ != cols || shownlines_ != lines;
  if (full) {
    werase(stdscr);
    shown_.assign(static_cast<std::size_t>(cols) * lines, ScreenCell{});
    showncols_ = cols;
    shownlines_ = lines;
  }
  const int w = std::min(cols, COLS), h = std::min(lines, LINES);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * cols + x;
      if (!full && cells[i] == shown_[i]) continue;
      drawcell(x, y, cells[i]);
      shown_[i] = cells[i];
    }
  }
  const int cx = cursorx() - 1, cy = cursory() - 1;
  const bool inside = cx >= 0 && cy >= 0 && cx < w && cy < h;
  const CursorShape shape = inside ? cursorshape() : CursorShape::hidden;
  curs_set(shape == CursorShape::hidden ? 0 : shape == CursorShape::block ? 2 : 1);
  if (inside) wmove(stdscr, cy, cx);
  wnoutrefresh(stdscr);
  doupdate();
}

int TerminalScreen::readinput(int timeout_ms)
{
  while (true) {
    wtimeout(stdscr, timeout_ms < 0 ? -1 : timeout_ms);
    int c = wgetch(stdscr);
    if (c == KEY_RESIZE) {
      repaintall();
      if (screenresizehook) screenresizehook(COLS, LINES);
      present();
      if (timeout_ms < 0) continue;
      return -1;
    }
    if (c == ERR) {
      if (terminalhungup()) {
        if (terminalhanguphook) {
          terminalhanguphook();
        } else {
          terminalclose();
          ::signal(SIGHUP, SIG_DFL);
          ::raise(SIGHUP);
        }
      }
      return -1;
    }
    // Keys typed at a screen that cannot be seen are dropped.
    if (toosmall()) {
      if (timeout_ms < 0) continue;
      return -1;
    }
    // Ctrl-L draws the terminal's picture anew from the page (a terminal
    // that lost it shows the screen whole again); the key goes on as typed.
    if (c == 0x0c) {
      clearok(curscr, TRUE);
      repaintall();
    }
    if (c >= 0 && c <= 255) return c;
  }
}

}  // namespace

std::function<void()> terminalhanguphook;

bool terminalhungup()
{
  if (hungup) return true;
  termios t;
  if (everopened && ::tcgetattr(STDIN_FILENO, &t) != 0 && errno == EIO) hungup = 1;
  return hungup;
}

bool terminalopen(std::string& error)
{
  if (isopen) return true;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output are no terminal";
    return false;
  }
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
    return false;
  }
  std::setlocale(LC_CTYPE, "");
  // Our handlers go first, so that ncurses keeps its own away from them.
  installhandlers();
  everopened = true;
  screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    const char* t = std::getenv("TERM");
    error = std::string("cannot use terminal type ") + (t ? t : "(none)");
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  // A screen goes out in one write. ncurses flushes after every cursor
  // move until it has left and resumed the screen once, and looks for
  // typed keys between lines (each look another flush): a screen would
  // reach the terminal in dozens of pieces, each waking its reader.
  typeahead(-1);
  endwin();
  doupdate();

  KeyDecoder& dec = conskeydecoder();
  dec.reset();
  const char* cs = nl_langinfo(CODESET);
  dec.setutf8(cs && std::strcmp(cs, "UTF-8") == 0);
  if (const char* d = std::getenv("ESCDELAY")) {
    int ms = std::atoi(d);
    if (ms > 0 && ms <= 10000) dec.setescdelay(ms);
  }
  addterminfokeys(dec);

  // modifyOtherKeys where the terminal speaks xterm's dialect.
  const char* t = std::getenv("TERM");
  otherkeys = t && (std::strncmp(t, "xterm", 5) == 0 || std::strncmp(t, "tmux", 4) == 0);

  resetlen = 0;
  if (otherkeys) {
    std::memcpy(resetseq, kOtherKeysOff, std::strlen(kOtherKeysOff));
    resetlen = std::strlen(kOtherKeysOff);
  }
  appendcap("sgr0");
  appendcap("cnorm");
  appendcap("rmcup");

  terminal.start();
  isopen = 1;
  setscreenbackend(&terminal);
  terminal.present();
  if (otherkeys) rawwrite(kOtherKeysOn);
  return true;
}

bool terminalisopen() { return isopen; }

void setterminalsmalltext(const std::string& cp437)
{
  terminal.smalltext = cp437;
  if (isopen) terminal.present();
}

void terminalclose()
{
  if (!isopen) return;
  isopen = 0;
  setscreenbackend(nullptr);
  curs_set(1);
  endwin();
  std::fflush(stdout);
  if (otherkeys) rawwrite(kOtherKeysOff);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void terminalsuspend()
{
  if (!isopen) return;
  curs_set(1);
  endwin();
  std::fflush(stdout);
  if (otherkeys) rawwrite(kOtherKeysOff);
}

void terminalresume()
{
  if (!isopen) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
  terminal.repaintall();
  terminal.present();
  if (otherkeys) rawwrite(kOtherKeysOn);
}

}  // namespace dunrik
