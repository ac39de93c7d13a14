/*
 * Finds room for temporary files, keeps backups, and copies or moves files so that a failure
 * part-way leaves the source in place. movefile opens both ends as DosFile and leaves the byte
 * loop to fmove, which also drives the progress bar; storeunderfreename works on plain descriptors
 * and shows no boxes. fmove and movefile pass errors through one shared code: setioresult stores
 * it and ioresult() hands it out and clears it, so whoever reads it must show it or put it back.
 */
#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "app/boxes.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr std::int64_t kBarThreshold = 1048576;
constexpr std::size_t kBuffer = 65536;
constexpr int kBarLength = 50;


// The system's name of a path ("." for the current directory).
std::string syspath(const std::string& p) { return p.empty() ? "." : dospath(p); }

bool statpath(const std::string& p, struct stat& st) { return ::stat(syspath(p).c_str(), &st) == 0; }

// The progress bar of fmove: 50 light-shade cells that darken with the
// bytes copied.
class ProgressBar {
 public:
  ProgressBar(const std::string& name, std::int64_t total) : total_(total)
  {
    // The width of 56 is the 50 cells plus 3 columns on either side; a change of kBarLength needs
    // the box changed too.
    boxes::msgbox(56, 5, getreps(134, name), x_, y_);
    attrtxt(boxcolours().mboxhigh);
    mwrt(x_ + 3, y_ + 2, std::string(kBarLength, '\xB0'));
  }
  // fmove destroys the bar at the end of its copy block, so this box is closed before an error box
  // opens.
  ~ProgressBar()
  {
    mdelay(300);
    boxes::closebox();
  }
  // A copy would close the box a second time from its own destructor.
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // total_ is the divisor and must not be 0; fmove creates a bar only above kBarThreshold. With
  // total_ 2000000 and done_ 1000000 the bar has 25 dark cells. The min keeps it at 50 when the
  // source grows during the copy.
  void advance(std::int64_t bytes)
  {
    done_ += bytes;
    const auto cells = static_cast<int>(std::lround(static_cast<double>(std::min(done_, total_)) * kBarLength /
                                                    static_cast<double>(total_)));
    if (cells == shown_) return;
    shown_ = cells;
    attrtxt(boxcolours().mboxhigh);
    mwrt(x_ + 3, y_ + 2, std::string(static_cast<std::size_t>(cells), '\xB2'));
  }

 private:
  std::int64_t total_;
  std::int64_t done_ = 0;
  int shown_ = 0;
  std::int32_t x_ = 0, y_ = 0;
};

}  // namespace

std::int64_t tempfree() { return fileenv().diskfree(syspath(temppath)); }

std::string tempexts(std::int32_t size, const std::string& prefix, const std::string& ext)
{
  // The tests run from left to right, so free space is asked for last. For a size of 10000, 5905
  // free bytes are enough (10001 > 10000) and 5904 are not.
  const bool usetemp = temppath.empty() || fileenv().samefilesystem(syspath(temppath), syspath(ownpath)) ||
                       tempfree() + 4096 > static_cast<std::int64_t>(size);
  return tempextfile(usetemp ? temppath : ownpath, prefix, ext);
}

std::string temps(std::int32_t size) { return tempexts(size, "", ".tmp"); }

void delete_tempfiles()
{
  // With an empty swapfilename the path would be the temporary directory itself.
  if (!swapfilename.empty()) safedeletefile(temppath + swapfilename);
  safedeletefile(temppath + "MSG.TMP");
  safedeletefile(temppath + "header.hdr");
}

void safemakebak(const std::string& fn, const std::string& ext)
{
  // The extension may come with or without its dot: "BAK" and ".BAK" give the same name, and an
  // empty one stays empty.
  if (!makebak(fn, !ext.empty() && ext[0] != '.' ? "." + ext : ext)) trfehler1(24, inquotes(fn), 30);
}

