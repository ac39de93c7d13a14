// File objects with a pending I/O result, the model the program's file
// code is written against.
//
// A DosFile is an untyped file of fixed-size records, a TextFile a file of
// lines. Each carries its name in the program's spelling (mapped through
// dospath() when it is opened). Every failing operation leaves a DOS error
// code pending (the first one wins until it is read); ioresult() reads and
// clears it. The operations also return whether they succeeded, so code
// that prefers to test each call may do so.
//
// Both classes own their descriptor: they are not copyable, may be moved,
// and close themselves when destroyed (errors of that close are dropped;
// call close() to see them).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dunrik {

// Reads and clears the pending I/O result (0 when none is pending).
int ioresult();
// Leaves code pending unless an earlier error is still unread.
void setioresult(int code);
// The DOS error code this program reports for an errno value: 2 not found,
// 3 no such directory, 4 too many open files, 5 access denied, 8 no
// memory, 11 bad program format or too long a command, 101 disk full,
// 150 read-only file system, 152 no such device, 162 device I/O error;
// anything else 1000 + errno (shown as "unknown I/O error").
int doserror(int err);

// Access bits of a DOS file mode (the sharing bits above them are accepted
// and not enforced: Linux has no mandatory sharing).
enum : int { fmRead = 0, fmWrite = 1, fmReadWrite = 2 };

// Program-specific error codes of the file objects (as the DOS run-time).
enum : int {
  ioNoName = 102,       // file has no name
  ioNotOpen = 103,      // file not open
  ioNotForRead = 104,   // file not open for reading
  ioNotForWrite = 105,  // file not open for writing
};

class DosFile {
 public:
  DosFile() = default;
  explicit DosFile(std::string name) : name_(std::move(name)) {}
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& o) noexcept;
  DosFile& operator=(DosFile&& o) noexcept;

  // Binds the object to a name (closes an open file first).
  void assign(std::string name);
  const std::string& name() const { return name_; }

  // Opens an existing file; mode is a DOS file mode (fmRead, fmWrite,
  // fmReadWrite, sharing bits ignored).
  bool reset(std::uint32_t recsize = 128, int mode = fmReadWrite);
  // Creates or truncates the file and opens it for reading and writing.
  // A new file gets perms; an existing one keeps its own.
  bool rewrite(std::uint32_t recsize = 128, mode_t perms = 0666);
  bool close();
  bool isopen() const { return fd_ >= 0; }

  // Read or write up to count records; the result is the number of whole
  // records moved. End of file is not an error; a short write is (101).
  std::size_t blockread(void* buf, std::size_t count);
  std::size_t blockwrite(const void* buf, std::size_t count);
  bool seek(std::int64_t rec);
  std::int64_t filepos();    // in records
  std::int64_t filesize();   // in records, -1 on error
  bool truncate();           // cuts the file at the current position
  bool eof();

  std::uint32_t recsize() const { return recsize_; }
  int fd() const { return fd_; }

 private:
  bool openchecked(int flags, mode_t perms, std::uint32_t recsize);
  std::string name_;
  int fd_ = -1;
  std::uint32_t recsize_ = 128;
  int mode_ = fmReadWrite;
};

class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::string name) : name_(std::move(name)) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void assign(std::string name);
  const std::string& name() const { return name_; }

  bool reset();                    // open for reading
  bool rewrite(mode_t perms = 0666);  // create or truncate, for writing
  // The same for a name the caller made up as new (mapped by dospathnew()).
  bool rewritenew(mode_t perms = 0666);
  bool append(mode_t perms = 0666);   // open for writing at the end, create when missing
  // Takes an open descriptor for writing (a pipe to a program, a device);
  // onclose runs after the descriptor is closed and may report an error
  // code (0 for none), for instance the exit status of the program.
  void attachwriter(int fd, std::string name, std::function<int()> onclose = {});
  bool close();
  bool isopen() const { return fd_ >= 0; }

  // Reads the next line without its end (LF or CR LF). Bytes of a line
  // beyond maxline are skipped. False at the end of the file.
  bool readln(std::string& line);
  bool eof();  // also true (with an error pending) when not open for reading

  bool write(std::string_view s);
  bool writeln(std::string_view s = {});
  bool flush();

  // Line end written by writeln; CR LF unless changed.
  void setlineend(std::string_view e) { lineend_ = e; }
  void setmaxline(std::size_t n) { maxline_ = n; }

 private:
  bool fill();
  bool create(int flags, mode_t perms, bool newname);
  std::string name_;
  int fd_ = -1;
  bool writing_ = false;
  std::string buf_;
  std::size_t pos_ = 0;
  bool ateof_ = false;
  std::string lineend_ = "\r\n";
  std::size_t maxline_ = 1 << 20;
  std::function<int()> onclose_;
};

}  // namespace dunrik
