#include "platform/system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/dosfile.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/terminal.h"

extern char** environ;

namespace dunrik {

namespace {

// Longest single argument Linux passes to a program (MAX_ARG_STRLEN).
constexpr std::size_t maxargument = 32 * 4096 - 1;

std::string printcmd = "lpr";

std::string searchpath(std::string_view prog)
{
  std::string path = dunrik::getenv("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {  // an empty entry would mean the current directory
      std::string cand = dir + (dir.back() == '/' ? "" : "/") + std::string(prog);
      struct stat st;
      if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return cand;
    }
    start = end + 1;
  }
  return {};
}

// Seconds a program gets to end after a hang-up before it is killed.
constexpr int kHangupGrace = 5;

// Waits for the program; each runs between looks (at least every 20 ms
// when given, else every 200 ms). After a hang-up of the terminal the
// program (and its process group, when it has one of its own) gets SIGHUP,
// and SIGKILL when it is still there kHangupGrace seconds later: whatever
// runs in the foreground, the program gets its turn to shut down.
long waitfor(pid_t pid, const std::function<void()>& each = {})
{
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool asked = false;
  std::chrono::steady_clock::time_point killat;
  long rc;
  for (;;) {
    if (each) each();
    int status;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      rc = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -162;
      break;
    }
    if (r < 0 && errno != EINTR) {
      rc = -doserror(errno);
      break;
    }
    if (terminalhungup()) {
      const pid_t group = ::getpgid(pid);
      const int sig = !asked ? SIGHUP : std::chrono::steady_clock::now() >= killat ? SIGKILL : 0;
      if (sig != 0) {
        ::kill(pid, sig);
        if (group > 0 && group != ::getpgrp()) ::kill(-group, sig);
      }
      if (!asked) killat = std::chrono::steady_clock::now() + std::chrono::seconds(kHangupGrace);
      asked = true;
    }
    const int ms = each ? 20 : 200;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, ms);
    } else {
      sysdelay(each ? 20 : 5);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return rc;
}

struct TempDir {
  std::string path;
  pid_t owner = 0;
  ~TempDir()
  {
    if (!path.empty() && owner == ::getpid()) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  }
};

std::string nearestexisting(std::string_view path)
{
  std::string p = path.empty() ? "." : dospath(path);
  struct stat st;
  while (::stat(p.c_str(), &st) != 0) {
    auto slash = p.find_last_of('/', p.size() > 1 ? p.size() - 2 : 0);
    if (slash == std::string::npos) return ".";
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
  return p;
}

}  // namespace

std::string getenv(std::string_view envvar)
{
  const char* v = std::getenv(std::string(envvar).c_str());
  return v ? v : "";
}

std::string shellquote(std::string_view s)
{
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

namespace {

// Starts /bin/sh -c command, its standard input from stdinfd and its
// standard output and error to outfd when those are not -1; the child gets
// the default action for SIGPIPE back, and with ownsession a session of its
// own, without a controlling terminal.
int spawnshell(std::string_view command, int stdinfd, pid_t& pid, int outfd = -1, bool ownsession = false)
{
  if (command.size() > maxargument) return E2BIG;
  std::string cmd(command);
  char sh[] = "/bin/sh", dashc[] = "-c";
  char* argv[] = {sh, dashc, cmd.data(), nullptr};
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_init(&actions);
  sigset_t deflt;
  sigemptyset(&deflt);
  sigaddset(&deflt, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attr, &deflt);
  ::posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | (ownsession ? POSIX_SPAWN_SETSID : 0)));
  if (stdinfd >= 0) ::posix_spawn_file_actions_adddup2(&actions, stdinfd, STDIN_FILENO);
  if (outfd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, outfd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, outfd, STDERR_FILENO);
  }
  int err = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, childenvironment());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  return err;
}

}  // namespace

long sysshell(std::string_view command, bool noinput, std::string* output)
{
  pid_t pid;
  if (!noinput) {
    const int err = spawnshell(command, -1, pid);
    if (err != 0) return -doserror(err);
    return waitfor(pid);
  }
  if (output) output->clear();
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return -doserror(errno);
  // The output is kept in memory, not in a pipe: a program that writes
  // much never waits for a reader.
  const int out = output ? ::memfd_create("dunrik-output", MFD_CLOEXEC) : -1;
  if (output && out < 0) {
    const int e = errno;
    ::close(null);
    return -doserror(e);
  }
  const int err = spawnshell(command, null, pid, out, true);
  ::close(null);
  if (err != 0) {
    if (out >= 0) ::close(out);
    return -doserror(err);
  }
  const long rc = waitfor(pid);
  if (out >= 0) {
    constexpr off_t keep = 4096;
    const off_t size = std::max<off_t>(::lseek(out, 0, SEEK_END), 0);
    const off_t from = size > keep ? size - keep : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    const ssize_t n = size > 0 ? ::pread(out, text.data(), text.size(), from) : 0;
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    *output = std::move(text);
    ::close(out);
  }
  return rc;
}

