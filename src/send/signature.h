// The signature appended to a message text and the closing lines of a Fido
// board message: a signature template (one signature, or several behind
// "-*-" lines of which one is taken at random) turned into a ready file
// with its placeholders filled in, the tear and origin lines, and a random
// origin text from a file.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik::send {

// The ready signature: a file name, and whether the file is a temporary
// one of its own (deleted with this object). Movable, not copyable.
class Signature {
 public:
  Signature() = default;
  Signature(std::string file, bool temp) : file_(std::move(file)), temp_(temp) {}
  Signature(Signature&& o) noexcept : file_(std::move(o.file_)), temp_(o.temp_) { o.temp_ = false; }
  Signature& operator=(Signature&& o) noexcept;
  Signature(const Signature&) = delete;
  Signature& operator=(const Signature&) = delete;
  ~Signature();

  const std::string& file() const { return file_; }
  bool temp() const { return temp_; }

 private:
  std::string file_;
  bool temp_ = false;
};

// The tear-line text of this program; the version text follows it.
extern std::string dw_origin;

// The signature of template signat. pm: private mail, whose recipient
// empfaenger (real name empfrealname) fills the user placeholders; the date
// placeholders are filled always. A missing or empty template gives none.
Signature makesignature(const std::string& signat, bool pm, const std::string& empfaenger,
                        const std::string& empfrealname);

// The tear and origin lines of a Fido board message (empty for other nets
// and private mail), each line behind CR LF. A fidoname "shuffle:FILE" (in
// any case) is replaced by a random line of FILE, for the rest of the run.
std::string fido_origin(uint8_t netztyp, bool pm, std::string& fidoname, const std::string& fidoabsadr);

// One random non-empty line of fn, cut to 54 characters; resource text 621
// naming fn when the file is missing; empty when it has no such line.
std::string orishuffle(const std::string& fn);

}  // namespace dunrik::send
