#include "msgbase/localrecords.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/strings.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/zconnect_reader.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* kLocalRecords[] = {"X-DW-PGP"};

// The offsets of the header lines that record a local check, found by
// walking the buffer message by message as the import does (the header
// reader gives each header's size, its length line the body's), and each
// header line by line as the header reader splits it: at a CR, with an LF
// behind it taken along, one leading control character not counting.
std::vector<int64_t> localrecordlines(TStream& f)
{
  std::vector<int64_t> at;
  const int64_t fs = f.size();
  int64_t adr = 0;
  std::string head;
  while (adr < fs - 3) {
    f.setposition(adr);
    THeader hd;
    int64_t hdsize = 0;
    bool ok = false;
    makeheader(true, f, 0, hdsize, hd, ok, false, false);
    if (!ok || hdsize <= 0) break;
    head.resize(static_cast<std::size_t>(hdsize));
    f.setposition(adr);
    if (f.read(head.data(), static_cast<int32_t>(hdsize)) != hdsize) break;
    for (std::size_t pos = 0; pos < head.size();) {
      std::size_t end = head.find('\r', pos);
      if (end == std::string::npos) end = head.size();
      std::string_view line(head.data() + pos, end - pos);
      if (!line.empty() && static_cast<unsigned char>(line[0]) < 32) line.remove_prefix(1);
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos && islocalrecord(line.substr(0, colon)))
        at.push_back(adr + static_cast<int64_t>(pos));
      pos = end + 1;
      if (pos < head.size() && head[pos] == '\n') ++pos;
    }
    adr += hdsize + std::max<int64_t>(hd.groesse, 0);
  }
  return at;
}

}  // namespace

bool islocalrecord(std::string_view keyword)
{
  const std::string k = upper437(trim(std::string(keyword)));
  for (const char* r : kLocalRecords)
    if (k == r) return true;
  return false;
}

bool neutralizelocalrecords(const std::string& fn)
{
  const std::string p = dospath(fn);
  std::vector<int64_t> at;
  try {
    TFileStream f(fn, fmOpenRead);
    at = localrecordlines(f);
  } catch (const std::exception&) {
    return true;  // nothing read, nothing to change: the import reports the buffer
  }
  if (at.empty()) return true;
  struct stat st {};
  const mode_t perms = ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  bool ok = true;
  {
    FileReplacement r(p, perms);
    try {
      TFileStream f(fn, fmOpenRead);
      std::string block;
      int64_t pos = 0;
      at.push_back(f.size());
      for (const int64_t next : at) {
        while (ok && pos < next) {
          block.resize(static_cast<std::size_t>(std::min<int64_t>(next - pos, 1 << 18)));
          const int32_t n = f.read(block.data(), static_cast<int32_t>(block.size()));
          if (n <= 0) {
            ok = false;
            break;
          }
          ok = r.write(std::string_view(block.data(), static_cast<std::size_t>(n)));
          pos += n;
        }
        if (ok && next < f.size()) ok = r.write("U-");
      }
    } catch (const std::exception&) {
      ok = false;
    }
    ok = ok && r.commit();
  }
  if (!ok) {
    debuglog("dw3o", "buffer not rewritten without its local check records: " + fn, 1);
    return false;
  }
  debuglog("dw3o", "local check records made inert: " + std::to_string(at.size() - 1) + " in " + fn, 3);
  return true;
}

}  // namespace dunrik
