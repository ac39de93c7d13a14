/*
 * Implements the stream base class and its memory and file descriptor streams, plus routines for
 * CR LF lines. The base builds size() and the all-or-nothing readbuffer() and writebuffer() on the
 * virtual read, write and seek. The descriptor streams share one transfer loop but report failure
 * differently: THandleStream returns 0 and leaves errno for writebuffer() to pick up, while
 * TPascalFileStream raises at once.
 */
#include "dwlib/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

std::string errnotext(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

// Target of a seek on a stream whose position and size are known.
int64_t seektarget(int64_t offset, int origin, int64_t pos, int64_t size) {
  switch (origin) {
    case soFromBeginning: return offset;
    case soFromCurrent: return pos + offset;
    case soFromEnd: return size + offset;
    default: throw EStreamError("Illegal stream operation");
  }
}

// read() or write() until count bytes moved, retrying on EINTR and carrying
// on after a partial transfer; -1 when nothing moved and an error occurred.
template <typename Buffer, typename Op>
int32_t fdtransfer(int fd, Buffer* buffer, int32_t count, Op op) {
  int32_t done = 0;
  while (done < count) {
    ssize_t n = op(fd, buffer + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // Bytes already moved are reported first; the caller sees the error as a short count, or as -1
    // when nothing moved.
    if (n < 0) return done > 0 ? done : -1;
    // Zero from a read is the end of the file; looping on would never finish.
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t fdread(int fd, void* buffer, int32_t count) {
  return fdtransfer(fd, static_cast<char*>(buffer), count,
                    [](int f, char* b, size_t n) { return fileenv().read(f, b, n); });
}

int32_t fdwrite(int fd, const void* buffer, int32_t count) {
  return fdtransfer(fd, static_cast<const char*>(buffer), count,
                    [](int f, const char* b, size_t n) { return fileenv().write(f, b, n); });
}

int64_t fdsize(int fd) {
  struct stat st{};
  // Asks for the size without moving the file position, unlike a seek to the end.
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

}  // namespace

// --- TStream ---------------------------------------------------------------

void TStream::setsize(int64_t) {
  throw EStreamError("Stream does not allow to set size");
}

int64_t TStream::size() {
  // Measured by seeking to the end and back, so the position is the same afterwards, provided that
  // no seek raises.
  int64_t pos = seek(0, soFromCurrent);
  int64_t end = seek(0, soFromEnd);
  seek(pos, soFromBeginning);
  return end;
}

void TStream::readbuffer(void* buffer, int32_t count) {
  if (count > 0 && read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::writebuffer(const void* buffer, int32_t count) {
  if (count <= 0) return;
  // The system's reason travels as the DOS code: a full disk is 101.
  errno = 0;
  // errno was cleared above, so a short write that sets none is reported as EIO and not with the
  // reason of some earlier failure.
  if (write(buffer, count) != count) throw EWriteError("Stream write error", doserror(errno ? errno : EIO));
}

// --- TMemoryStream ---------------------------------------------------------

int32_t TMemoryStream::read(void* buffer, int32_t count) {
  // Negative when a seek went past the end; such a read delivers 0 bytes.
  int64_t avail = static_cast<int64_t>(data_.size()) - pos_;
  if (count <= 0 || avail <= 0) return 0;
  auto n = static_cast<int32_t>(std::min<int64_t>(count, avail));
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int32_t TMemoryStream::write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  auto end = static_cast<size_t>(pos_) + static_cast<size_t>(count);
  // A write after a seek past the end fills the gap with NUL bytes: with 3 bytes held and the
  // position at 5, writing 2 makes the size 7 and bytes 3 and 4 zero.
  if (end > data_.size()) data_.resize(end, '\0');
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::seek(int64_t offset, int origin) {
  int64_t target = seektarget(offset, origin, pos_, static_cast<int64_t>(data_.size()));
  // There is no upper limit: the data grows only when something is written there.
  if (target < 0) throw EStreamError("Seek before the start of the stream");
  pos_ = target;
  return pos_;
}

void TMemoryStream::setsize(int64_t newsize) {
  if (newsize < 0) throw EStreamError("Stream does not allow to set size");
  data_.resize(static_cast<size_t>(newsize), '\0');
  pos_ = std::min(pos_, newsize);
}

void TMemoryStream::clear() {
  data_.clear();
  pos_ = 0;
}

// --- THandleStream, TFileStream, TTemporaryFileStream ---------------------

int32_t THandleStream::read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t n = fdread(fd_, buffer, count);
  // A failed read looks like the end of the stream to the caller.
  return n < 0 ? 0 : n;
}

int32_t THandleStream::write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t n = fdwrite(fd_, buffer, count);
  return n < 0 ? 0 : n;
}

int64_t THandleStream::seek(int64_t offset, int origin) {
  int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
  off_t r = fileenv().seek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError(errnotext("Seek error", errno));
  return r;
}

void THandleStream::setsize(int64_t newsize) {
  if (newsize < 0 || fileenv().truncate(fd_, static_cast<off_t>(newsize)) != 0)
    throw EStreamError(errnotext("Stream does not allow to set size", errno));
  // Truncating does not move the file position. Left past the new end, it would make the next
  // write leave a gap of zeros.
  if (position() > newsize) seek(newsize, soFromBeginning);
}

namespace {

int openfile(const std::string& filename, unsigned mode) {
  std::string path = mode == fmCreateNew ? dospathnew(filename) : dospath(filename);
  int fd;
  if (mode == fmCreate || mode == fmCreateNew) {
    // Both creating modes empty a file that is already there; a new one is readable and writable
    // by its owner only.
    fd = fileenv().open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
      // Kept at once, because building the message may change errno before doserror needs it.
      const int err = errno;
      throw EFCreateError(errnotext(("Cannot create file " + filename).c_str(), err), doserror(err));
    }
    return fd;
  }
  // Only the two low bits choose the access, other mode bits are ignored, and whatever is neither
  // write nor read-write opens read-only.
  int flags = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  fd = fileenv().open(path, flags);
  if (fd < 0) throw EFOpenError(errnotext(("Cannot open file " + filename).c_str(), errno));
  return fd;
}

}  // namespace

// The file is opened before the base is constructed, so when openfile raises there is no
// descriptor to close.
TFileStream::TFileStream(const std::string& filename, unsigned mode)
    : THandleStream(openfile(filename, mode)), FFileName(filename) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) fileenv().close(fd_);
}

TTemporaryFileStream::~TTemporaryFileStream() {
  fileenv().close(fd_);
  // Tells the base destructor, which runs next, that the file is closed. A second close could hit
  // another file that was given the same number meanwhile.
  fd_ = -1;
  ::unlink(dospath(FFileName).c_str());
}

// --- TPascalFileStream -----------------------------------------------------

int32_t TPascalFileStream::read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t n = fdread(FPFile, buffer, count);
  if (n < 0) throw EReadError(errnotext("Read error", errno));
  return n;
}

int32_t TPascalFileStream::write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t n = fdwrite(FPFile, buffer, count);
  if (n < 0) {
    const int err = errno;
    throw EWriteError(errnotext("Write error", err), doserror(err));
  }
  // May be less than count, for instance when the disk fills up midway; writebuffer turns that
  // into an error.
  return n;
}