long sysshelltrackcwd(std::string_view command, std::string& finalcwd)
{
  finalcwd.clear();
  pid_t pid;
  int err = spawnshell(command, -1, pid);
  if (err != 0) return -doserror(err);
  const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
  return waitfor(pid, [&] {
    std::error_code ec;
    const auto cwd = std::filesystem::read_symlink(link, ec);
    if (!ec && !cwd.empty()) finalcwd = cwd.string();
  });
}

int syspipeto(std::string_view command, long& pid, int outfd)
{
  pid = 0;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -doserror(errno);
  // The program writing to a printer or filter must not die when the
  // reader ends early: a failed write is an error like any other.
  static bool ignored = (::signal(SIGPIPE, SIG_IGN), true);
  (void)ignored;
  pid_t child;
  int err = spawnshell(command, fds[0], child, outfd);
  ::close(fds[0]);
  if (err != 0) {
    ::close(fds[1]);
    return -doserror(err);
  }
  pid = child;
  return fds[1];
}

long syswait(long pid) { return waitfor(static_cast<pid_t>(pid)); }


long sysexec(std::string_view path, std::string_view cmdline)
{
  std::string prog(path);
  if (prog.find('/') == std::string::npos && prog.find('\\') == std::string::npos) {
    std::string found = searchpath(prog);
    if (found.empty()) return -2;
    prog = found;
  } else {
    prog = dospath(prog);
  }
  struct stat st;
  if (::stat(prog.c_str(), &st) != 0) return -doserror(errno);
  if (!S_ISREG(st.st_mode) || ::access(prog.c_str(), X_OK) != 0) return -5;
  // The path reaches the shell as a reference to the child's environment.
  CommandValues values;
  std::string command = values.form("exec $PROGRAM", {{"$PROGRAM", prog}});
  if (!cmdline.empty()) {
    command += ' ';
    command += cmdline;
  }
  return sysshell(command);
}

std::string ownexedir()
{
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  return dir.empty() || dir.back() != '/' ? dir + "/" : dir;
}

char sysgetmaxdrive() { return 'C'; }

std::uint8_t sysgetdrivetype(char drive)
{
  return (drive == 'C' || drive == 'c') ? 1 : 0;
}

std::int64_t diskfree(std::string_view path)
{
  struct statvfs vs;
  if (::statvfs(nearestexisting(path).c_str(), &vs) != 0) return -1;
  return static_cast<std::int64_t>(vs.f_bavail) * static_cast<std::int64_t>(vs.f_frsize);
}

std::int64_t disksize(std::string_view path)
{
  struct statvfs vs;
  if (::statvfs(nearestexisting(path).c_str(), &vs) != 0) return -1;
  return static_cast<std::int64_t>(vs.f_blocks) * static_cast<std::int64_t>(vs.f_frsize);
}

void sysdelay(unsigned ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sysbeep(unsigned, unsigned dur)
{
  if (::isatty(STDOUT_FILENO)) {
    (void)!::write(STDOUT_FILENO, "\a", 1);
  }
  sysdelay(dur);
}

std::string gettimezone()
{
  std::string tz = getenv("TZ");
  if (!tz.empty()) return tz;
  ::tzset();
  return ::tzname[0] ? ::tzname[0] : "";
}

bool sysoutputredirected() { return !::isatty(STDOUT_FILENO); }

namespace {

// Where the private temporary directories are made, with a trailing slash.
std::string tempbase()
{
  std::string base = getenv("TMPDIR");
  struct stat st;
  if (base.empty() || base[0] != '/' || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) base = "/tmp";
  if (base.back() != '/') base += '/';
  return base;
}

}  // namespace

int removestaleprivatetempdirs()
{
  const std::string base = tempbase();
  const std::string own = privatetempdir();
  int removed = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    // "dunrik-" digits "-" unique part
    if (name.rfind("dunrik-", 0) != 0) continue;
    const std::size_t dash = name.find('-', 7);
    if (dash == std::string::npos || dash == 7 || dash - 7 > 9) continue;
    const std::string digits = name.substr(7, dash - 7);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string path = base + name;
    if (path + "/" == own) continue;
    struct stat st;
    // lstat: a link planted under that name is no directory of ours.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    std::error_code rec;
    std::filesystem::remove_all(path, rec);
    if (!rec) ++removed;
  }
  return removed;
}

const std::string& privatetempdir()
{
  static TempDir dir;
  if (dir.path.empty()) {
    std::string templ = tempbase() + "dunrik-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(templ.data())) {  // mkdtemp makes it 0700
      dir.path = templ + "/";
      dir.owner = ::getpid();
    }
  }
  return dir.path;
}

const std::string& printcommand() { return printcmd; }

void setprintcommand(std::string cmd) { printcmd = std::move(cmd); }

}  // namespace dunrik
