/*
 * Loads a file of numbered texts whole into memory, checks its structure once and then answers
 * lookups by number, or by number and line for split pages. The bytes pass through check(), which
 * builds the block tables that find() searches; single lines come from a cache of the page last
 * used. The free functions work on one file shared by the whole program, which openresource()
 * loads. While none is open, text lookups give a marker text; opening twice, closing without an
 * open file or loading a damaged file ends in fatal().
 */
#include "base/resource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/fatal.h"
#include "base/resets.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// A real resource file is about 340 KB; anything far larger is no
// resource file, and is not read into memory.
constexpr size_t kMaxFileSize = 16u << 20;

// Little-endian, low byte first: 34h 12h gives 1234h. There is no range check, so the caller must
// know that pos + 1 lies inside d.
uint16_t get16(const std::string& d, size_t pos)
{
  return static_cast<uint16_t>(static_cast<uint8_t>(d[pos]) |
                               static_cast<uint8_t>(d[pos + 1]) << 8);
}

uint32_t get32(const std::string& d, size_t pos)
{
  return static_cast<uint32_t>(get16(d, pos)) | static_cast<uint32_t>(get16(d, pos + 2)) << 16;
}

// The marker text of a missing number ("fehlt: [12] ") or split-page line
// ("fehlt: [12.3] "), with its debug line.
std::string missing(int nr, std::optional<int> line = std::nullopt)
{
  std::string id = std::to_string(nr);
  if (line) {
    id += '.';
    id += std::to_string(*line);
  }
  debuglog("resource", "resource missing: " + id, 2);
  return "fehlt: [" + id + "] ";
}

std::string cut(std::string_view s)
{
  return std::string(s.substr(0, kResMaxTextLen));
}

[[noreturn]] void fatal(const std::string& text)
{
  std::fflush(stdout);
  fatalerror("<RES> Error: " + text);
}

std::optional<Resource>& openfile()
{
  static std::optional<Resource> res;
  return res;
}

}  // namespace

// Either check() accepts the data or the constructor throws, so the other methods may rely on the
// tables. Entries hold positions in data_, not pointers, and so stay right when the object is
// moved.
Resource::Resource(std::string data) : data_(std::move(data))
{
  check();
}

Resource Resource::fromfile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ResourceError("can't open " + path);
  std::string data;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (data.size() > kMaxFileSize) throw ResourceError(path + ": too large for a resource file");
  }
  if (in.bad()) throw ResourceError(path + ": read error");
  try {
    return Resource(std::move(data));
  } catch (const ResourceError& e) {
    throw ResourceError(path + ": " + e.what());
  }
}

