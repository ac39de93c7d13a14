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
#include "convert/torvik/mime_incoming.h"
#include "convert/torvik/torvik.h"
#include "platform/path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dunrik {

namespace {

// The first LF in [p, e), or nullptr; lines are short, so the search is
// done here rather than by a call per line.
inline const char* findlf(const char* p, const char* e)
{
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; e - p >= 16; p += 16) {
    const auto m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf)));
    if (m != 0) return p + __builtin_ctz(m);
  }
  for (; p < e; ++p)
    if (*p == '\n') return p;
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
#endif
}

}  // namespace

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

std::string_view TTORVIK::readline()
{
  int64_t stop = bufanz;
  if (inputlimit >= 0) stop = std::min<int64_t>(stop, inputlimit - fpos);
  if (bufpos < stop) {
    const char* p = buffer.data() + bufpos;
    const size_t n = static_cast<size_t>(stop - bufpos);
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    // A line whose LF is the block's last byte is read as ever: the next
    // block is loaded behind it.
    if (lf && lf - buffer.data() + 1 < bufanz) {
      const auto len = static_cast<size_t>(lf - p);
      size_t end = len;
      if (end > 0 && p[end - 1] == '\r') --end;
      if (end <= static_cast<size_t>(std::max<int32_t>(maxlinelength, 1)) && !std::memchr(p, '\r', end) &&
          !std::memchr(p, 26, end)) {
        eol = end == len ? 1 : 2;
        bufpos += static_cast<int32_t>(len + 1);
        return {p, end};
      }
    }
  }
  readstring();
  return s;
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
      const char* lf = findlf(p, e);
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
  // The held body is bodyhold's first held bytes; bodyhold only grows (its
  // bytes beyond are spare room), so that lines are decoded straight into
  // it. Once the body grows beyond kTorvikBodyHold only its length counts.
  size_t held = 0;
  bool holding = true;
  auto room = [&](size_t n) {
    if (bodyhold.size() < held + n) bodyhold.resize(std::max(held + n, bodyhold.size() * 2));
    return bodyhold.data() + held;
  };
  if (begin) begin();
  lines([&](std::string_view line) {
    if (holding) {
      if (recodebody) {
        bodyline.clear();
        decodeappend(line, bodyline);
        std::memcpy(room(bodyline.size()), bodyline.data(), bodyline.size());
        held += bodyline.size();
      } else {
        held += zcrfc::decodeto(room(line.size() + 2), line, qprint, b64);
      }
      size = static_cast<int64_t>(held);
      if (held > kTorvikBodyHold) {
        holding = false;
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
  if (holding) {
    writeheader();
    wrfs(std::string_view(bodyhold.data(), held));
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
