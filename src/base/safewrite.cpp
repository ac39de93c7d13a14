/*
 * savefileatomic() creates a uniquely named file beside the target, then writes, syncs, closes and
 * renames it; the flag ok carries the first failure past the remaining steps to the clean-up.
 * savelinesatomic() joins its lines into one buffer and goes the same way.
 */
#include "base/safewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// A new name beside target that no other file has: the process id and a
// counter, created exclusively.
int createbeside(const std::string& target, mode_t perms, std::string& tmp)
{
  static std::atomic<unsigned> counter{0};
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int tries = 0; tries < 100; ++tries) {
    tmp = dir + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    const int fd = fileenv().open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, perms);
    // Only a name already taken is worth another try, and the counter has moved on, so the next
    // name differs. Any other error is returned at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool savefileatomic(const std::string& fn, std::string_view data, mode_t perms)
{
  const std::string target = dospath(fn);
  std::string tmp;
  const int fd = createbeside(target, perms, tmp);
  if (fd < 0) return false;
  // The rights asked for, whatever the umask took away.
  ::fchmod(fd, perms);
  bool ok = true;
  for (std::size_t done = 0; ok && done < data.size();) {
    // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round sends
    // the other 5904.
    const ssize_t w = fileenv().write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += static_cast<std::size_t>(w);
  }
  ok = ok && fileenv().sync(fd) == 0;
  // The close runs even after a failure, so that the descriptor is freed, and an error of its own
  // still stops the rename.
  if (fileenv().close(fd) != 0) ok = false;
  ok = ok && fileenv().rename(tmp, target) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool savelinesatomic(const std::string& fn, const std::vector<std::string>& lines, mode_t perms,
                     std::string_view lineend)
{
  std::string data;
  for (const std::string& l : lines) {
    data += l;
    data += lineend;
  }
  return savefileatomic(fn, data, perms);
}

}  // namespace dunrik
