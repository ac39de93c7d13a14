/*
 * Forwards each file operation to its POSIX call, and can lay a counting, failing layer over the
 * same calls. fileenv() looks up the installed interface at each call, so setfileenv() takes
 * effect from the next lookup; the pointer behind it is a plain global without locking. In the
 * faulty layer write and pwrite ask decide() how many bytes may pass and hand just those to the
 * base class, while sync, truncate, rename and remove only count a step.
 */
#include "platform/fileenv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system.h"

namespace dunrik {

namespace {

// The system's interface is never destroyed: a file still open when the
// program ends (the help file) is closed by a static destructor, which may
// run after this unit's statics are gone.
FileEnv& systemenv()
{
  static FileEnv* const env = new FileEnv;
  return *env;
}
FileEnv* current = nullptr;  // the system's

}  // namespace

int FileEnv::open(const std::string& path, int flags, mode_t mode)
{
  int fd;
  // O_CLOEXEC is added whatever the caller passes, so the descriptor does not survive into an
  // exec'd program. Only open repeats after a signal; read and write hand EINTR to their caller.
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Not repeated on EINTR: Linux has already released the descriptor then, and a second close could
// hit a file opened meanwhile.
int FileEnv::close(int fd) { return ::close(fd); }

ssize_t FileEnv::read(int fd, void* buf, std::size_t n) { return ::read(fd, buf, n); }

ssize_t FileEnv::write(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }

ssize_t FileEnv::pread(int fd, void* buf, std::size_t n, int64_t pos)
{
  return ::pread(fd, buf, n, static_cast<off_t>(pos));
}

ssize_t FileEnv::pwrite(int fd, const void* buf, std::size_t n, int64_t pos)
{
  return ::pwrite(fd, buf, n, static_cast<off_t>(pos));
}

int64_t FileEnv::seek(int fd, int64_t offset, int whence) { return ::lseek(fd, static_cast<off_t>(offset), whence); }

int FileEnv::sync(int fd) { return ::fsync(fd); }

int FileEnv::truncate(int fd, int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }

int64_t FileEnv::size(int fd)
{
  // fstat leaves the file position alone, which decide() relies on when it asks for the size just
  // before a write.
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

int FileEnv::rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

int FileEnv::remove(const std::string& path) { return ::unlink(path.c_str()); }

int64_t FileEnv::diskfree(const std::string& path) { return dunrik::diskfree(path); }

bool FileEnv::samefilesystem(const std::string& a, const std::string& b)
{
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

FileEnv& fileenv() { return current ? *current : systemenv(); }

bool readwholefile(const std::string& path, std::string& text)
{
  // Cleared before the open, so a failed open leaves text empty; a read error later leaves the
  // part read so far.
  text.clear();
  FileEnv& env = fileenv();
  const int fd = env.open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = env.read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close() may overwrite errno, and the caller is to see the error of the read.
      const int e = errno;
      env.close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  env.close(fd);
  return true;
}

void setfileenv(FileEnv* env) { current = env; }

// ------------------------------------------------------------ FaultyFileEnv

void FaultyFileEnv::failwrite(int n, Fault fault)
{
  // armed_ is an absolute write number: with 5 writes seen and n = 1 it becomes 6, the next one.
  // As resetcount() moves only writes_, it belongs before the arming.
  armed_ = writes_ + n;
  full_ = false;
  fault_ = fault;
  fired_ = false;
}

int FaultyFileEnv::open(const std::string& path, int flags, mode_t mode)
{
  const int fd = FileEnv::open(path, flags, mode);
  // The path is compared once, at the open; a later onlyfiles() does not change which open
  // descriptors are watched.
  if (fd >= 0 && !only_.empty() && path.find(only_) != std::string::npos) watched_.insert(fd);
  return fd;
}

int FaultyFileEnv::close(int fd)
{
  // The kernel reuses descriptor numbers, so a number left in the set would make the next file
  // that gets it count as watched.
  watched_.erase(fd);
  return FileEnv::close(fd);
}

void FaultyFileEnv::step()
{
  // steps_ is at least 1 after the increment, so a stopat_ of 0 cannot match.
  if (++steps_ != stopat_) return;
  // _exit skips the flushing of stdio buffers, so output already printed would be lost without
  // this.
  std::fflush(nullptr);
  _exit(stopcode);
}

int FaultyFileEnv::sync(int fd)
{
  step();
  return FileEnv::sync(fd);
}

int FaultyFileEnv::truncate(int fd, int64_t size)
{
  step();
  return FileEnv::truncate(fd, size);
}

int FaultyFileEnv::rename(const std::string& from, const std::string& to)
{
  step();
  return FileEnv::rename(from, to);
}

int FaultyFileEnv::remove(const std::string& path)
{
  step();
  return FileEnv::remove(path);
}

ssize_t FaultyFileEnv::decide(int fd, std::size_t n, int64_t pos)
{
  step();
  // Writes to other files have counted as a step above, but neither advance writes_ nor meet a
  // fault.
  if (!only_.empty() && !watched_.count(fd)) return static_cast<ssize_t>(n);
  ++writes_;
  if (full_) {
    // A plain write comes with pos -1 and takes the descriptor's position. With a 100-byte file,
    // 20 bytes at 80 still pass, while 20 at 90 would lengthen it and fail.
    if (pos < 0) pos = FileEnv::seek(fd, 0, SEEK_CUR);
    if (pos >= 0 && pos + static_cast<int64_t>(n) <= FileEnv::size(fd)) return static_cast<ssize_t>(n);
    errno = ENOSPC;
    return -1;
  }
  if (armed_ == 0 || writes_ != armed_) return static_cast<ssize_t>(n);
  // The fault fires once; what lasts after a full disk is carried by full_ alone.
  armed_ = 0;
  fired_ = true;
  switch (fault_) {
    case Fault::nospace:
      full_ = true;
      errno = ENOSPC;
      return -1;
    case Fault::ioerror: errno = EIO; return -1;
    case Fault::shortwrite:
      full_ = true;
      // Half of one byte would be a write of 0 bytes without an error, on which a looping caller
      // could spin.
      if (n < 2) {
        errno = ENOSPC;
        return -1;
      }
      return static_cast<ssize_t>(n / 2);
    case Fault::stop: std::fflush(nullptr); _exit(stopcode);
  }
  return static_cast<ssize_t>(n);
}

ssize_t FaultyFileEnv::write(int fd, const void* buf, std::size_t n)
{
  // After a short pass the real write returns the smaller count (3 for 7 bytes), and the caller's
  // attempt at the rest runs into full_.
  const ssize_t pass = decide(fd, n, -1);
  if (pass < 0) return -1;
  return FileEnv::write(fd, buf, static_cast<std::size_t>(pass));
}

ssize_t FaultyFileEnv::pwrite(int fd, const void* buf, std::size_t n, int64_t pos)
{
  const ssize_t pass = decide(fd, n, pos);
  if (pass < 0) return -1;
  return FileEnv::pwrite(fd, buf, static_cast<std::size_t>(pass), pos);
}

}  // namespace dunrik
