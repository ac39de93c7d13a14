// The converter's file access: a reader that serves bytes at any position
// of a file through a cached window, and a buffered writer. I/O errors end
// the run with TulvoException carrying the error's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfile.h"

namespace dunrik::tulvo {

class InFile {
 public:
  InFile() = default;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // False when the file cannot be opened (the I/O result is left pending).
  bool open(const std::string& fn);
  void close() { f_.close(); }
  int64_t size() const { return size_; }
  // Up to n bytes from pos (fewer at the end of the file).
  std::string read(int64_t pos, size_t n);
  // The byte at pos, or -1 beyond the end.
  int byte(int64_t pos);

 private:
  void load(int64_t pos);
  std::string rawread(int64_t pos, size_t n);
  DosFile f_;
  int64_t size_ = 0;
  std::string win_;
  int64_t winpos_ = -1;
};

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // Creates (replacing) or, with append, opens at the end (creating when
  // missing). Throws TulvoException when that fails.
  void open(const std::string& fn, bool append);
  void put(std::string_view s);
  void putbyte(uint8_t b) { put(std::string_view(reinterpret_cast<const char*>(&b), 1)); }
  // Little-endian 16-bit word.
  void putword(uint16_t w);
  void flush();
  // Flushes and closes; throws on an error.
  void close();
  bool isopen() const { return f_.isopen(); }
  const std::string& name() const { return f_.name(); }

 private:
  DosFile f_;
  std::string buf_;
};

// Raises TulvoException with the text of the pending I/O error, if any.
void checkio();

}  // namespace dunrik::tulvo
