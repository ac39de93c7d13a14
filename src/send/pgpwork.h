// A private working directory for the plain text that external programs
// (PGP, the private-mail ciphers) read and write: made 0700 inside the
// program's private temporary directory, its files created 0600 and
// exclusively, and removed with everything in it when the object ends,
// exceptions included. Not copyable.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace dunrik {
class TStream;
class TMemoryStream;
}  // namespace dunrik

namespace dunrik::send {

// The whole content of a stream, read from its start.
std::string streamtext(TStream& s);
// A memory stream holding data, positioned at its start.
std::unique_ptr<TMemoryStream> memorystream(const std::string& data);

// A switch set for the length of one run and put back afterwards,
// whichever way the run ends.
struct KeepBool {
  bool& ref;
  bool old;
  KeepBool(bool& r, bool v) : ref(r), old(r) { r = v; }
  ~KeepBool() { ref = old; }
  KeepBool(const KeepBool&) = delete;
  KeepBool& operator=(const KeepBool&) = delete;
};

class PgpWorkDir {
 public:
  PgpWorkDir();
  ~PgpWorkDir();
  PgpWorkDir(const PgpWorkDir&) = delete;
  PgpWorkDir& operator=(const PgpWorkDir&) = delete;

  bool ok() const { return !dir_.empty(); }
  // The path of name inside the directory (nothing created).
  std::string path(const std::string& name) const { return dir_ + name; }
  // Creates name (0600, exclusively) holding data; its path, or empty
  // when it could not be written.
  std::string create(const std::string& name, const std::string& data) const;
  // The content of a file (any path); nothing when it does not exist or
  // cannot be read.
  static std::optional<std::string> read(const std::string& path);

 private:
  std::string dir_;  // with trailing slash
};

}  // namespace dunrik::send
