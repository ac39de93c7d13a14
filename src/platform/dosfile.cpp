/*
 * Gives DOS-style file access on top of fileenv(), with failures turned into DOS codes. A failing
 * call leaves its code in one pending result shared by all files, until ioresult() hands it out
 * and clears it. DosFile is unbuffered and counts in records of recsize_ bytes. TextFile keeps its
 * text in buf_, which collects output while writing and holds what was read ahead, from pos_ on,
 * while reading. Written text therefore reaches the file only at a flush, at close() or when the
 * buffer is full.
 */
#include "platform/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

int pending = 0;

// The DOS code for a failed open: ENOENT is "path not found" (3) when the
// directory itself is missing, "file not found" (2) otherwise.
int openerror(const std::string& path, int err)
{
  if (err == ENOENT) {
    auto slash = path.rfind('/');
    // Without a slash, or with only the leading one, the directory is the current one or the root,
    // and no check is made.
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      if (::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 3;
    }
  }
  return doserror(err);
}

int openmapped(const std::string& name, int flags, mode_t perms, int& code, bool newname = false)
{
  code = 0;
  if (name.empty()) {
    code = ioNoName;
    return -1;
  }
  std::string path = newname ? dospathnew(name) : dospath(name);
  int fd;
  fd = fileenv().open(path, flags, perms);
  if (fd < 0) code = openerror(path, errno);
  return fd;
}

// Returning false in every case lets callers record a code and leave in one expression, as in "ok
// || fail(code)".
bool fail(int code)
{
  setioresult(code);
  return false;
}

// Writes all of s; false with the pending result set on failure.
bool writeall(int fd, const char* p, std::size_t n)
{
  while (n > 0) {
    ssize_t w = fileenv().write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fail(doserror(errno));
    // A write that takes nothing would loop forever, so it is reported like a full disk (ENOSPC).
    if (w == 0) return fail(101);
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int ioresult()
{
  int r = pending;
  pending = 0;
  return r;
}

void setioresult(int code)
{
  // The first error stays until it is read, so a failing close() after a failed flush() does not
  // hide the cause.
  if (pending == 0) pending = code;
}

int doserror(int err)
{
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ETXTBSY: case EBUSY: return 5;
    case ENOMEM: return 8;
    case E2BIG: case ENOEXEC: return 11;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case EBADF: return ioNotOpen;
    case EROFS: return 150;
    case ENXIO: case ENODEV: return 152;
    case EIO: return 162;
    // Other errors stay recognizable: an errno of 22 becomes 1022.
    default: return 1000 + err;
  }
}

// ---------------------------------------------------------------- DosFile

DosFile::~DosFile()
{
  if (fd_ >= 0) fileenv().close(fd_);
}

DosFile::DosFile(DosFile&& o) noexcept
    : name_(std::move(o.name_)), fd_(std::exchange(o.fd_, -1)), recsize_(o.recsize_), mode_(o.mode_)
{
}

DosFile& DosFile::operator=(DosFile&& o) noexcept
{
  // Without this test, assigning an object to itself would close its own file.
  if (this != &o) {
    if (fd_ >= 0) fileenv().close(fd_);
    name_ = std::move(o.name_);
    fd_ = std::exchange(o.fd_, -1);
    recsize_ = o.recsize_;
    mode_ = o.mode_;
  }
  return *this;
}

void DosFile::assign(std::string name)
{
  if (fd_ >= 0) fileenv().close(fd_);
  fd_ = -1;
  name_ = std::move(name);
}

bool DosFile::openchecked(int flags, mode_t perms, std::uint32_t recsize)
{
  if (fd_ >= 0) {
    fileenv().close(fd_);
    fd_ = -1;
  }
  // recsize_ is a divisor in the record counts, so 0 becomes 1.
  recsize_ = recsize == 0 ? 1 : recsize;
  int code;
  fd_ = openmapped(name_, flags, perms, code);
  return fd_ >= 0 || fail(code);
}

bool DosFile::reset(std::uint32_t recsize, int mode)
{
  mode_ = mode & 3;
  int flags = mode_ == fmRead ? O_RDONLY : mode_ == fmWrite ? O_WRONLY : O_RDWR;
  if (!openchecked(flags, 0, recsize)) return false;
  struct stat st;
  // A directory can be opened for reading without an error, so it is refused here, with the code
  // that EISDIR gives.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    fileenv().close(fd_);
    fd_ = -1;
    return fail(5);
  }
  return true;
}

