// The engine's own small file class over POSIX: one open file, read and
// written at explicit offsets. Failures map to DOS-style error codes
// (2 missing, 5 denied, 100 read behind the end, 101 disk full ...),
// through the one errno map of the platform layer (doserror).
// Not copyable; closing happens at destruction at the latest.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace dunrik {

class DbFile {
 public:
  DbFile() = default;
  ~DbFile();
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  // Opens an existing file for reading and writing (create: creates it, or
  // empties an existing one; exclusive: fails when it exists). Returns 0 or
  // the error code. path is a Linux path. New files are private (0600):
  // tables hold passwords and private mail.
  int open(const std::string& path, bool create = false, bool exclusive = false, int mode = 0600);
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Closes the file; returns 0 or the error code of the close.
  int close();

  // Serves reads from whole 4 KiB pages held in memory (a table's slots,
  // read again and again): every write, mark and truncate through any
  // DbFile on the same file updates or drops the pages it touches, a failed
  // write drops them, and the pages go when the last DbFile on the file
  // closes, so that a read never sees other bytes than a pread would.
  void usecache();

  // Reads exactly n bytes at pos: 0, or 100 when the file ends before,
  // or the error code.
  int read(int64_t pos, void* buf, size_t n) const;

  // Writes n bytes at pos; raises DbIoError on failure. After the first
  // failed write, truncate or sync the file takes no more writes: each
  // raises DbIoError with the first code, so that nothing is written on
  // top of a half-done change.
  void write(int64_t pos, const void* buf, size_t n);
  bool failed() const { return failcode_ != 0; }
  // One byte at pos, also after a failure (the mark that asks for a repair
  // at the next open); whether it reached the file.
  bool mark(int64_t pos, uint8_t byte);

  // Current size in bytes; raises DbIoError on failure.
  int64_t size() const;

  // Cuts or extends the file; raises DbIoError on failure.
  void truncate(int64_t size);

  // Forces the data to the disk; raises DbIoError on failure.
  void sync();

 private:
  [[noreturn]] void fail(int code);
  // The bytes pos..pos+n reached the file (written) or are unknown (not).
  void wrote(int64_t pos, const void* buf, size_t n, bool written);
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  struct PageCache* cache_ = nullptr;
  std::string path_;
  int failcode_ = 0;
};

// Renames from over to in one step and makes the rename durable; 0 or the
// error code.
int db_rename_over(const std::string& from, const std::string& to);

// Whether the file exists.
bool db_file_exists(const std::string& path);

}  // namespace dunrik