std::string linenumbers(const std::vector<int>& nrs)
{
  constexpr std::size_t kShown = 20;
  std::string s;
  for (std::size_t i = 0; i < nrs.size() && i < kShown; ++i) s += (i == 0 ? "" : ", ") + std::to_string(nrs[i]);
  return nrs.size() > kShown ? s + ", ..." : s;
}

std::string backupname(const std::string& fn)
{
  std::string d, n, e;
  fsplit(fn, d, n, e);
  // e includes the dot, so the digits start at index 1 and a bare "." does not count as numbered.
  // Without this case "TIMING.3" and "TIMING.4" would share one backup.
  const bool numbered = e.size() > 1 && e.find_first_not_of("0123456789", 1) == std::string::npos;
  return d + n + (numbered ? e : std::string()) + ".BAK";
}

void tellunreadlines(const std::string& fn, const std::vector<int>& nrs)
{
  if (nrs.empty()) return;
  std::string d, n, e;
  fsplit(backupname(fn), d, n, e);
  std::string name, ext;
  fsplit(fn, d, name, ext);
  fehler(reps(reps(getreps2(2800, 1, name + ext), linenumbers(nrs)), n + e));
}

bool keepunreadlines(const std::string& fn, const std::vector<int>& nrs)
{
  if (nrs.empty() || !existf(fn)) return true;
  // A copy, not a rename, so fn stays readable under its own name until the caller rewrites it.
  if (copyfile(fn, backupname(fn))) return true;
  debuglog("files", "cannot keep " + fn + " as " + backupname(fn), 1);
  std::string d, n, e;
  fsplit(backupname(fn), d, n, e);
  fehler(getreps2(2800, 2, n + e));
  return false;
}

void _chdir(const std::string& dir)
{
  std::string d = trim(dir);
  if (d.empty()) return;
  // A lone separator is the root directory and has to stay.
  if (d.size() > 1 && isdirsepa(d.back())) d.pop_back();
  if (::chdir(dospath(d).c_str()) != 0) trfehler1(5, fileuppercase(d), 30);
}

bool fmove(DosFile& source, DosFile& target)
{
  FileEnv& env = fileenv();
  // A seek by 0 from the current position only reports the position; n is what remains from there.
  const std::int64_t pos = env.seek(source.fd(), 0, SEEK_CUR);
  const std::int64_t n = env.size(source.fd()) - pos;
  if (pos < 0 || n < 0) {
    setioresult(doserror(errno));
  } else if (n > 0) {
    std::unique_ptr<ProgressBar> bar;
    std::string dir, name, ext;
    fsplit(source.name(), dir, name, ext);
    if (n > kBarThreshold && ext != ".$$$") bar = std::make_unique<ProgressBar>(name + ext, n);
    std::vector<char> buf(kBuffer);
    for (;;) {
      const ssize_t got = env.read(source.fd(), buf.data(), buf.size());
      if (got < 0) {
        setioresult(doserror(errno));
        break;
      }
      if (got == 0) break;
      // Half of a block counts when read and the rest when written; for an odd size, 5 bytes count
      // as 2 and 3, so the sum stays exact.
      if (bar) bar->advance(got / 2);
      // A write may take fewer bytes than offered, so the loop goes on at off until the block is
      // out.
      for (ssize_t off = 0; off < got;) {
        const ssize_t w = env.write(target.fd(), buf.data() + off, static_cast<std::size_t>(got - off));
        if (w <= 0) {
          // A write that takes 0 bytes sets no errno, so it gets a fixed code; going on instead
          // could loop forever.
          setioresult(w < 0 ? doserror(errno) : 101);
          break;
        }
        off += w;
      }
      if (bar) bar->advance(got - got / 2);
      // After the first error nothing more is written.
      if (const int code = ioresult()) {
        // Put back because ioresult() cleared it; the check after the loop shows the box and
        // returns false.
        setioresult(code);
        break;
      }
    }
  }
  if (const int code = ioresult()) {
    fehler(boxes::ioerror(code, getres(102)));
    return false;
  }
  return true;
}

