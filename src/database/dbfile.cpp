#include "database/dbfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/dberror.h"

namespace dunrik {

int dos_error_code(int err)
{
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EEXIST: case EISDIR: case ETXTBSY: return 5;
    case ENOMEM: return 8;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case ENAMETOOLONG: return 102;
    case EBADF: return 103;
    case EROFS: return 150;
    case EIO: return 162;
    default: return 162;
  }
}

DbFile::~DbFile()
{
  close();
}

int DbFile::open(const std::string& path, bool create, bool exclusive, int mode)
{
  close();
  int flags = O_RDWR | O_CLOEXEC;
  if (create) flags |= O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0) return dos_error_code(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

int DbFile::close()
{
  if (fd_ < 0) return 0;
  int rc = ::close(fd_) == 0 ? 0 : dos_error_code(errno);
  fd_ = -1;
  return rc;
}

int DbFile::read(int64_t pos, void* buf, size_t n) const
{
  if (fd_ < 0) return 103;
  if (pos < 0) return 100;
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd_, p, n, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      return dos_error_code(errno);
    }
    if (r == 0) return 100;
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
  return 0;
}

void DbFile::write(int64_t pos, const void* buf, size_t n)
{
  if (fd_ < 0) dbioerr(103);
  if (pos < 0) dbioerr(5);
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = ::pwrite(fd_, p, n, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      dbioerr(dos_error_code(errno));
    }
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
}

int64_t DbFile::size() const
{
  struct stat st;
  if (fd_ < 0) dbioerr(103);
  if (fstat(fd_, &st) != 0) dbioerr(dos_error_code(errno));
  return st.st_size;
}

void DbFile::truncate(int64_t size)
{
  if (fd_ < 0) dbioerr(103);
  if (ftruncate(fd_, size) != 0) dbioerr(dos_error_code(errno));
}

void DbFile::sync()
{
  if (fd_ < 0) dbioerr(103);
  if (fsync(fd_) != 0) dbioerr(dos_error_code(errno));
}

int db_rename_over(const std::string& from, const std::string& to)
{
  if (::rename(from.c_str(), to.c_str()) != 0) return dos_error_code(errno);
  std::string dir = ".";
  auto slash = to.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : to.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    ::close(fd);
  }
  return 0;
}

bool db_file_exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dunrik
