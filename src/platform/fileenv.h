// File access that tests can break.
//
// Every read and write of the database, the message stores, the file
// objects (DosFile, TextFile), the streams, file copies and the converters'
// output goes through fileenv(), one small interface over the file system calls (as
// LevelDB's Env does). The system's implementation calls POSIX directly.
// A test installs a FaultyFileEnv, which passes everything through but can
// make the n-th write from now fail with ENOSPC or EIO, write only part of
// what it was given, or stop the process there (_exit, for a test that
// runs the work in a child process and looks at the files afterwards).
//
// The calls keep the POSIX conventions: a result of -1 with errno set is a
// failure; read and write may move fewer bytes than asked (callers loop).
// Descriptors are plain file descriptors, owned by the caller.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace dunrik {

class FileEnv {
 public:
  virtual ~FileEnv() = default;

  virtual int open(const std::string& path, int flags, mode_t mode = 0600);
  virtual int close(int fd);
  // Reads and writes at the descriptor's position, or at pos.
  virtual ssize_t read(int fd, void* buf, std::size_t n);
  virtual ssize_t write(int fd, const void* buf, std::size_t n);
  virtual ssize_t pread(int fd, void* buf, std::size_t n, int64_t pos);
  virtual ssize_t pwrite(int fd, const void* buf, std::size_t n, int64_t pos);
  virtual int64_t seek(int fd, int64_t offset, int whence);
  // Forces the file's data to the disk.
  virtual int sync(int fd);
  // Cuts or extends the file to size bytes.
  virtual int truncate(int fd, int64_t size);
  // The file's size in bytes, -1 on failure.
  virtual int64_t size(int fd);
  // Renames from over to in one step.
  virtual int rename(const std::string& from, const std::string& to);
  // Removes the file.
  virtual int remove(const std::string& path);
  // The free bytes of the file system that holds path (or its nearest
  // existing parent), -1 when it cannot be asked.
  virtual int64_t diskfree(const std::string& path);
  // Whether the two paths lie on the same file system (false when either
  // cannot be asked).
  virtual bool samefilesystem(const std::string& a, const std::string& b);
};

// The interface in force.
FileEnv& fileenv();

// The whole content of the file at path, read through fileenv(); false
// (errno set) when it cannot be opened or read.
bool readwholefile(const std::string& path, std::string& text);
// Installs env for all file access until the next call; nullptr brings the
// system's back. The caller keeps env alive while it is installed.
void setfileenv(FileEnv* env);

// The test implementation: everything passes through to the system, and a
// fault can be armed for the n-th write (write or pwrite) from now. After a
// full disk (nospace, shortwrite) every later write that would make a file
// longer fails with ENOSPC until disarm() (overwriting bytes a file already
// has still works, as on a real file system); after an I/O error the later
// writes succeed again, so that a test sees whether the code under test
// stopped by itself.
class FaultyFileEnv : public FileEnv {
 public:
  enum class Fault {
    nospace,     // fails with ENOSPC, nothing written
    ioerror,     // fails with EIO, nothing written
    shortwrite,  // writes half of the bytes (a one-byte write: nothing, ENOSPC)
    stop,        // ends the process with exit code stopcode before writing
  };
  static constexpr int stopcode = 86;

  // Arms the fault for the n-th write from now (1: the next one).
  void failwrite(int n, Fault fault);
  // Disarms it.
  void disarm() { armed_ = 0; full_ = false; }
  // Counts (and fails) only the writes to files opened from now on whose
  // path contains part; empty: every file.
  void onlyfiles(std::string part) { only_ = std::move(part); }
  // Writes seen since the last reset (also the failed one).
  int writes() const { return writes_; }
  void resetcount() { writes_ = 0; }
  // Whether the armed fault has happened.
  bool fired() const { return fired_; }
  // Ends the process (exit code stopcode) before the n-th step from now: a
  // step is any write, sync, truncate, rename or remove, so that a test
  // can stop the work at each of them in turn (0 disarms).
  void stopat(int n) { stopat_ = n > 0 ? steps_ + n : 0; }
  int steps() const { return steps_; }

  int open(const std::string& path, int flags, mode_t mode = 0600) override;
  int close(int fd) override;
  ssize_t write(int fd, const void* buf, std::size_t n) override;
  ssize_t pwrite(int fd, const void* buf, std::size_t n, int64_t pos) override;
  int sync(int fd) override;
  int truncate(int fd, int64_t size) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;

 private:
  void step();
  int steps_ = 0;
  int stopat_ = 0;
  // -1 with errno to fail, else the number of bytes to pass on (pos -1:
  // at the descriptor's position).
  ssize_t decide(int fd, std::size_t n, int64_t pos);
  int armed_ = 0;  // the write number that fails, 0 for none
  Fault fault_ = Fault::nospace;
  int writes_ = 0;
  bool fired_ = false;
  bool full_ = false;
  std::string only_;
  std::set<int> watched_;  // descriptors of files that match only_
};

// Installs an interface for the lifetime of the object (tests).
class ScopedFileEnv {
 public:
  explicit ScopedFileEnv(FileEnv& env) { setfileenv(&env); }
  ~ScopedFileEnv() { setfileenv(nullptr); }
  ScopedFileEnv(const ScopedFileEnv&) = delete;
  ScopedFileEnv& operator=(const ScopedFileEnv&) = delete;
};

}  // namespace dunrik
