// Buffered line input of the converter: the input file is read in blocks
// of kTorvikBlockSize bytes, and lines are cut out of the block; a line may
// span any number of blocks. The batch readers take the line end's length
// (eol) and the file offset (inputpos) to cut messages of known length.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "base/fileio.h"
#include "base/settings.h"
#include "convert/torvik/torvik.h"
#include "platform/path.h"

namespace dunrik {

void TTORVIK::openfile(const std::string& fn)
{
  f1.assign(fn);
  inputlimit = -1;
  if (!f1.reset(1, fmRead)) ioexcept<TORVIKException>();
  readbuf();
}

void TTORVIK::readbuf()
{
  fpos = f1.filepos();
  size_t n = f1.blockread(buffer.data(), kTorvikBlockSize);
  ioexcept<TORVIKException>();
  bufanz = static_cast<int32_t>(n);
  bufpos = 0;
}

bool TTORVIK::inputusedup()
{
  if (inputlimit >= 0 && inputpos() >= inputlimit) return true;
  return bufpos >= bufanz && f1.eof();
}

void TTORVIK::readstring()
{
  eol = 1;
  s.clear();
  const size_t limit = static_cast<size_t>(std::max<int32_t>(maxlinelength, 1));
  auto atlimit = [&] { return inputlimit >= 0 && inputpos() >= inputlimit; };
  // The line is taken a block at a time: up to its LF, the end of the block
  // or the input limit, whichever comes first.
  while (bufpos < bufanz && !atlimit()) {
    int64_t stop = bufanz;
    if (inputlimit >= 0) stop = std::min<int64_t>(stop, inputlimit - fpos);
    const char* from = buffer.data() + bufpos;
    const size_t n = static_cast<size_t>(stop - bufpos);
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', n));
    const size_t take = lf ? static_cast<size_t>(lf - from) : n;
    const size_t old = s.size();
    s.append(from, take);
    // CRs only count towards the line end; a ^Z becomes "?".
    if (std::memchr(s.data() + old, '\r', take) || std::memchr(s.data() + old, 26, take)) {
      char* w = s.data() + old;
      for (const char* r = w; r < s.data() + s.size(); ++r) {
        if (*r == '\r')
          ++eol;
        else
          *w++ = *r == 26 ? '?' : *r;
      }
      s.resize(static_cast<size_t>(w - s.data()));
    }
    // A line beyond the limit is damage of this input, never a reason to
    // take all memory.
    if (s.size() > limit)
      throw TORVIKException(dospath(f1.name()) + ": Zeile l\x84nger als " + std::to_string(limit) + " Bytes");
    bufpos += static_cast<int32_t>(take);
    if (lf) break;
    if (bufpos == bufanz) {
      if (f1.eof()) break;
      readbuf();
    }
  }
  if (atlimit()) return;  // a line cut by the limit; its rest is not ours
  if (++bufpos >= bufanz && !f1.eof()) readbuf();
}

template <class F>
void TTORVIK::eachinputline(F&& fn)
{
  const auto limit = static_cast<ptrdiff_t>(std::max<int32_t>(maxlinelength, 1));
  // The next CR and ^Z at or after bufpos in the block up to stop, as found
  // by the last search (kept while the block and stop stay the same, so a
  // block of many lines to clean is searched once).
  int64_t blockat = -1, searchstop = -1, crat = 0, subat = 0;
  while (!inputusedup()) {
    int32_t stop = bufanz;
    if (inputlimit >= 0) stop = static_cast<int32_t>(std::min<int64_t>(stop, inputlimit - fpos));
    const char* const base = buffer.data();
    const char* p = base + bufpos;
    const char* const e = base + stop;
    auto find = [&](char c) {
      const void* at = std::memchr(p, c, static_cast<size_t>(e - p));
      return at ? static_cast<int64_t>(static_cast<const char*>(at) - base) : stop;
    };
    if (blockat != fpos || searchstop != stop) {
      blockat = fpos;
      searchstop = stop;
      crat = find('\r');
      subat = find(26);
    }
    if (crat < bufpos) crat = find('\r');
    if (subat < bufpos) subat = find(26);
    // Lines that lie whole in the block and need no cleaning but a CR
    // before their LF are handed over where they stand.
    while (p < e) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
      if (!lf) break;  // runs on past the block, or ends at the input's end
      const int64_t lfat = lf - base;
      const char* end = lf;
      if (crat < lfat) {
        if (crat != lfat - 1) break;  // a CR inside the line
        end = lf - 1;
      }
      if (subat < lfat || end - p > limit) break;
      eol = end == lf ? 1 : 2;
      bufpos = static_cast<int32_t>(lfat + 1);
      fn(std::string_view(p, static_cast<size_t>(end - p)));
      p = lf + 1;
      if (crat < bufpos) crat = find('\r');
    }
    if (bufpos >= bufanz && !f1.eof()) {
      readbuf();
      continue;
    }
    if (p == e) continue;
    // The line ahead is read as ever: across blocks, cleaned, checked.
    readstring();
    fn(std::string_view(s));
  }
}

template <class Lines>
void TTORVIK::writebody(const std::function<void()>& begin, Lines&& lines)
{
  const int64_t start = inputpos();
  int64_t size = 0;
  bodyhold.clear();
  bool held = true;
  if (begin) begin();
  // Lines are decoded straight into the held body; once it grows beyond
  // kTorvikBodyHold only their length counts.
  lines([&](std::string_view line) {
    if (held) {
      const size_t before = bodyhold.size();
      decodeappend(line, bodyhold);
      size += static_cast<int64_t>(bodyhold.size() - before);
      if (bodyhold.size() > kTorvikBodyHold) {
        held = false;
        std::string().swap(bodyhold);
      }
    } else {
      bodyline.clear();
      decodeappend(line, bodyline);
      size += static_cast<int64_t>(bodyline.size());
    }
  });
  if (size > INT32_MAX) throw TORVIKException(dospath(f1.name()) + ": Nachricht zu gro\xe1");
  hd.groesse = static_cast<int32_t>(size);
  if (held) {
    writeheader();
    wrfs(bodyhold);
    // A large body once held gives its memory back.
    if (bodyhold.capacity() > (1u << 20)) std::string().swap(bodyhold);
    return;
  }
  seekinput(start);
  writeheader();
  if (begin) begin();
  lines([&](std::string_view line) {
    bodyline.clear();
    decodeappend(line, bodyline);
    wrfs(bodyline);
  });
  if (bodyline.capacity() > (1u << 20)) std::string().swap(bodyline);
}

void TTORVIK::writemessage(const std::function<void()>& begin, const std::function<bool()>& nextline)
{
  writebody(begin, [&](auto&& take) {
    while (nextline()) take(std::string_view(s));
  });
}

void TTORVIK::writemessagetoend()
{
  writebody(nullptr, [&](auto&& take) { eachinputline(take); });
}

}  // namespace dunrik
