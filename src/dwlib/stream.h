// Byte streams: the base class every stream derives from, memory and file
// streams, and the line and block routines that work on any stream.
//
// Class tree (this header and dwlib/filterstream.h):
//
//   TStream                      read/write/seek/size/position
//   ├── TMemoryStream            a growable buffer in memory
//   ├── THandleStream            an open file descriptor, not owned
//   │   └── TFileStream          a file it opens (through dospath) and closes
//   │       └── TTemporaryFileStream   ... and deletes when freed
//   ├── TPascalFileStream        an already open file of the caller, not owned
//   └── TConnectableStream       filter in front of an inner stream (filterstream.h)
//       ├── TCoDecStream         base of every transforming stream
//       │   └── TNullCoDecStream pass-through, marks a chain that owns nothing
//       └── TPartialStream       a window onto a byte range of the inner stream
//
// Streams are not copyable. A short read is not an error (read returns what
// it got); readbuffer/writebuffer raise on a short transfer. Errors are
// EStreamError and its kinds EReadError and EWriteError.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace dunrik {

// The stream errors: the dwlib kind of Error (base/error.h).
class EStreamError : public Error {
 public:
  using Error::Error;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Seek origins; the values are the ones stored callers use (0, 1, 2).
enum SeekOrigin : int {
  soFromBeginning = 0,
  soFromCurrent = 1,
  soFromEnd = 2,
};

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Up to count bytes; the number transferred (0 at the end of the data).
  virtual int32_t read(void* buffer, int32_t count) = 0;
  virtual int32_t write(const void* buffer, int32_t count) = 0;
  // The new position, from the start of the stream.
  virtual int64_t seek(int64_t offset, int origin) = 0;
  // Default: raises EStreamError; streams that can change their size override it.
  virtual void setsize(int64_t newsize);
  // Through seek: a stream that cannot seek cannot answer.
  virtual int64_t size();

  int64_t position() { return seek(0, soFromCurrent); }
  void setposition(int64_t pos) { seek(pos, soFromBeginning); }

  // Exactly count bytes or EReadError / EWriteError.
  void readbuffer(void* buffer, int32_t count);
  void writebuffer(const void* buffer, int32_t count);
};

// A stream in memory. Reading past the end delivers nothing; writing past
// the end grows it (a gap left by a seek is filled with zero bytes).
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view data) : data_(data) {}

  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;
  void setsize(int64_t newsize) override;
  int64_t size() override { return static_cast<int64_t>(data_.size()); }

  // The whole contents, whatever the position.
  const std::string& data() const { return data_; }
  void clear();

 private:
  std::string data_;
  int64_t pos_ = 0;
};

// A stream over an open file descriptor that the caller keeps and closes.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int fd) : fd_(fd) {}

  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;
  void setsize(int64_t newsize) override;

  int handle() const { return fd_; }

 protected:
  int fd_;
};

// Open modes of TFileStream: one access mode, or fmCreate (create or
// truncate, then read and write). fmCreateNew is fmCreate for a name the
// caller made up as new: it is mapped by dospathnew() (not looked for in
// another case).
enum FileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  fmCreateNew = 0xFE00,
};

// A file opened by name; the name is the program's own spelling and goes
// through dospath(). Raises EFOpenError / EFCreateError when it cannot open.
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& filename, unsigned mode);
  ~TFileStream() override;

  const std::string& filename() const { return FFileName; }

 protected:
  std::string FFileName;
};

// A file stream whose file is deleted when the stream is freed (a failure
// to delete is ignored). Used for intermediate files of the composer.
class TTemporaryFileStream : public TFileStream {
 public:
  TTemporaryFileStream(const std::string& filename, unsigned mode)
      : TFileStream(filename, mode) {}
  ~TTemporaryFileStream() override;
};

// A stream over a file of the caller that is already open (a descriptor);
// it does not own it: freeing the stream leaves the file open. Every I/O
// error becomes an exception at once; the file position stays where the
// failed operation left it.
class TPascalFileStream : public TStream {
 public:
  explicit TPascalFileStream(int fd) : FPFile(fd) {}

  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  int64_t seek(int64_t offset, int origin) override;
  void setsize(int64_t newsize) override;

 private:
  int FPFile;
};

// The bytes of s; nothing for an empty string.
void write_s(TStream& stream, std::string_view s);
// s and CR LF, in one write.
void writeln_s(TStream& stream, std::string_view s);
// One CR LF terminated line without its terminator. A lone CR or LF stays in
// the line; at the end of the data the rest is returned (empty when there is
// none). The stream stands exactly behind the CR LF afterwards.
std::string readln_s(TStream& stream);

}  // namespace dunrik
