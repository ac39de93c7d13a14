#include "transport/netcalllog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "base/debug.h"
#include "base/strings.h"
#include "platform/clock.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// The name without directory or drive.
std::string_view barename(std::string_view fn)
{
  std::size_t p = fn.find_last_of("\\/:");
  return p == std::string_view::npos ? fn : fn.substr(p + 1);
}

std::string two(int n)
{
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string netcalllogtime()
{
  WallTime w = clock().wallnow();
  std::tm tm{};
  localtime_r(&w.sec, &tm);
  return two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec);
}

std::string netcalllogline(char c, std::string_view time, std::string_view s)
{
  std::string line;
  line.reserve(12 + s.size());
  line += c;
  line += ' ';
  line += time;
  line += "  ";
  line += s;
  return line;
}

void TNetcallLog::open(std::string_view name)
{
  close();
  bool overwrite = !name.empty() && name.front() == '*';
  if (overwrite) name.remove_prefix(1);
  file_.assign(std::string(name));
  bool ok = overwrite ? file_.rewrite() : file_.append();
  if (!ok) {
    ioresult();  // not reported: the log then writes debug lines only
    file_.close();
    ioresult();
  }
}

void TNetcallLog::log(char c, std::string_view text)
{
  // A peer's text in a line neither drives the terminal the log is shown
  // in nor starts a line of its own (a forged file line, say).
  const std::string visible = visiblecontrols(text);
  const std::string_view s = visible;
  if (file_.isopen()) {
    // Each line reaches the file at once: the log must survive a crash of
    // the call, and the driver reads it right after.
    if (!file_.writeln(netcalllogline(c, netcalllogtime(), s)) || !file_.flush()) ioresult();
  }
  std::string dbg = "Log: ";
  dbg += c;
  dbg += ' ';
  dbg += s;
  debuglog("ncmodem", dbg, 3);
}

void TNetcallLog::logtxrxfile(std::string_view fn, bool outgoing)
{
  int fd = fileenv().open(dospath(fn), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  fileenv().close(fd);
  if (!ok) return;
  log('*', std::string(outgoing ? "Sent " : "Rcvd ") + std::string(barename(fn)) + ", " +
               std::to_string(static_cast<long long>(st.st_size)) + "b");
}

void TNetcallLog::close()
{
  if (file_.isopen()) {
    file_.close();
    ioresult();
  }
}

}  // namespace dunrik
