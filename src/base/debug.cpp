#include "base/debug.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <array>
#include <initializer_list>
#include <map>
#include <mutex>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "base/numfmt.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "platform/system.h"
#include "base/resets.h"
#include "base/strings.h"

namespace dunrik {

namespace {

// A badge exactly as a caller spelt it, looked up without building a key.
struct BadgeHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One line of the ring: its time and the text after the time stamp. The
// ring keeps the pieces and formats them only when someone reads it, so a
// line below its badge's level costs a copy into a reused slot.
struct RingLine {
  std::time_t t = 0;
  std::string text;
};

struct LogState {
  bool initialised = false;
  std::map<std::string, int> logbadges;  // upper-case badge -> level
  // Levels by the caller's spelling of a badge; emptied whenever a level
  // changes.
  std::unordered_map<std::string, int, BadgeHash, std::equal_to<>> spelt;
  int dldefault = 4;
  std::array<RingLine, 200> ring;
  std::size_t ringfirst = 0, ringcount = 0;
  unsigned long ringversion = 0;
  std::deque<std::string> lastlogmessages;  // the ring formatted, as of shownversion
  unsigned long shownversion = ~0ul;
  std::string loglast;  // badge, zero byte, message of the last written line
  long logcount = 0;    // repeats of it not written
  int fd = -1;
  std::string logfilename;
};

LogState& st()
{
  static LogState s;
  return s;
}

// The time stamp of a line; formatted once per second, not per line.
std::string_view stamp(std::time_t t)
{
  thread_local std::time_t last = -1;
  thread_local char buf[32];
  if (t != last) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    last = t;
  }
  return buf;
}


// Integer value of a text as the log reads levels: optional blanks and
// sign, then at most nine digits; anything else is 0 (ival alone would also
// take tabs and "$" hex).
int levelval(std::string_view s)
{
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  const std::string_view digits = s.substr(!s.empty() && (s[0] == '+' || s[0] == '-'));
  return isnum(digits) && digits.size() <= 9 ? ival(s) : 0;
}

// Written lines wait in a buffer and reach the file in large writes: when
// it is full, with a line of level 1 or below, at close, at exit and when a
// signal ends the program. A fixed array and a descriptor the signal
// handler can write with nothing but write().
constexpr std::size_t kLogBuffer = 64 * 1024;
char logbuf[kLogBuffer];
volatile std::size_t loglen = 0;
volatile sig_atomic_t logfd = -1;

void writeraw(const char* p, std::size_t n)
{
  const int fd = logfd;
  while (n > 0 && fd >= 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;  // a log error is swallowed
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void flushbuf()
{
  const std::size_t n = loglen;
  loglen = 0;
  writeraw(logbuf, n);
}

// Writes the pieces of one line and its line end.
void writefile(std::initializer_list<std::string_view> pieces, bool now)
{
  if (logfd < 0) return;
  std::size_t n = 1;
  for (std::string_view p : pieces) n += p.size();
  if (loglen + n > kLogBuffer) flushbuf();
  if (n > kLogBuffer) {
    for (std::string_view p : pieces) writeraw(p.data(), p.size());
    writeraw("\n", 1);
  } else {
    std::size_t at = loglen;
    for (std::string_view p : pieces) {
      std::memcpy(logbuf + at, p.data(), p.size());
      at += p.size();
    }
    logbuf[at++] = '\n';
    loglen = at;
  }
  if (now) flushbuf();
}

// Signals that end the program: the buffered lines are written, then the
// signal takes its earlier course.
constexpr int kLogSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction oldlogactions[sizeof kLogSignals / sizeof kLogSignals[0]];

void onlogsignal(int sig)
{
  flushbuf();
  for (std::size_t i = 0; i < sizeof kLogSignals / sizeof kLogSignals[0]; ++i)
    if (kLogSignals[i] == sig) ::sigaction(sig, &oldlogactions[i], nullptr);
  ::raise(sig);
}

void installflush()
{
  static bool done = false;
  if (done) return;
  done = true;
  for (std::size_t i = 0; i < sizeof kLogSignals / sizeof kLogSignals[0]; ++i) {
    struct sigaction now{};
    ::sigaction(kLogSignals[i], nullptr, &oldlogactions[i]);
    if (oldlogactions[i].sa_handler == SIG_IGN) continue;  // ignored by whoever started us
    now.sa_handler = onlogsignal;
    sigemptyset(&now.sa_mask);
    ::sigaction(kLogSignals[i], &now, nullptr);
  }
  std::atexit([] { flushbuf(); });
  // A child process starts with an empty buffer: the lines waiting belong
  // to the parent, which writes them itself.
  ::pthread_atfork(nullptr, nullptr, [] { loglen = 0; });
}

// The next slot of the ring, the oldest one once the ring is full.
std::string& nextring(std::time_t t)
{
  LogState& s = st();
  std::size_t at;
  if (s.ringcount < s.ring.size()) {
    at = (s.ringfirst + s.ringcount++) % s.ring.size();
  } else {
    at = s.ringfirst;
    s.ringfirst = (s.ringfirst + 1) % s.ring.size();
  }
  ++s.ringversion;
  s.ring[at].t = t;
  s.ring[at].text.clear();
  return s.ring[at].text;
}

std::string repeattext(long count)
{
  return "--------> last message repeated " + std::to_string(count) + " times";
}

// Writes the line for the repeats not written yet, and keeps it in the ring.
void writerepeats(long count, std::time_t t, bool toring)
{
  const std::string text = repeattext(count);
  writefile({stamp(t), " ", text}, false);
  if (toring) nextring(t) = text;
}

std::string buildline()
{
  return std::string("Tamrix 0.1.0 beta Snapshot (Linux) Compiled at ") + buildtime() + " " + builddate() +
         " with g++ " + __VERSION__ + " " + buildtarget();
}

int findbadge(std::string_view badge);
int findbadgeupper(std::string_view badge);

void ensureinit()
{
  LogState& s = st();
  if (s.initialised) return;
  s.initialised = true;
  openlogfile(false, getenv("DEBUG"));
  findbadge("DEFAULT");
}

int findbadge(std::string_view badge)
{
  LogState& s = st();
  if (auto hit = s.spelt.find(badge); hit != s.spelt.end()) return hit->second;
  const int level = findbadgeupper(badge);
  s.spelt.emplace(std::string(badge), level);
  return level;
}

int findbadgeupper(std::string_view badge)
{
  LogState& s = st();
  std::string key = fnupper(badge);
  auto it = s.logbadges.find(key);
  if (it != s.logbadges.end()) return it->second;
  std::string text = getenv(key);
  if (text.empty()) text = getenv("DEFAULT");
  int level = text.empty() ? s.dldefault : levelval(text);
  s.logbadges[key] = level;
  debuglog("debug", "debug level for " + key + " is " + std::to_string(level), 0);
  return level;
}

}  // namespace

void debuglog(std::string_view badge, std::string_view message, int level)
{
  // The program runs on one thread, but tests drive both ends of a line
  // from two; the log's state is kept whole for them. Recursive, because a
  // badge's first use logs its level from inside.
  static std::recursive_mutex mutex;
  std::lock_guard<std::recursive_mutex> lock(mutex);
  ensureinit();
  LogState& s = st();
  int badgelvl = findbadge(badge);
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  if (!message.empty() && message.back() == '\r') message.remove_suffix(1);
  // What a peer said may be part of a message: it is kept from driving the
  // terminal the log is shown in, and from breaking its line.
  std::string visible;
  if (hascontrols(message)) {
    visible = visiblecontrols(message);
    message = visible;
  }
  bool towrite = badgelvl >= level;
  const std::time_t t = std::time(nullptr);
  if (towrite) {
    // A line equal to the last written one (same badge and text) is counted,
    // not written.
    const bool repeat = s.loglast.size() == badge.size() + 1 + message.size() &&
                        std::string_view(s.loglast).substr(0, badge.size()) == badge &&
                        s.loglast[badge.size()] == '\0' &&
                        std::string_view(s.loglast).substr(badge.size() + 1) == message;
    if (repeat) {
      ++s.logcount;
    } else {
      if (s.logcount > 0) {
        writerepeats(s.logcount, t, false);
        s.logcount = 0;
      }
      s.loglast.assign(badge).append(1, '\0').append(message);
      writefile({stamp(t), " ", badge, ": ", message}, level <= 1);
    }
  }
  nextring(t).append(badge).append(": ").append(message);
}

void debuglogexception(const std::exception& e)
{
  std::string badge = "fatal", what = e.what();
  if (auto* b = dynamic_cast<const BadgeError*>(&e)) {
    badge = b->badge();
    what = b->message();
  }
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
  std::string cls = status == 0 && name ? name.get() : typeid(e).name();
  debuglog(badge, cls + ": " + what, 1);
}

void setloglevel(std::string_view badge, int level)
{
  ensureinit();
  LogState& s = st();
  findbadge(badge);
  std::string key = fnupper(badge);
  s.logbadges[key] = level;
  s.spelt.clear();
  if (key == "DEFAULT") s.dldefault = level;
  debuglog("debug", "debug level for " + std::string(badge) + " set to " + std::to_string(level), 0);
}

int badgelevel(std::string_view badge)
{
  ensureinit();
  return findbadge(badge);
}

void openlogfile(bool app, std::string filename)
{
  LogState& s = st();
  s.initialised = true;
  if (s.fd >= 0) return;
  if (filename.empty()) filename = "*DEBUGLOG.TXT";
  bool fresh = filename.front() == '*';
  if (fresh) filename.erase(0, 1);
  std::string path = dospath(filename);
  if (!path.empty() && path.front() != '/') {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) path = std::string(buf) + "/" + path;
  }
  s.logfilename = path;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND | (fresh && !app ? O_TRUNC : 0);
  s.fd = ::open(path.c_str(), flags, 0600);
  logfd = s.fd;
  if (s.fd >= 0) installflush();
  debuglog("tamrix", buildline(), 0);
}

void closelogfile()
{
  LogState& s = st();
  if (s.fd < 0) return;
  if (s.logcount > 0) writerepeats(s.logcount, std::time(nullptr), true);
  s.logcount = 0;
  s.loglast.clear();
  flushbuf();
  logfd = -1;
  ::close(s.fd);
  s.fd = -1;
}

void tempcloselog(bool reactivate)
{
  if (reactivate)
    openlogfile(true, st().logfilename);
  else
    closelogfile();
}

bool logging() { return st().fd >= 0; }

void flushdebuglog() { flushbuf(); }

const std::string& logfilename() { return st().logfilename; }

const std::deque<std::string>& lastlogmessages()
{
  LogState& s = st();
  if (s.shownversion != s.ringversion) {
    s.lastlogmessages.clear();
    for (std::size_t i = 0; i < s.ringcount; ++i) {
      const RingLine& l = s.ring[(s.ringfirst + i) % s.ring.size()];
      std::string line(stamp(l.t));
      line.append(" ").append(l.text);
      s.lastlogmessages.push_back(std::move(line));
    }
    s.shownversion = s.ringversion;
  }
  return s.lastlogmessages;
}

void logbacktraceline(std::string_view line)
{
  debuglog("fatal", line, 1);
  // The crash handler creates the report first; it is never created here.
  int fd = ::open(dospath("ERROR.TXT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  std::string l = std::string(line) + "\r\n";
  (void)!::write(fd, l.data(), l.size());
  ::close(fd);
}

void resetdebuglog()
{
  closelogfile();
  st() = LogState{};
}

std::string builddate()
{
  const char* d = __DATE__;  // "Mmm dd yyyy"
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int mon = static_cast<int>(std::string_view(months).find(std::string_view(d, 3)) / 3 + 1);
  char date[16];
  std::snprintf(date, sizeof date, "%.4s/%02d/%02d", d + 7, mon, std::atoi(d + 4));
  return date;
}

const char* buildtime()
{
  return __TIME__;
}

const char* buildtarget()
{
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

namespace {

const ResetRegistration registeredreset{"base/debug", resetdebuglog};

}  // namespace

}  // namespace dunrik