bool DosFile::rewrite(std::uint32_t recsize, mode_t perms)
{
  mode_ = fmReadWrite;
  return openchecked(O_RDWR | O_CREAT | O_TRUNC, perms, recsize);
}

bool DosFile::close()
{
  if (fd_ < 0) return fail(ioNotOpen);
  int r = fileenv().close(fd_);
  // The descriptor is given up even when closing failed, so it is not closed a second time.
  fd_ = -1;
  return r == 0 || fail(doserror(errno));
}

std::size_t DosFile::blockread(void* buf, std::size_t count)
{
  if (fd_ < 0) return fail(ioNotOpen), 0;
  if (mode_ == fmWrite) return fail(ioNotForRead), 0;
  std::size_t want = count * recsize_, got = 0;
  char* p = static_cast<char*>(buf);
  // One read may return less than asked, as from a pipe, so reading goes on until the request is
  // filled, the input ends or an error occurs.
  while (got < want) {
    ssize_t r = fileenv().read(fd_, p + got, want - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      setioresult(doserror(errno));
      break;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  // A partial record at the end is read but not counted; step back over it
  // so that the position stays on a record boundary.
  std::size_t tail = got % recsize_;
  // With 128-byte records, asking for 4 from a file of 300 bytes reads all 300; the tail is 44,
  // the position goes back to 256 and 2 is returned.
  if (tail) fileenv().seek(fd_, -static_cast<off_t>(tail), SEEK_CUR);
  return got / recsize_;
}

std::size_t DosFile::blockwrite(const void* buf, std::size_t count)
{
  if (fd_ < 0) return fail(ioNotOpen), 0;
  if (mode_ == fmRead) return fail(ioNotForWrite), 0;
  const char* p = static_cast<const char*>(buf);
  std::size_t want = count * recsize_, done = 0;
  while (done < want) {
    ssize_t w = fileenv().write(fd_, p + done, want - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      setioresult(w < 0 ? doserror(errno) : 101);
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // Only whole records count: 300 bytes written before the disk was full are 2 records of 128.
  return done / recsize_;
}

bool DosFile::seek(std::int64_t rec)
{
  if (fd_ < 0) return fail(ioNotOpen);
  if (rec < 0) return fail(doserror(EINVAL));
  return fileenv().seek(fd_, static_cast<off_t>(rec) * recsize_, SEEK_SET) >= 0 || fail(doserror(errno));
}

std::int64_t DosFile::filepos()
{
  if (fd_ < 0) return fail(ioNotOpen), 0;
  off_t p = fileenv().seek(fd_, 0, SEEK_CUR);
  if (p < 0) return fail(doserror(errno)), 0;
  return p / recsize_;
}

std::int64_t DosFile::filesize()
{
  // Failure gives -1, which cannot be taken for the size of an empty file.
  if (fd_ < 0) return fail(ioNotOpen), -1;
  const std::int64_t n = fileenv().size(fd_);
  if (n < 0) return fail(doserror(errno)), -1;
  return n / recsize_;
}

bool DosFile::truncate()
{
  if (fd_ < 0) return fail(ioNotOpen);
  // The file is cut at the current position, which seek() sets beforehand.
  off_t p = fileenv().seek(fd_, 0, SEEK_CUR);
  return (p >= 0 && fileenv().truncate(fd_, p) == 0) || fail(doserror(errno));
}

bool DosFile::eof()
{
  if (fd_ < 0) return !fail(ioNotOpen);
  struct stat st;
  off_t p = fileenv().seek(fd_, 0, SEEK_CUR);
  // A failed seek or fstat also counts as the end, without setting a pending result.
  return p < 0 || ::fstat(fd_, &st) != 0 || p >= st.st_size;
}

// ---------------------------------------------------------------- TextFile

TextFile::~TextFile()
{
  if (fd_ >= 0) {
    close();
    // Takes off the result that this close may have left, so that it does not turn up in a later
    // check of another file.
    ioresult();
  }
}

void TextFile::assign(std::string name)
{
  if (fd_ >= 0) close();
  name_ = std::move(name);
}

bool TextFile::reset()
{
  if (fd_ >= 0) close();
  int code;
  fd_ = openmapped(name_, O_RDONLY, 0, code);
  if (fd_ < 0) return fail(code);
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    fileenv().close(fd_);
    fd_ = -1;
    return fail(5);
  }
  writing_ = false;
  buf_.clear();
  pos_ = 0;
  ateof_ = false;
  return true;
}

bool TextFile::create(int flags, mode_t perms, bool newname)
{
  if (fd_ >= 0) close();
  int code;
  fd_ = openmapped(name_, flags, perms, code, newname);
  if (fd_ < 0) return fail(code);
  writing_ = true;
  buf_.clear();
  return true;
}

bool TextFile::rewrite(mode_t perms)
{
  return create(O_WRONLY | O_CREAT | O_TRUNC, perms, false);
}

bool TextFile::rewritenew(mode_t perms)
{
  return create(O_WRONLY | O_CREAT | O_TRUNC, perms, true);
}

bool TextFile::append(mode_t perms)
{
  return create(O_WRONLY | O_CREAT | O_APPEND, perms, false);
}

void TextFile::attachwriter(int fd, std::string name, std::function<int()> onclose)
{
  // The earlier file is closed first, which also runs its own onclose_. From here on the object
  // owns fd, and close() closes it.
  if (fd_ >= 0) close();
  fd_ = fd;
  name_ = std::move(name);
  writing_ = true;
  buf_.clear();
  onclose_ = std::move(onclose);
}

bool TextFile::flush()
{
  if (fd_ < 0) return fail(ioNotOpen);
  if (!writing_) return true;
  bool ok = writeall(fd_, buf_.data(), buf_.size());
  // Emptied even after a failure, so that a later flush does not send again what was partly
  // written.
  buf_.clear();
  return ok;
}

bool TextFile::close()
{
  if (fd_ < 0) return fail(ioNotOpen);
  bool ok = writing_ ? flush() : true;
  // The close comes first in the condition, so it happens even when the flush failed.
  if (fileenv().close(fd_) != 0 && ok) ok = fail(doserror(errno));
  fd_ = -1;
  buf_.clear();
  pos_ = 0;
  if (onclose_) {
    // Runs after the descriptor is closed, which matters if the callback waits for the reader of a
    // pipe. onclose_ is emptied before the call, so it runs once.
    int code = std::exchange(onclose_, nullptr)();
    if (code != 0 && ok) ok = fail(code);
  }
  return ok;
}

bool TextFile::write(std::string_view s)
{
  if (fd_ < 0) return fail(ioNotOpen);
  if (!writing_) return fail(ioNotForWrite);
  buf_.append(s);
  // Below 65536 bytes the text is only collected, so a write error may show up as late as flush()
  // or close().
  return buf_.size() < 65536 || flush();
}

bool TextFile::writeln(std::string_view s)
{
  return write(s) && write(lineend_);
}

bool TextFile::fill()
{
  // Drops the text already consumed so that the buffer does not grow with the file; offsets into
  // buf_ taken before this call no longer hold.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  char tmp[65536];
  for (;;) {
    ssize_t r = fileenv().read(fd_, tmp, sizeof tmp);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      setioresult(doserror(errno));
      // An error counts as the end too, so eof() does not try the read again.
      ateof_ = true;
      return false;
    }
    if (r == 0) {
      ateof_ = true;
      return false;
    }
    buf_.append(tmp, static_cast<std::size_t>(r));
    return true;
  }
}

bool TextFile::eof()
{
  // A file that cannot be read counts as ended, so read loops stop.
  if (fd_ < 0) return !fail(ioNotOpen);
  if (writing_) return !fail(ioNotForRead);
  // Reads ahead only when the buffer is used up, so on a pipe or terminal this test can block.
  return pos_ >= buf_.size() && (ateof_ || !fill());
}

bool TextFile::readln(std::string& line)
{
  line.clear();
  if (eof()) return false;
  for (;;) {
    auto lf = buf_.find('\n', pos_);
    std::size_t end = lf == std::string::npos ? buf_.size() : lf;
    // Characters beyond maxline_ are skipped, not left for the next call: with a limit of 255, a
    // line of 300 gives its first 255 and the next call starts after the line feed.
    if (line.size() < maxline_)
      line.append(buf_, pos_, std::min(end - pos_, maxline_ - line.size()));
    if (lf != std::string::npos) {
      pos_ = lf + 1;
      break;
    }
    pos_ = buf_.size();
    // The line goes on in the next block; if there is none, a last line without a line feed is
    // still returned.
    if (!fill()) break;
  }
  // Done once the line is complete, so a CR LF split between two blocks is handled as well.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace dunrik
