/*
 * Builds a sorted index of sysop names and decodes its blocks. UserCollector gathers records in
 * memory and spills them as sorted chunks to a temporary file; writeindex then merges the chunks
 * into fixed-size blocks behind a header block. In a block, each name is stored as the length it
 * shares with the name before it plus the remaining characters, so encodeuserrec and
 * decodeuserblock must agree byte for byte. Once the temporary file fails, ok_ stays false and
 * writeindex returns false instead of writing an incomplete index.
 */
#include "nodelist/userindex.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <queue>

#include "base/debug.h"
#include "base/fileio.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr int kRecSize = 44;  // a name record in the temporary file
constexpr int kReadAhead = 256;

void put16(std::string& s, uint16_t v)
{
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}

void put32(std::string& s, uint32_t v, int bytes = 4)
{
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Byte 0 holds the name's length, 1 to 30 its characters, 31 to 38 the four address numbers, 39
// fnr and 40 to 43 fadr, low bytes first. The name must fit its 30 bytes, and unpackrec relies on
// the same offsets.
void packrec(const UserRec& r, char* p)
{
  std::fill(p, p + kRecSize, 0);
  p[0] = static_cast<char>(r.name.size());
  std::copy(r.name.begin(), r.name.end(), p + 1);
  const uint16_t a[4] = {r.zone, r.net, r.node, r.point};
  for (int i = 0; i < 4; ++i) p[31 + 2 * i] = static_cast<char>(a[i] & 0xff), p[32 + 2 * i] = static_cast<char>(a[i] >> 8);
  p[39] = static_cast<char>(r.fnr);
  for (int i = 0; i < 4; ++i) p[40 + i] = static_cast<char>((static_cast<uint32_t>(r.fadr) >> (8 * i)) & 0xff);
}

UserRec unpackrec(const unsigned char* p)
{
  UserRec r;
  r.name.assign(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], kUserNameLen));
  auto w = [&](int o) { return static_cast<uint16_t>(p[o] | (p[o + 1] << 8)); };
  r.zone = w(31), r.net = w(33), r.node = w(35), r.point = w(37);
  r.fnr = p[39];
  // The top byte is made unsigned before the shift, since moving a set high bit into an int's sign
  // is to be avoided.
  r.fadr = static_cast<int32_t>(p[40] | (p[41] << 8) | (p[42] << 16) | (static_cast<uint32_t>(p[43]) << 24));
  return r;
}

bool byname(const UserRec& a, const UserRec& b) { return a.name < b.name; }

// Reads one chunk of the temporary file a few records at a time.
class ChunkReader {
 public:
  ChunkReader(int fd, int64_t first, int64_t n) : fd_(fd), next_(first), left_(n) {}
  bool get(UserRec& r)
  {
    if (pos_ == buf_.size()) {
      if (left_ == 0) return false;
      const int64_t n = std::min<int64_t>(left_, kReadAhead);
      std::string raw(static_cast<size_t>(n * kRecSize), '\0');
      // pread takes its own offset, so all readers can share one descriptor. A short read looks
      // like the end of the chunk here; writeindex detects it by comparing record counts.
      if (::pread(fd_, raw.data(), raw.size(), next_ * kRecSize) != static_cast<ssize_t>(raw.size())) return false;
      buf_.clear();
      for (int64_t i = 0; i < n; ++i)
        buf_.push_back(unpackrec(reinterpret_cast<const unsigned char*>(raw.data()) + i * kRecSize));
      pos_ = 0, next_ += n, left_ -= n;
    }
    r = std::move(buf_[pos_++]);
    return true;
  }

 private:
  int fd_;
  int64_t next_, left_;
  std::vector<UserRec> buf_;
  size_t pos_ = 0;
};

}  // namespace