void Resource::check()
{
  const size_t size = data_.size();
  if (size < kResBlockHeadersPos + kResMaxBlocks * kResBlockHeaderSize)
    throw ResourceError("damaged resource file: shorter than its header");
  const int nblocks = get16(data_, kResBlockCountPos);
  if (nblocks < 1 || nblocks > kResMaxBlocks)
    throw ResourceError("damaged resource file: " + std::to_string(nblocks) +
                        " blocks (1 to 4 expected)");
  int prevlast = 0;
  for (int b = 0; b < nblocks; ++b) {
    // A header holds the entry count, the table position, the size of the text area and the
    // highest number of the block. At the table position stand 4 bytes for each entry, number with
    // split flag and then text offset; the text area follows directly.
    const size_t h = kResBlockHeadersPos + b * kResBlockHeaderSize;
    const std::string where = "damaged resource file: block " + std::to_string(b + 1);
    const uint32_t count = get16(data_, h);
    const uint64_t fileadr = get32(data_, h + 2);
    const uint32_t contsize = get16(data_, h + 6);
    const int lastnr = get16(data_, h + 8);
    if (count > static_cast<uint32_t>(kResMaxEntries))
      throw ResourceError(where + " has " + std::to_string(count) + " entries (at most 4096)");
    const uint64_t textpos = fileadr + 4ull * count;
    if (textpos + contsize > size)
      throw ResourceError(where + " runs past the end of the file");
    Block block{lastnr, {}};
    block.entries.reserve(count);
    uint32_t prevoff = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint16_t raw = get16(data_, fileadr + 4 * i);
      const uint32_t off = get16(data_, fileadr + 4 * i + 2);
      const int nr = raw & ~kResSplitFlag;
      // prevlast carries on from block to block, so numbers rise strictly through the whole file,
      // which the binary search in find() needs. Number 0 is refused because prevlast starts at 0.
      if (nr <= prevlast || nr > lastnr)
        throw ResourceError(where + ": number " + std::to_string(nr) +
                            " out of order or outside the block");
      if (off > contsize || off < prevoff)
        throw ResourceError(where + ": text " + std::to_string(nr) +
                            " lies outside the text area");
      // A length is known only once the next offset is: offsets 0, 5 and 12 in a text area of 20
      // bytes give lengths 5, 7 and 8, the last one set after the loop.
      if (!block.entries.empty()) block.entries.back().len = off - prevoff;
      block.entries.push_back({static_cast<uint16_t>(nr), (raw & kResSplitFlag) != 0,
                               static_cast<uint32_t>(textpos + off), 0});
      prevoff = off;
      prevlast = nr;
    }
    if (!block.entries.empty()) block.entries.back().len = contsize - prevoff;
    // The parsed lines are thrown away here; going through every split page now makes a damaged
    // one fail at loading instead of at its first use.
    for (const Entry& e : block.entries)
      if (e.split) readpage(e);
    prevlast = std::max(prevlast, lastnr);
    blocks_.push_back(std::move(block));
  }
}

std::vector<Resource::Line> Resource::readpage(const Entry& e) const
{
  const std::string where = "damaged resource file: page " + std::to_string(e.nr);
  if (e.len < 2) throw ResourceError(where + " has no line count");
  const uint32_t n = get16(data_, e.start);
  const uint64_t tablesize = 2 + 4ull * n;
  if (tablesize > e.len) throw ResourceError(where + ": line table runs past the page");
  const uint32_t area = static_cast<uint32_t>(e.len - tablesize);
  const uint32_t areapos = static_cast<uint32_t>(e.start + tablesize);
  std::vector<Line> lines;
  lines.reserve(n);
  uint32_t prevoff = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t nr = get16(data_, e.start + 2 + 4 * i);
    const uint32_t off = get16(data_, e.start + 4 + 4 * i);
    if (i > 0 && nr <= lines.back().nr)
      throw ResourceError(where + ": line numbers out of order");
    if (off > area || off < prevoff)
      throw ResourceError(where + ": line " + std::to_string(nr) + " lies outside the page");
    if (!lines.empty()) lines.back().len = off - prevoff;
    lines.push_back({nr, areapos + off, 0});
    prevoff = off;
  }
  if (!lines.empty()) lines.back().len = area - prevoff;
  return lines;
}

const Resource::Entry* Resource::find(int nr) const
{
  if (nr < 1 || nr > kResMaxNumber) return nullptr;
  for (const Block& b : blocks_) {
    // A later block holds no number up to an earlier lastnr, so the first block that reaches nr
    // decides; with last numbers 100 and 200, 150 is sought in the second alone.
    if (b.lastnr < nr) continue;
    auto it = std::lower_bound(b.entries.begin(), b.entries.end(), nr,
                               [](const Entry& e, int n) { return e.nr < n; });
    return it != b.entries.end() && it->nr == nr ? &*it : nullptr;
  }
  return nullptr;
}

std::optional<std::string_view> Resource::rawtext(int nr) const
{
  const Entry* e = find(nr);
  if (!e) return std::nullopt;
  return std::string_view(data_).substr(e->start, e->len);
}

bool Resource::issplit(int nr) const
{
  const Entry* e = find(nr);
  return e && e->split;
}

bool Resource::isres(int nr) const { return find(nr) != nullptr; }

std::string Resource::getres(int nr) const
{
  const auto t = rawtext(nr);
  return t ? cut(*t) : missing(nr);
}