bool movefile(const std::string& src, const std::string& dest)
{
  struct stat ss, ds;
  if (!statpath(src, ss)) {
    fehler(boxes::ioerror(2, getres(102)) + ": " + src);
    return false;
  }
  // Moving a file onto itself would copy it away and then delete it.
  if (statpath(dest, ds) && ss.st_dev == ds.st_dev && ss.st_ino == ds.st_ino) return true;
  std::string dir, name, ext;
  fsplit(dest, dir, name, ext);
  if (dir.empty()) dir = ".";
  // The temporary file lies in the directory of dest because a rename works only within one file
  // system.
  const std::string tmp = tempextfile(dir.empty() ? "." : dir, "mv", ".$$$");
  if (tmp.empty()) {
    fehler(boxes::ioerror(5, getres(102)) + ": " + dest);
    return false;
  }
  bool ok = false;
  {
    DosFile in(src), out(tmp);
    if (in.reset(1, fmRead) && out.reset(1, fmReadWrite)) {
      ok = fmove(in, out);
      // Synced before the rename, so that dest does not come to name data that is not yet on the
      // disk.
      if (ok && fileenv().sync(out.fd()) != 0) {
        setioresult(doserror(errno));
        ok = false;
      }
      ::fchmod(out.fd(), ss.st_mode & 07777);
    }
    // A delayed write error may show up only at close, so a failed close also stops the rename.
    if (!out.close()) ok = false;
    in.close();
    // fmove has already taken and shown its own error, so this reports what opening, syncing or
    // closing left behind.
    if (const int code = ioresult()) {
      fehler(boxes::ioerror(code, getres(102)));
      ok = false;
    }
  }
  if (ok && fileenv().rename(dospath(tmp), dospath(dest)) != 0) {
    fehler(boxes::ioerror(doserror(errno), getres(102)) + ": " + dest);
    ok = false;
  }
  if (!ok) {
    ::unlink(dospath(tmp).c_str());
    return false;
  }
  // The data is already under dest here, so a source that cannot be removed is reported but the
  // move still counts as done.
  if (::unlink(dospath(src).c_str()) != 0) trfehler1(4, inquotes(src), 30);
  return true;
}

std::string storeunderfreename(const std::string& from, const std::string& dir)
{
  const std::size_t slash = from.find_last_of('/');
  const std::string dest = (dir.empty() || dir.back() == '/' ? dir : dir + "/") +
                           (slash == std::string::npos ? from : from.substr(slash + 1));
  for (int n = 0; n < 100000; ++n) {
    const std::string target = n == 0 ? dest : dest + "." + std::to_string(n);
    // link both tests and claims the name in one step and fails with EEXIST when it is taken,
    // where a rename would replace the file. With "a.zip" and "a.zip.1" present, the third round
    // gives "a.zip.2".
    if (::link(from.c_str(), target.c_str()) == 0) {
      ::unlink(from.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno != EXDEV && errno != EPERM) return {};
    // Another file system (or one without links): a new file of that name,
    // made exclusively, gets the data.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    std::vector<char> buf(kBuffer);
    while (ok) {
      const ssize_t r = ::read(in, buf.data(), buf.size());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ok = r == 0;
        break;
      }
      for (ssize_t done = 0; ok && done < r;) {
        const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(r - done));
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += w;
      }
    }
    if (in >= 0) ::close(in);
    // close stands before ok so that out is closed after a failed copy too; a failing close makes
    // the copy invalid.
    ok = ::close(out) == 0 && ok;
    // The incomplete copy is removed and from is kept, so the caller can try again.
    if (!ok) {
      ::unlink(target.c_str());
      return {};
    }
    ::unlink(from.c_str());
    return target;
  }
  return {};
}

bool testmem(std::int32_t, bool) { return true; }

}  // namespace dunrik
