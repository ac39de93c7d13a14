// Buffered line input of the converter: the input file is read in blocks
// of kTorvikBlockSize bytes, and lines are cut out of the block; a line may
// span any number of blocks. The batch readers take the line end's length
// (eol) and the file offset (inputpos) to cut messages of known length.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/textfill.h"
#include "convert/torvik/mime_incoming.h"
#include "convert/torvik/torvik.h"
#include "platform/path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dunrik {

namespace {

// The first LF in [p, e), or nullptr; lines are short, so the search is
// done here rather than by a call per line. clean tells whether the bytes
// before it hold no CR and no ^Z (the bytes readstring cleans).
inline const char* findlf(const char* p, const char* e, bool& clean)
{
  clean = true;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i sub = _mm_set1_epi8(26);
  for (; e - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto mlf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const auto mbad =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, sub))));
    if (mlf != 0) {
      const int at = __builtin_ctz(mlf);
      if (mbad & ((1u << at) - 1)) clean = false;
      return p + at;
    }
    if (mbad != 0) clean = false;
  }
#endif
  for (; p < e; ++p) {
    if (*p == '\n') return p;
    if (*p == '\r' || *p == 26) clean = false;
  }
  return nullptr;
}

// The end of the line [p, lf) as readstring keeps it: lf, or the CR before
// it; nullptr when the line needs cleaning.
inline const char* lineend(const char* p, const char* lf, bool clean)
{
  if (clean) return lf;
  if (lf > p && lf[-1] == '\r' && !std::memchr(p, '\r', static_cast<size_t>(lf - 1 - p)) &&
      !std::memchr(p, 26, static_cast<size_t>(lf - 1 - p)))
    return lf - 1;
  return nullptr;
}

}  // namespace

void TTORVIK::openfile(const std::string& fn)
{
  f1.assign(fn);
  inputlimit = -1;
  if (!f1.reset(1, fmRead)) ioexcept<TORVIKException>();
  fsize = f1.filesize();
  ioexcept<TORVIKException>();
  fnext = 0;
  readbuf();
  // A file whose first block holds CRs but no LF ends its lines in CR
  // alone; elsewhere a CR is part of its line (and dropped from it).
  const char* const b = buffer.data();
  crlines = !std::memchr(b, '\n', static_cast<size_t>(bufanz)) && std::memchr(b, '\r', static_cast<size_t>(bufanz));
}

void TTORVIK::readbuf()
{
  fpos = fnext;
  size_t n = f1.blockread(buffer.data(), kTorvikBlockSize);
  ioexcept<TORVIKException>();
  fnext += static_cast<int64_t>(n);
  bufanz = static_cast<int32_t>(n);
  bufpos = 0;
}

bool TTORVIK::inputusedup()
{
  if (inputlimit >= 0 && inputpos() >= inputlimit) return true;
  return bufpos >= bufanz && inputateof();
}

void TTORVIK::readstring()
{
  eol = 1;
  s.clear();
  const size_t limit = static_cast<size_t>(std::max<int32_t>(maxmsgline, 1));
  auto atlimit = [&] { return inputlimit >= 0 && inputpos() >= inputlimit; };
  if (crlines) {
    readstringanyend(limit);
    return;
  }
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
    // A line beyond the limit is damage of its message, never a reason to
    // take all memory: it is read to its end, its start is kept.
    if (s.size() > limit) {
      s.resize(limit);
      inputlinetoolong = true;
    }
    bufpos += static_cast<int32_t>(take);
    if (lf) break;
    if (bufpos == bufanz) {
      if (inputateof()) break;
      readbuf();
    }
  }
  if (atlimit()) return;  // a line cut by the limit; its rest is not ours
  if (++bufpos >= bufanz && !inputateof()) readbuf();
}

void TTORVIK::readstringanyend(size_t limit)
{
  auto atlimit = [&] { return inputlimit >= 0 && inputpos() >= inputlimit; };
  auto next = [&] {
    if (++bufpos >= bufanz && !inputateof()) readbuf();
  };
  while (bufpos < bufanz && !atlimit()) {
    int64_t stop = bufanz;
    if (inputlimit >= 0) stop = std::min<int64_t>(stop, inputlimit - fpos);
    const char* from = buffer.data() + bufpos;
    const char* const e = buffer.data() + stop;
    const char* end = std::find_if(from, e, [](char c) { return c == '\r' || c == '\n'; });
    const size_t take = static_cast<size_t>(end - from);
    const size_t old = s.size();
    s.append(from, take);
    std::replace(s.begin() + static_cast<std::ptrdiff_t>(old), s.end(), '\x1a', '?');
    if (s.size() > limit) {
      s.resize(limit);
      inputlinetoolong = true;
    }
    bufpos += static_cast<int32_t>(take);
    if (end < e) {
      // A LF right behind the CR belongs to the same line end.
      const bool cr = *end == '\r';
      next();
      if (cr && !atlimit() && bufpos < bufanz && buffer[static_cast<size_t>(bufpos)] == '\n') {
        eol = 2;
        next();
      }
      return;
    }
    if (bufpos == bufanz) {
      if (inputateof()) break;
      readbuf();
    }
  }
  // A last line without its end: the position stands one beyond, as for
  // a line without LF.
  if (!atlimit()) next();
}

