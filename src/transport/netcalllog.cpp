#include "transport/netcalllog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <vector>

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

// Lines a full disk kept from their log files, by file (as on disk).
std::map<std::string, std::vector<std::string>>& heldlines()
{
  static std::map<std::string, std::vector<std::string>> m;
  return m;
}

constexpr std::size_t kMaxHeld = 1000;

std::string heldkey(std::string_view name) { return dospathnew(std::string(name)); }

// Writes the held lines of the open file f; what the disk still does not
// take stays held.
void writeheld(TextFile& f, std::vector<std::string>& held)
{
  std::size_t done = 0;
  for (; done < held.size(); ++done) {
    if (!f.writeln(held[done]) || !f.flush()) {
      ioresult();
      break;
    }
  }
  held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(done));
}

}  // namespace

bool writeheldlines(const std::string& name)
{
  auto it = heldlines().find(heldkey(name));
  if (it == heldlines().end()) return true;
  TextFile f(name);
  if (f.append()) {
    writeheld(f, it->second);
    if (!f.close()) ioresult();
  }
  ioresult();
  if (!it->second.empty()) return false;
  heldlines().erase(it);
  return true;
}

void moveheldlines(const std::string& from, const std::string& to)
{
  auto it = heldlines().find(heldkey(from));
  if (it == heldlines().end()) return;
  std::vector<std::string>& dest = heldlines()[heldkey(to)];
  dest.insert(dest.end(), it->second.begin(), it->second.end());
  heldlines().erase(heldkey(from));
}

void writeallheldlines()
{
  std::vector<std::string> names;
  for (const auto& [name, lines] : heldlines()) names.push_back(name);
  for (const std::string& n : names) writeheldlines(n);
}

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
  name_ = std::string(name);
  file_.assign(name_);
  bool ok = overwrite ? file_.rewrite() : file_.append();
  if (!ok) {
    ioresult();  // not reported: the log then writes debug lines only
    file_.close();
    ioresult();
    name_.clear();
  }
}

void TNetcallLog::log(char c, std::string_view text)
{
  // A peer's text in a line neither drives the terminal the log is shown
  // in nor starts a line of its own (a forged file line, say).
  const std::string visible = visiblecontrols(text);
  const std::string_view s = visible;
  if (!name_.empty() && file_.isopen()) {
    // Each line reaches the file at once: the log must survive a crash of
    // the call, and the driver reads it right after. A line the disk has
    // no room for is held, and written before the next one or when the
    // report is posted (writeheldlines).
    std::vector<std::string>& held = heldlines()[heldkey(name_)];
    if (held.size() < kMaxHeld) held.push_back(netcalllogline(c, netcalllogtime(), s));
    writeheld(file_, held);
    if (held.empty()) heldlines().erase(heldkey(name_));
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
  name_.clear();
  if (file_.isopen()) {
    file_.close();
    ioresult();
  }
}

}  // namespace dunrik