// Moves the part after the last underscore to the front: "First_Middle_Last" becomes "LAST FIRST
// MIDDLE". Only the letters a to z are raised; other bytes stay as they are.
std::string normsysop(std::string_view field)
{
  std::string s(field);
  const size_t last = s.rfind('_');
  if (last != std::string::npos && last > 0) s = s.substr(last + 1) + " " + s.substr(0, last);
  for (char& c : s) {
    if (c == '_') c = ' ';
    else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (s.size() > kUserNameLen) s.resize(kUserNameLen);
  return s;
}

bool sysopfield(std::string_view line, std::string& field)
{
  size_t p = 0;
  for (int i = 0; i < 4; ++i) {  // keyword, number, system, location
    p = line.find(',', p);
    if (p == std::string_view::npos) return false;
    ++p;
  }
  const size_t e = line.find(',', p);
  // The fifth field must be closed by a comma; a line ending in it is refused and field stays
  // unchanged.
  if (e == std::string_view::npos) return false;
  field = std::string(line.substr(p, e - p));
  return true;
}

// Example: after "MILLER ANN", the name "MILLER BOB" shares 7 characters and stores "BOB". With
// zone 2, net 240, node 5000, point 0, fnr 0 and a small fadr, flags is 0x25 and len is 0xC3; the
// record takes 3 + 3 + 1 + 2 + 3 = 12 bytes.
std::string encodeuserrec(const UserRec& r, const std::string& prev)
{
  size_t pre = 0;
  while (pre < prev.size() && pre < r.name.size() && prev[pre] == r.name[pre]) ++pre;
  const std::string suffix = r.name.substr(pre);
  uint8_t flags = 0;
  // Zones 1 to 15 fit the upper four bits of flags. Zero there tells the decoder that a 16-bit
  // zone follows, which also covers zone 0.
  const bool zoneinflags = r.zone >= 1 && r.zone <= 15;
  if (zoneinflags) flags |= static_cast<uint8_t>(r.zone << 4);
  if (r.net < 256) flags |= 1;
  if (r.node < 256) flags |= 2;
  if (r.point == 0) flags |= 4;
  else if (r.point < 256) flags |= 8;
  const uint32_t fadr = static_cast<uint32_t>(r.fadr);
  // Six bits hold the suffix length; the upper two say that fnr is left out and that fadr takes
  // three bytes.
  uint8_t len = static_cast<uint8_t>(suffix.size() & 0x3f);
  if (r.fnr == 0) len |= 0x40;
  if (fadr < 0x1000000) len |= 0x80;
  std::string s;
  // The decoder reads 0xff in this place as the end of the block, so the shared length must stay
  // below it.
  s += static_cast<char>(pre);
  s += static_cast<char>(flags);
  s += static_cast<char>(len);
  s += suffix;
  if (!zoneinflags) put16(s, r.zone);
  if (r.net < 256) s += static_cast<char>(r.net);
  else put16(s, r.net);
  if (r.node < 256) s += static_cast<char>(r.node);
  else put16(s, r.node);
  if (r.point >= 256) put16(s, r.point);
  else if (r.point != 0) s += static_cast<char>(r.point);
  if (r.fnr != 0) s += static_cast<char>(r.fnr);
  put32(s, fadr, fadr < 0x1000000 ? 3 : 4);
  return s;
}

// Stops at the end mark or at a record that runs past the block, and returns the complete records
// before it. cut is only ever set to true, so the caller must clear it first.
std::vector<UserRec> decodeuserblock(std::string_view block, bool& cut)
{
  std::vector<UserRec> out;
  std::string prev;
  size_t i = 0;
  const size_t n = block.size();
  auto byte = [&](uint32_t& v) {
    if (i >= n) return false;
    v = static_cast<unsigned char>(block[i++]);
    return true;
  };
  auto num = [&](bool one, uint32_t& v) {
    uint32_t lo = 0, hi = 0;
    if (!byte(lo)) return false;
    if (!one && !byte(hi)) return false;
    v = lo | (hi << 8);
    return true;
  };
  for (;;) {
    uint32_t pre = 0, flags = 0, len = 0;
    if (!byte(pre) || pre == 0xff || !byte(flags) || !byte(len)) break;
    const size_t suflen = len & 0x3f;
    if (i + suflen > n) break;
    std::string suffix(block.substr(i, suflen));
    i += suflen;
    UserRec r;
    // A shared length greater than the previous name is limited to that name; then the suffix is
    // shortened until the whole fits kUserNameLen.
    const size_t keep = std::min<size_t>(pre, prev.size());
    if (keep + suffix.size() > kUserNameLen) {
      cut = true;
      suffix.resize(kUserNameLen > keep ? kUserNameLen - keep : 0);
    }
    r.name = prev.substr(0, std::min<size_t>(keep, kUserNameLen)) + suffix;
    uint32_t v = 0;
    if ((flags >> 4) != 0) r.zone = static_cast<uint16_t>(flags >> 4);
    else if (num(false, v)) r.zone = static_cast<uint16_t>(v);
    else break;
    if (!num(flags & 1, v)) break;
    r.net = static_cast<uint16_t>(v);
    if (!num(flags & 2, v)) break;
    r.node = static_cast<uint16_t>(v);
    if (!(flags & 4)) {
      if (!num(flags & 8, v)) break;
      r.point = static_cast<uint16_t>(v);
    }
    if (!(len & 0x40)) {
      if (!byte(v)) break;
      r.fnr = static_cast<uint8_t>(v);
    }
    uint32_t adr = 0;
    const int bytes = (len & 0x80) ? 3 : 4;
    bool good = true;
    for (int k = 0; k < bytes && good; ++k) good = byte(v), adr |= v << (8 * k);
    if (!good) break;
    r.fadr = static_cast<int32_t>(adr);
    // Copied before r is moved away; the next record builds on this name.
    prev = r.name;
    out.push_back(std::move(r));
  }
  return out;
}

UserCollector::~UserCollector()
{
  if (fd_ >= 0) ::close(fd_);
  // After a successful merge the name is already empty; this removes the temporary file when
  // writeindex failed or was not called.
  if (!tmpname_.empty()) ::unlink(dospath(tmpname_).c_str());
}

void UserCollector::add(UserRec r)
{
  mem_.push_back(std::move(r));
  ++total_;
  if (mem_.size() >= static_cast<size_t>(kUserChunk)) writechunk();
}

void UserCollector::writechunk()
{
  // Stable, so records with equal names keep the order in which they were added.
  std::stable_sort(mem_.begin(), mem_.end(), byname);
  if (ok_ && fd_ < 0) {
    tmpname_ = tempextfile("", "TMP-", ".$$$");
    // Opened without O_CREAT, so tempextfile must have left the file in place.
    fd_ = tmpname_.empty() ? -1 : ::open(dospath(tmpname_).c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) {
      ok_ = false;
      debuglog("nodelist", "name index: no temporary file in " + basetemppath(), 1);
    }
  }
  if (ok_) {
    std::string raw(mem_.size() * kRecSize, '\0');
    for (size_t i = 0; i < mem_.size(); ++i) packrec(mem_[i], raw.data() + i * kRecSize);
    if (::pwrite(fd_, raw.data(), raw.size(), filerecs_ * kRecSize) != static_cast<ssize_t>(raw.size())) {
      ok_ = false;
      debuglog("nodelist", "name index: temporary file " + tmpname_ + " could not be written", 1);
    } else {
      chunks_.push_back({filerecs_, static_cast<int64_t>(mem_.size())});
      filerecs_ += static_cast<int64_t>(mem_.size());
    }
  }
  // Emptied even after a failure, which keeps memory use bounded while further records arrive.
  mem_.clear();
}

bool UserCollector::writeindex(const std::string& path, const std::function<void(int)>& progress)
{
  // With no records at all, this still writes an empty chunk and creates the temporary file, so
  // the result is an index with zero counts.
  if (!mem_.empty() || chunks_.empty()) writechunk();
  if (!ok_) return false;
  std::vector<ChunkReader> readers;
  for (const auto& [first, n] : chunks_) readers.emplace_back(fd_, first, n);
  // Head of each chunk; the smallest name first, for equal names the later
  // chunk first.
  struct Head {
    UserRec r;
    size_t chunk;
  };
  // priority_queue puts the greatest element on top, so the comparison is reversed: true means a
  // comes out after b.
  auto later = [](const Head& a, const Head& b) {
    if (a.r.name != b.r.name) return b.r.name < a.r.name;
    return a.chunk < b.chunk;
  };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  for (size_t c = 0; c < readers.size(); ++c) {
    UserRec r;
    if (readers[c].get(r)) heads.push({std::move(r), c});
  }
  FileReplacement out(path, 0644);
  std::string block, prev;
  int64_t done = 0, written = 0;
  // Clearing prev makes the next block start with a full name, so each block can be decoded on its
  // own.
  auto closeblock = [&] {
    block += '\xff';
    block.resize(kUserBlock, '\0');
    out.write(block);
    block.clear();
    prev.clear();
    ++written;
    if (progress && filerecs_ > 0) progress(static_cast<int>(done * 100 / filerecs_));
  };
  // Reserves the first block for the header, whose counts are known only after the merge.
  out.write(std::string(kUserBlock, '\0'));
  while (!heads.empty()) {
    Head h = heads.top();
    heads.pop();
    std::string rec = encodeuserrec(h.r, prev);
    // The extra byte is room for the 0xff end mark.
    if (block.size() + rec.size() + 1 > static_cast<size_t>(kUserBlock)) {
      closeblock();
      // Encoded again because prev is now empty: the old form refers to a name in the finished
      // block.
      rec = encodeuserrec(h.r, prev);
    }
    block += rec;
    prev = h.r.name;
    ++done;
    UserRec next;
    // The next record comes from the chunk just used, so the heap holds at most one record per
    // chunk.
    if (readers[h.chunk].get(next)) heads.push({std::move(next), h.chunk});
  }
  // Catches chunks that ended early because of a read error.
  if (done != filerecs_) {
    debuglog("nodelist", "name index: temporary file " + tmpname_ + " could not be read", 1);
    return false;
  }
  if (!block.empty()) closeblock();
  ::close(fd_);
  fd_ = -1;
  ::unlink(dospath(tmpname_).c_str());
  tmpname_.clear();
  std::string head = "IDX\x1a";
  put32(head, static_cast<uint32_t>(done));
  // Counts the name blocks only, not the header block.
  put32(head, static_cast<uint32_t>(written));
  put16(head, 0);
  if (out.fd() < 0 || ::pwrite(out.fd(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
    return false;
  return out.commit();
}

}  // namespace dunrik