std::string_view TTORVIK::readline()
{
  if (crlines) {
    readstring();
    return s;
  }
  int64_t stop = bufanz;
  if (inputlimit >= 0) stop = std::min<int64_t>(stop, inputlimit - fpos);
  if (bufpos < stop) {
    const char* p = buffer.data() + bufpos;
    bool clean = false;
    const char* lf = findlf(p, buffer.data() + stop, clean);
    // A line whose LF is the block's last byte is read as ever: the next
    // block is loaded behind it.
    if (lf && lf - buffer.data() + 1 < bufanz) {
      const char* end = lineend(p, lf, clean);
      if (end && end - p <= static_cast<ptrdiff_t>(std::max<int32_t>(maxmsgline, 1))) {
        eol = end == lf ? 1 : 2;
        bufpos = static_cast<int32_t>(lf + 1 - buffer.data());
        return {p, static_cast<size_t>(end - p)};
      }
    }
  }
  readstring();
  return s;
}

template <class F>
void TTORVIK::eachinputline(F&& fn)
{
  const auto limit = static_cast<ptrdiff_t>(std::max<int32_t>(maxmsgline, 1));
  while (crlines && !inputusedup()) {
    readstring();
    fn(std::string_view(s));
  }
  while (!inputusedup()) {
    int32_t stop = bufanz;
    if (inputlimit >= 0) stop = static_cast<int32_t>(std::min<int64_t>(stop, inputlimit - fpos));
    const char* const base = buffer.data();
    const char* p = base + bufpos;
    const char* const e = base + stop;
    // Lines that lie whole in the block and need no cleaning but a CR
    // before their LF are handed over where they stand.
    while (p < e) {
      bool clean = false;
      const char* lf = findlf(p, e, clean);
      if (!lf) break;  // runs on past the block, or ends at the input's end
      const char* end = lineend(p, lf, clean);
      if (!end || end - p > limit) break;
      eol = end == lf ? 1 : 2;
      bufpos = static_cast<int32_t>(lf + 1 - base);
      fn(std::string_view(p, static_cast<size_t>(end - p)));
      p = lf + 1;
    }
    if (bufpos >= bufanz && !inputateof()) {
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
  lastcr = false;
  if (begin) begin();
  lines([&](std::string_view line) {
    if (holding) {
      if (recodebody || crlfbody) {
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
  if (size > INT32_MAX) throw TORVIKException(getreps2(3700, 10, dospath(f1.name())));
  // Nothing of a message with a line beyond the limit is written.
  if (inputlinetoolong)
    throw TORVIKException(reps(getres2(3700, 11), {dospath(f1.name()), std::to_string(maxmsgline)}));
  hd.groesse = static_cast<int32_t>(size);
  if (holding) {
    writeheader();
    wrfs(std::string_view(bodyhold.data(), held));
    // A large body once held gives its memory back.
    if (bodyhold.capacity() > (1u << 20)) std::string().swap(bodyhold);
    return;
  }
  seekinput(start);
  lastcr = false;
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
  if (rawbody) {
    writerawbody();
    return;
  }
  writebody(nullptr, [&](auto&& take) { eachinputline(take); });
}

void TTORVIK::writerawbody()
{
  const int64_t start = std::min(inputpos(), fsize);
  const int64_t end = inputlimit >= 0 ? std::min(inputlimit, fsize) : fsize;
  if (end - start > INT32_MAX) throw TORVIKException(getreps2(3700, 10, dospath(f1.name())));
  hd.groesse = static_cast<int32_t>(std::max<int64_t>(end - start, 0));
  writeheader();
  // Read where the bytes stand; the input block is moved past them after.
  std::vector<char> block(static_cast<size_t>(std::clamp<int64_t>(end - start, 1, kTorvikBlockSize)));
  for (int64_t at = start; at < end;) {
    const ssize_t r = ::pread(f1.fd(), block.data(), static_cast<size_t>(std::min<int64_t>(end - at, block.size())), at);
    if (r <= 0) throw TORVIKException(dospath(f1.name()) + ": " + std::strerror(r < 0 ? errno : EIO));
    wrfs(std::string_view(block.data(), static_cast<size_t>(r)));
    at += r;
  }
  seekinput(end);
}

}  // namespace dunrik
