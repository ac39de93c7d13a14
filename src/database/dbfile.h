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

  // Stores through a shared mapping of the whole file, for a table's new
  // slots and delete marks: a store reaches the page cache as a write
  // would (it survives a killed process) without a system call. New slots
  // go into a reserve at the end, grown in chunks whose blocks are taken
  // (posix_fallocate) before they are stored into, so that a store never
  // meets a full disk. Meanwhile the file is longer than its contents:
  // size() and read() know only the bytes up to the end of the last
  // append, and the reserve goes again with tail_release(): before any
  // other write behind that end, a truncate, the close, and whenever
  // another DbFile opens the same file. Only with the system's file
  // interface in force (a test's interface sees every write) and on file
  // systems where a store into blocks the file has needs no new ones.
  //
  // tail_begin maps the file; pos must be its size (true: mapped, or
  // already with pos as the end). Nothing is reserved yet, so that the
  // caller can first note on disk where a reserve may begin. tail_append then writes n bytes at pos == the end:
  // bytes 8 to n first, then the first 8 bytes in one store, so that a
  // killed process leaves the slot with its first 8 bytes zero, or whole.
  // False (nothing written) when it cannot: not begun, n below 8, first 8
  // bytes all zero, pos not the end, or no room for the reserve (then the
  // reserve is given back and the caller's usual write meets the full
  // disk).
  bool tail_begin(int64_t pos);
  bool tail_append(int64_t pos, const void* buf, size_t n);
  // Whether the file is mapped, and its end then (-1 when not).
  bool tail_active() const { return tail_.on; }
  int64_t tail_start() const { return tail_.on ? tail_.start : -1; }
  // Cuts the file back to its contents and unmaps; raises DbIoError when
  // the cut fails.
  void tail_release();
  // Marks the slot at pos deleted while the file is mapped: the flag byte
  // first, then the 4-byte link of the free-slot chain (a killed process
  // leaves the slot deleted with a stale link, which the recovery mends,
  // never a live record with a damaged number). False when not mapped.
  bool tail_mark_deleted(int64_t pos, uint8_t flag, const uint8_t link[4]);

 private:
  struct TailMap {
    bool on = false;
    uint8_t* base = nullptr;  // mapping of the file from its start
    size_t maplen = 0;
    int64_t start = 0;     // the contents' end when the reserve was taken
    int64_t end = 0;       // the contents' end
    int64_t reserved = 0;  // the file's size on disk
  };
  bool map_room(int64_t len);
  bool tail_room(int64_t need);
  void tail_unmap();
  TailMap tail_;
  int mapsafe_ = -1;
  int64_t noroom_until_ = 0;  // no reserve is tried below this end  // whether the file system takes mapped appends; -1 not asked yet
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
