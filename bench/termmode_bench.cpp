// Terminal mode beside cat: 1 MiB of ANSI text (colours, cursor moves,
// erases, plain lines) written into the master side of a pty; terminal mode
// reads the slave side through the serial stream and draws every byte
// into the screen cells, cat reads the same kind of pty and copies to a
// pipe. bench/termmode_vs_cat.sh runs both and prints the comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "base/settings.h"
#include "netcall/terminal.h"
#include "objcom/serialstream.h"
#include "platform/screen.h"

// Both benchmarks push the same generated text through a fresh raw pseudo-terminal per iteration,
// and creating that pair counts as measured time. A writer thread fills the master side while the
// benchmark thread drains the other end, either by stepping the terminal or by reading the pipe
// behind a spawned cat. The terminal run also compares the global screen cells with a dump drawn
// before the loop, so a fast but wrong run is reported as an error.
extern char** environ;

namespace dunrik {
namespace {

constexpr std::size_t kSize = 1 << 20;

const std::string& ansitext()
{
  static const std::string text = [] {
    std::string s;
    const char* words[] = {"netcall", "point", "message", "board", "server", "ZConnect",
                           "terminal", "modem", "CONNECT", "RING", "login:", "password"};
    unsigned seed = 12345;
    // The shift drops the low bits, which repeat after short periods in such a generator; the
    // fixed seed keeps the text the same from run to run.
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    while (s.size() < kSize) {
      unsigned r = rnd() % 100;
      // Of the values 0 to 99, 0 to 7 move the cursor, 8 and 9 erase to the line end, and 10
      // clears the screen one time in 20, about one line in 2000.
      if (r < 8) s += "\x1b[" + std::to_string(1 + rnd() % 24) + ";" + std::to_string(1 + rnd() % 80) + "H";
      else if (r < 10) s += "\x1b[K";
      else if (r == 10 && rnd() % 20 == 0) s += "\x1b[2J";
      for (int w = 0; w < 9; ++w) {
        if (rnd() % 3 == 0) s += "\x1b[" + std::to_string(rnd() % 2) + ";" + std::to_string(30 + rnd() % 8) + "m";
        s += words[rnd() % 12];
        s += rnd() % 7 == 0 ? "\t" : " ";
      }
      s += "\x1b[0m\r\n";
    }
    // The last line can overshoot, so the cut leaves exactly 1048576 bytes, possibly ending inside
    // an escape sequence.
    s.resize(kSize);
    return s;
  }();
  return text;
}

struct Pty {
  int master = -1, slave = -1;
  std::string name;
  Pty()
  {
    char n[256] = {};
    if (::openpty(&master, &slave, n, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    name = n;
    // Without raw mode the line discipline would turn CR into NL, echo the text back to the master
    // and hold bytes until a line is complete.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty()
  {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

void writeall(int fd, const std::string& s)
{
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
  }
}

// What the screen must look like after the whole text: the text drawn
// straight into the cells.
std::string expectedscreen()
{
  resetscreenpage();
  TAnsiTerminal t;
  t.setarea(1, 25);
  t.reset();
  t.write(ansitext());
  return pagedump();
}

void BM_TermModeThroughPty(benchmark::State& state)
{
  const std::string& text = ansitext();
  const std::string expected = expectedscreen();
  termstatus = false;
  terminit.clear();
  for (auto _ : state) {
    resetscreenpage();
    Pty pty;
    // The serial stream, as terminal mode opens it.
    auto line = std::make_unique<tSerialStream>();
    if (!line->hopen(pty.name, 115200, 8, 'N', 1)) {
      state.SkipWithError("cannot open the pty");
      return;
    }
    // Taken before the move empties line; the loop below still asks the stream for its byte count.
    TFdStream* fd = line.get();
    TTerminalMode term(std::move(line), true, true, "", "");  // telnet: no modem init
    term.keysource = {[] { return false; }, [] { return '\0'; }};
    term.screen().setarea(1, 25);
    term.screen().reset();
    // A pty buffers far less than 1 MiB, so writing from the reading thread would block with
    // nobody draining the other side.
    std::thread writer([&] { writeall(pty.master, text); });
    while (fd->totalreceived() < static_cast<int64_t>(text.size()) || fd->charavail()) term.step();
    writer.join();
    state.PauseTiming();
    const char* error = nullptr;
    if (term.received() != static_cast<int64_t>(text.size()))
      error = "bytes were lost on the way";
    else if (pagedump() != expected)
      error = "the screen differs from the text drawn directly";
    state.ResumeTiming();
    if (error) {
      state.SkipWithError(error);
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TermModeThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CatThroughPty(benchmark::State& state)
{
  const std::string& text = ansitext();
  for (auto _ : state) {
    Pty pty;
    int out[2];
    // The flag closes both pipe ends in cat at exec; the copy adddup2 puts on descriptor 1 does
    // not inherit it and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pty.slave, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    pid_t pid = 0;
    char cat[] = "cat";
    char* argv[] = {cat, nullptr};
    int rc = posix_spawnp(&pid, "cat", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
      state.SkipWithError("cannot start cat");
      return;
    }
    std::thread writer([&] { writeall(pty.master, text); });
    std::size_t got = 0;
    char buf[65536];
    // The byte count ends the loop because cat gets no end of input while this process holds the
    // pty open, which is also why it is killed afterwards.
    while (got < text.size()) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    writer.join();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    if (got != text.size()) state.SkipWithError("cat lost bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CatThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace dunrik
