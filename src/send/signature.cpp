/*
 * Builds the closing lines of a message. makesignature picks one block of a template, fills in its
 * placeholders and writes it to a temporary file, whose life is tied to the Signature returned.
 * fido_origin composes the tear and origin lines and may draw the origin text through orishuffle.
 * Random choices go through sendroutines, so they can be replaced.
 */
#include "send/signature.h"

#include <vector>

#include "app/startup.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "dwlib/stream.h"
#include "msgbase/templates.h"
#include "msgformat/nettype.h"
#include "send/upcalls.h"

namespace dunrik::send {

namespace {

const std::string kSeparator = "-*-";

// The lines of a text file, with LF or CR LF line ends.
std::vector<std::string> readlines(const std::string& fn)
{
  TFileStream f(fn, fmOpenRead);
  std::string data(static_cast<size_t>(f.size()), '\0');
  if (!data.empty()) f.readbuffer(data.data(), static_cast<int32_t>(data.size()));
  std::vector<std::string> lines;
  size_t start = 0;
  // A last line without a line end still counts, while a final line end adds no empty line: "a\n"
  // gives one line, "a\nb" two.
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    if (nl == std::string::npos) nl = data.size();
    std::string line = data.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// Has to begin with "---": unsent.cpp finds the tear line by CR LF and these dashes when it cuts
// it off for a new send.
std::string dw_origin = "--- Dunrik";

namespace {
const ResetRegistration kReset("send/signature", [] { dw_origin = "--- Dunrik"; });
}  // namespace

Signature& Signature::operator=(Signature&& o) noexcept
{
  if (this != &o) {
    if (temp_) safedeletefile(file_);
    file_ = std::move(o.file_);
    temp_ = o.temp_;
    // Only one object may hold the deletion duty, so the source gives it up.
    o.temp_ = false;
  }
  return *this;
}

Signature::~Signature()
{
  if (temp_) safedeletefile(file_);
}

Signature makesignature(const std::string& signat, bool pm, const std::string& empfaenger,
                        const std::string& empfrealname)
{
  if (signat.empty() || _filesize(signat) == 0) return {};
  const std::vector<std::string> lines = readlines(signat);
  size_t i = 0;
  if (!lines.empty() && lines[0] == kSeparator) {
    // Counting starts behind the first line: -*-, A, -*-, B, -*- gives n 2 and k 1 or 2, so A or
    // B. A lone block without a closing separator gives n 0 and k 1.
    uint32_t n = 0;
    for (size_t j = 1; j < lines.size(); ++j) n += lines[j] == kSeparator;
    const uint32_t k = sendroutines->random(n) + 1;
    // Behind the k-th separator; the first line is the first one.
    for (uint32_t passed = 0; i < lines.size() && passed < k; ++i) passed += lines[i] == kSeparator;
  }
  // sig owns the file before anything is written, so an exception below deletes it again; out,
  // declared later, is closed first.
  Signature sig(tempextfile(temppath, "", ".tmp"), true);
  if (sig.file().empty()) throw EFCreateError("no temporary file for the signature");
  TFileStream out(sig.file(), fmCreate);
  std::string text;
  for (; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (pm) rpsuser(line, empfaenger, empfrealname);
    rpsdate(line);
    if (line == kSeparator) break;
    text += line + "\r\n";
  }
  write_s(out, text);
  return sig;
}

std::string orishuffle(const std::string& fn)
{
  if (!existf(fn)) return getreps(621, fn);
  const std::vector<std::string> lines = readlines(fn);
  uint32_t m = 0;
  for (const std::string& l : lines) m += !l.empty();
  uint32_t r = sendroutines->random(m) + 1;
  std::string last;
  for (const std::string& l : lines) {
    last = l;
    // Blank lines do not count down: for A, blank, B with r 2, A leaves 1 and B reaches 0.
    if (!l.empty() && --r == 0) break;
  }
  return last.substr(0, 54);
}

std::string fido_origin(uint8_t netztyp, bool pm, std::string& fidoname, const std::string& fidoabsadr)
{
  if (!ntisfido(netztyp) || pm) return {};
  const std::string tear = dw_tearline ? "\r\n" + dw_origin + " " + verstr + " beta" : std::string("\r\n---");
  // Overwrites the caller's string, so later calls find the drawn text instead of the prefix and
  // keep the same origin.
  if (upper437(fidoname.substr(0, 8)) == "SHUFFLE:") fidoname = orishuffle(trim(fidoname.substr(8)));
  return tear + "\r\n * Origin: " + fidoname + " (" + fidoabsadr + ")";
}

}  // namespace dunrik::send