std::string Resource::getres2(int nr, int line)
{
  const Entry* e = find(nr);
  if (!e) {
    return missing(nr, line);
  }
  if (!e->split) throw ResourceError("[" + std::to_string(nr) + "]: no split page");
  // One page is kept, so reading its lines in a row parses it once, while going back and forth
  // between two pages parses again at each change. After freeres() the cached number is 0, which
  // no entry has.
  if (cache_.nr != nr) {
    freeres();
    cache_.lines = readpage(*e);
    cache_.nr = nr;
    ++pageloads_;
  }
  auto it = std::lower_bound(cache_.lines.begin(), cache_.lines.end(), line,
                             [](const Line& l, int n) { return l.nr < n; });
  if (it == cache_.lines.end() || it->nr != line) {
    return missing(nr, line);
  }
  return cut(std::string_view(data_).substr(it->start, it->len));
}

int Resource::res2anz(int nr) const
{
  const Entry* e = find(nr);
  if (!e || e->len < 2) return 0;
  return get16(data_, e->start);
}

void Resource::freeres()
{
  cache_.nr = 0;
  cache_.lines.clear();
}

std::vector<int> Resource::pagelines(int nr) const
{
  std::vector<int> out;
  const Entry* e = find(nr);
  if (!e || !e->split) return out;
  for (const Line& l : readpage(*e)) out.push_back(l.nr);
  return out;
}

std::vector<int> Resource::numbers() const
{
  std::vector<int> out;
  for (const Block& b : blocks_)
    for (const Entry& e : b.entries) out.push_back(e.nr);
  return out;
}

void openresource(const std::string& fn, long /*preloadmem*/)
{
  auto& res = openfile();
  if (res) fatal("Resource file already open");
  const std::string path = dospath(fn);
  errno = 0;
  // Opened just to learn the reason for a failure: fromfile() would only say that it can't open
  // the file, while errno here gives a code for the message.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    const int code = doserror(errno);
    errno = 0;
    fatal(ioerror(code, "can't open " + fnupper(fn)));
  }
  std::fclose(f);
  try {
    res.emplace(Resource::fromfile(path));
  } catch (const ResourceError& e) {
    fatal(e.what());
  }
}

void closeresource()
{
  auto& res = openfile();
  if (!res) fatal("no resource file open");
  res.reset();
}

bool resisopen() { return openfile().has_value(); }

namespace {

// A resource file one test left open (German, say) must not serve the next.
const ResetRegistration registeredreset{"base/resource", [] { openfile().reset(); }};

}  // namespace

// The pointer is good until closeresource() or a reset empties the optional, so fetch it again
// rather than keep it.
Resource* openresourcefile()
{
  auto& res = openfile();
  return res ? &*res : nullptr;
}

std::string getres(int nr)
{
  const auto& res = openfile();
  return res ? res->getres(nr) : missing(nr);
}

std::string getres2(int nr1, int nr2)
{
  auto& res = openfile();
  if (!res) {
    return missing(nr1, nr2);
  }
  try {
    return res->getres2(nr1, nr2);
  } catch (const ResourceError& e) {
    fatal(e.what());
  }
}

void freeres()
{
  if (auto& res = openfile()) res->freeres();
}

int res2anz(int nr)
{
  const auto& res = openfile();
  return res ? res->res2anz(nr) : 0;
}

bool isres(int nr)
{
  const auto& res = openfile();
  return res && res->isres(nr);
}

std::string reps(std::string_view s1, std::string_view s2)
{
  // Just the first %s is filled: "%s of %s" with "3" gives "3 of %s". A second call fills the next
  // one, provided the text put in first held no %s itself.
  const size_t p = s1.find("%s");
  if (p == std::string_view::npos) return std::string(s1);
  std::string out(s1.substr(0, p));
  out += s2;
  out += s1.substr(p + 2);
  return out;
}

std::string getreps(int nr, std::string_view txt) { return reps(getres(nr), txt); }

std::string getreps2(int nr1, int nr2, std::string_view txt)
{
  return reps(getres2(nr1, nr2), txt);
}

void initresourceunit()
{
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit([] {
    if (resisopen()) openfile().reset();
  });
}

}  // namespace dunrik
