#include "database/dbfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "database/dberror.h"

namespace dunrik {

DbFile::~DbFile()
{
  close();
}

int DbFile::open(const std::string& path, bool create, bool exclusive, int mode)
{
  close();
  failcode_ = 0;
  int flags = O_RDWR | O_CLOEXEC;
  if (create) flags |= O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  int fd = fileenv().open(path, flags, static_cast<mode_t>(mode));
  if (fd < 0) return doserror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fileenv().close(fd);
    return 5;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

int DbFile::close()
{
  if (fd_ < 0) return 0;
  int rc = fileenv().close(fd_) == 0 ? 0 : doserror(errno);
  fd_ = -1;
  return rc;
}

int DbFile::read(int64_t pos, void* buf, size_t n) const
{
  if (fd_ < 0) return 103;
  if (pos < 0) return 100;
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = fileenv().pread(fd_, p, n, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      return doserror(errno);
    }
    if (r == 0) return 100;
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
  return 0;
}

void DbFile::fail(int code)
{
  if (failcode_ == 0) failcode_ = code ? code : 162;
  dbioerr(failcode_);
}

bool DbFile::mark(int64_t pos, uint8_t byte)
{
  if (fd_ < 0) return false;
  ssize_t r;
  do r = fileenv().pwrite(fd_, &byte, 1, pos);
  while (r < 0 && errno == EINTR);
  return r == 1;
}

void DbFile::write(int64_t pos, const void* buf, size_t n)
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
  if (pos < 0) dbioerr(5);
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = fileenv().pwrite(fd_, p, n, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(doserror(errno));
    }
    if (r == 0) fail(101);
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
}

int64_t DbFile::size() const
{
  if (fd_ < 0) dbioerr(103);
  const int64_t n = fileenv().size(fd_);
  if (n < 0) dbioerr(doserror(errno));
  return n;
}

void DbFile::truncate(int64_t size)
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
  if (fileenv().truncate(fd_, size) != 0) fail(doserror(errno));
}

void DbFile::sync()
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
  if (fileenv().sync(fd_) != 0) fail(doserror(errno));
}

int db_rename_over(const std::string& from, const std::string& to)
{
  if (fileenv().rename(from, to) != 0) return doserror(errno);
  std::string dir = ".";
  auto slash = to.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : to.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fileenv().sync(fd);
    fileenv().close(fd);
  }
  return 0;
}

bool db_file_exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dunrik
