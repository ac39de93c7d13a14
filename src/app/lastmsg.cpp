#include "app/lastmsg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "app/files.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNewPrefix = "NEW";
constexpr const char* kNewExt = ".TMP";

void log(const std::string& s) { debuglog("lastmsg", s, 2); }

bool fourdigits(const std::string& s, std::size_t at)
{
  if (s.size() < at + 4) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + 4),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A temporary file as tempfile names them: four digits and ".tmp".
bool istempname(const std::string& name)
{
  return name.size() == 8 && fourdigits(name, 0) && fnupper(name.substr(4)) == ".TMP";
}

// dir lies inside the program directory, which the start has locked: what
// an ended run left there is no other program's.
bool inside(const fs::path& dir, const fs::path& home)
{
  std::error_code ec;
  const fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  const fs::path h = fs::weakly_canonical(home, ec);
  if (ec) return false;
  auto m = std::mismatch(h.begin(), h.end(), d.begin(), d.end());
  return m.first == h.end() || (std::next(m.first) == h.end() && m.first->empty());
}

std::int64_t mtime(const fs::path& p)
{
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::string lastmsgfile() { return temppath + fileuppercase("lastmsg"); }

bool keeplastmsg(const std::string& fn, bool copy)
{
  if (fn.empty() || !existf(fn)) return false;
  const std::string last = lastmsgfile();
  if (!copy && fileenv().rename(dospath(fn), dospath(last)) == 0) return true;
  // A copy that needs no room on the disk: a second name for the same
  // data, put in place in one step.
  if (copy) {
    const std::string work = dospath(last) + ".new";
    ::unlink(work.c_str());
    if (::link(dospath(fn).c_str(), work.c_str()) == 0) {
      if (fileenv().rename(work, dospath(last)) == 0) return true;
      ::unlink(work.c_str());
    }
  }
  // Another file system: through a work file beside the target.
  if (!copyfile(fn, last)) {
    log("the last message not kept: " + fn);
    return false;
  }
  if (!copy) ::unlink(dospath(fn).c_str());
  return true;
}

std::string newmsgfile(std::int32_t size)
{
  // Only inside the program directory is a start text left behind known
  // to be this program's own at the next start.
  const std::string home = ownpath.empty() ? std::string(".") : ownpath;
  if (!temppath.empty() && inside(dospath(temppath), dospath(home))) return tempexts(size, kNewPrefix, kNewExt);
  return tempextfile(home, kNewPrefix, kNewExt);
}

bool isnewmsgname(const std::string& name)
{
  const std::string n = fnupper(name);
  return n.size() == 11 && n.rfind(kNewPrefix, 0) == 0 && fourdigits(n, 3) && n.substr(7) == kNewExt;
}

int recoverstartfiles()
{
  const fs::path home = dospath(ownpath.empty() ? std::string(".") : ownpath);
  // A temporary directory elsewhere may be another program's as well: it
  // is left alone.
  std::vector<fs::path> dirs{home};
  if (!temppath.empty()) {
    const fs::path t = dospath(temppath);
    std::error_code ec;
    if (!fs::equivalent(t, home, ec) && inside(t, home)) dirs.push_back(t);
  }
  std::vector<fs::path> texts;
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      std::error_code fe;
      if (!e.is_regular_file(fe)) continue;
      const std::string name = e.path().filename().string();
      if (isnewmsgname(name)) {
        texts.push_back(e.path());
      } else if (istempname(name)) {
        fs::remove(e.path(), fe);
        log("removed the temporary file of an ended run " + e.path().string());
      }
    }
  }
  // The newest start text that holds anything is what the user wrote last.
  const fs::path* newest = nullptr;
  for (const fs::path& p : texts) {
    std::error_code ec;
    if (fs::file_size(p, ec) == 0 || ec) continue;
    if (newest == nullptr || mtime(p) > mtime(*newest)) newest = &p;
  }
  if (newest != nullptr) {
    const std::string last = dospath(lastmsgfile());
    if (mtime(*newest) >= mtime(last)) {
      log("the text of a message not sent becomes the last message: " + newest->string());
      keeplastmsg(newest->string(), false);
    }
  }
  for (const fs::path& p : texts) {
    std::error_code ec;
    fs::remove(p, ec);
  }
  return static_cast<int>(texts.size());
}

}  // namespace dunrik