int64_t TPascalFileStream::seek(int64_t offset, int origin) {
  off_t pos = fileenv().seek(FPFile, 0, SEEK_CUR);
  if (pos < 0) throw EWriteError(errnotext("Seek error", errno));
  // A plain question for the position ends here, without a second seek.
  if (origin == soFromCurrent && offset == 0) return pos;
  int64_t target = offset;
  if (origin == soFromCurrent) {
    target = pos + offset;
  } else if (origin == soFromEnd) {
    int64_t sz = fdsize(FPFile);
    if (sz < 0) throw EWriteError(errnotext("Seek error", errno));
    target = sz + offset;
  }
  // A negative target is refused before any seek, so errno says nothing about it and EINVAL is
  // reported instead.
  if (target < 0 || fileenv().seek(FPFile, static_cast<off_t>(target), SEEK_SET) < 0)
    throw EWriteError(errnotext("Seek error", target < 0 ? EINVAL : errno));
  return target;
}

void TPascalFileStream::setsize(int64_t newsize) {
  int64_t cur = fdsize(FPFile);
  off_t pos = fileenv().seek(FPFile, 0, SEEK_CUR);
  if (cur < 0 || pos < 0 || newsize < 0) throw EStreamError(errnotext("Set size error", errno));
  if (cur == newsize) return;
  if (newsize > cur) {
    // Append zero blocks; a write that makes no progress (a full disk gives
    // a short count, not an error) ends the growth with an error.
    if (fileenv().seek(FPFile, 0, SEEK_END) < 0) throw EStreamError(errnotext("Set size error", errno));
    static const char zeros[4095] = {};
    while (cur < newsize) {
      // Growing from 1000 to 10000 bytes writes 4095, 4095 and then 810.
      auto chunk = static_cast<int32_t>(std::min<int64_t>(newsize - cur, sizeof zeros));
      ssize_t n = fileenv().write(FPFile, zeros, static_cast<size_t>(chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = n < 0 ? errno : ENOSPC;
        // The caller's position is restored before raising, but the zeros already written stay in
        // the file. err was saved first, since this seek may change errno.
        fileenv().seek(FPFile, pos, SEEK_SET);
        throw EStreamError(errnotext("Set size error", err));
      }
      cur += n;
    }
  } else {
    if (fileenv().truncate(FPFile, static_cast<off_t>(newsize)) != 0)
      throw EStreamError(errnotext("Set size error", errno));
    // A position beyond the cut moves to the new end; any other is kept.
    if (pos > newsize) pos = static_cast<off_t>(newsize);
  }
  // Needed above all after growing, which left the position at the end of the file.
  if (fileenv().seek(FPFile, pos, SEEK_SET) < 0) throw EStreamError(errnotext("Set size error", errno));
}

// --- line routines ---------------------------------------------------------

void write_s(TStream& stream, std::string_view s) {
  if (!s.empty()) stream.writebuffer(s.data(), static_cast<int32_t>(s.size()));
}

void writeln_s(TStream& stream, std::string_view s) {
  std::string line;
  line.reserve(s.size() + 2);
  // Text and line end go out in a single write, so a filter or file gets the line in one piece.
  line.append(s).append("\r\n");
  stream.writebuffer(line.data(), static_cast<int32_t>(line.size()));
}

std::string readln_s(TStream& stream) {
  // Never ask for more than can still belong to this line: two bytes, or
  // one after a CR (which may be the first half of the terminator).
  std::string buf(80, '\0');
  size_t n = 0;
  for (;;) {
    // For "a", CR, LF the first read brings "a" and CR, and the next asks for LF alone. Asking for
    // two would swallow the first byte of the following line, which the stream could not take
    // back.
    size_t want = (n > 0 && buf[n - 1] == '\r') ? 1 : 2;
    // Grows by half, from 80 to 120 to 180; since want is at most 2, one step is enough.
    if (n + want > buf.size()) buf.resize(buf.size() + buf.size() / 2);
    int32_t got = stream.read(buf.data() + n, static_cast<int32_t>(want));
    if (got < 0) got = 0;
    n += static_cast<size_t>(got);
    // The stream has ended: what was read is returned without a line end. An empty result can thus
    // mean an empty line or the end.
    if (static_cast<size_t>(got) < want) {
      buf.resize(n);
      return buf;
    }
    // Only the pair ends a line; a CR or LF on its own stays in the text.
    if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
      buf.resize(n - 2);
      return buf;
    }
  }
}

}  // namespace dunrik
