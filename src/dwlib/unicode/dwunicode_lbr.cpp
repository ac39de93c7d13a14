#include "dwlib/unicode/dwunicode_lbr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace dunrik {

namespace {

constexpr int npair = unicode_break_pair_classes;

// Rows: class before; columns: class after, both in enum order op..cm.
// '_' break allowed, '%' allowed only with spaces between, '^' never.
constexpr const char* pair_rows[npair] = {
    "^^^^^^^^^^^^^^^^^^^%",  // OP
    "_^%%^^^^_%____%%__^%",  // CL
    "^^%%%^^^%%%%%%%%%%^%",  // QU
    "%^%%%^^^%%%%%%%%%%^%",  // GL
    "_^%%%^^^______%%__^%",  // NS
    "_^%%%^^^______%%__^%",  // EX
    "_^%%%^^^__%___%%__^%",  // SY
    "_^%%%^^^__%___%%__^%",  // IS
    "%^%%%^^^__%%%_%%__^%",  // PR
    "_^%%%^^^______%%__^%",  // PO
    "_^%%%^^^_%%%_%%%__^%",  // NU
    "_^%%%^^^__%%_%%%__^%",  // AL
    "_^%%%^^^_%___%%%__^%",  // ID
    "_^%%%^^^_____%%%__^%",  // IN
    "_^%%%^^^______%%__^%",  // HY
    "_^%%%^^^______%%__^%",  // BA
    "%^%%%^^^%%%%%%%%%%^%",  // BB
    "_^%%%^^^______%%_^^%",  // B2
    "__________________^%",  // ZW
    "_^%%%^^^__%%_%%%__^%",  // CM
};

struct PairTable {
  bool allowed[2][npair][npair];
};

constexpr PairTable make_pair_table() {
  PairTable t{};
  for (int b = 0; b < npair; ++b)
    for (int a = 0; a < npair; ++a) {
      const char e = pair_rows[b][a];
      t.allowed[0][b][a] = e == '_';
      t.allowed[1][b][a] = e == '_' || e == '%';
    }
  return t;
}

constexpr PairTable pair_table = make_pair_table();

constexpr std::size_t stream_buffer_size = 8192;
// The longest UTF-8 sequence we decode is six bytes; the buffer is topped
// up while no more than this many bytes are left.
constexpr std::size_t refill_threshold = 5;

constexpr unsigned char utf8_bom[] = {0xEF, 0xBB, 0xBF};

// Spaces that vanish at the end of a broken line (ordinary blanks and the
// figure space stay).
bool trimmed_at_break(TUnicodeChar c) {
  return c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
         (c >= 0x2008 && c <= 0x200A);
}

}  // namespace

const bool unicodelinebreakallowedtable[2][npair][npair] = {
#define ROW(s, b)                                                           \
  {pair_table.allowed[s][b][0], pair_table.allowed[s][b][1],                \
   pair_table.allowed[s][b][2], pair_table.allowed[s][b][3],                \
   pair_table.allowed[s][b][4], pair_table.allowed[s][b][5],                \
   pair_table.allowed[s][b][6], pair_table.allowed[s][b][7],                \
   pair_table.allowed[s][b][8], pair_table.allowed[s][b][9],                \
   pair_table.allowed[s][b][10], pair_table.allowed[s][b][11],              \
   pair_table.allowed[s][b][12], pair_table.allowed[s][b][13],              \
   pair_table.allowed[s][b][14], pair_table.allowed[s][b][15],              \
   pair_table.allowed[s][b][16], pair_table.allowed[s][b][17],              \
   pair_table.allowed[s][b][18], pair_table.allowed[s][b][19]}
#define TABLE(s)                                                            \
  {ROW(s, 0), ROW(s, 1), ROW(s, 2), ROW(s, 3), ROW(s, 4), ROW(s, 5),         \
   ROW(s, 6), ROW(s, 7), ROW(s, 8), ROW(s, 9), ROW(s, 10), ROW(s, 11),       \
   ROW(s, 12), ROW(s, 13), ROW(s, 14), ROW(s, 15), ROW(s, 16), ROW(s, 17),   \
   ROW(s, 18), ROW(s, 19)}
    TABLE(0), TABLE(1)
#undef TABLE
#undef ROW
};

namespace {

TUnicodeLineBreakType searchclass(TUnicodeChar c) {
  const auto& t = unicodelinebreaktypes;
  auto it = std::upper_bound(
      t.begin(), t.end(), c,
      [](TUnicodeChar v, const TUnicodeLineBreakRecord& r) { return v < r.first; });
  if (it == t.begin()) return unicode_break_unknown;
  --it;
  return c <= it->last ? it->cls : unicode_break_unknown;
}

// The length of the run of ordinary one-cell characters at s, within avail
// bytes and taking at most room cells; their number goes to cells. Counts
// printable ASCII (U+0020 to U+007E) and, when utf8 is set, the two-byte
// UTF-8 sequences of U+00C0 to U+02FF (Latin letters and modifiers) and
// U+0380 to U+047F (Greek and Cyrillic letters): all one cell wide, none of
// them a tab, soft hyphen or line end. Looks at eight bytes at a time and
// leaves the rest, and anything else, to the caller.
std::size_t ordinaryprefix(const unsigned char* s, std::size_t avail, std::int64_t room,
                           bool utf8, std::int64_t& cells) {
  std::size_t n = 0;
  cells = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    while (n + 8 <= avail) {
      std::uint64_t x;
      std::memcpy(&x, s + n, 8);
      // Per byte, the high bit of a mask tells whether the byte is of the
      // kind; the sums never carry into the next byte.
      const std::uint64_t low = x & ~highs;
      const std::uint64_t printable = (low + 0x60 * ones) & ~(low + ones) & ~x & highs;
      std::uint64_t starts = printable;
      std::uint64_t good = printable;
      bool leadlast = false;  // the last byte starts a pair cut by the window
      if (utf8) {
        const std::uint64_t high = x & highs;
        const std::uint64_t cont = high & ~(x << 1);                            // 80..BF
        const std::uint64_t lead = ((low + 0x3D * ones) & ~(low + 0x34 * ones) & high) |  // C3..CB
                                   ((low + 0x32 * ones) & ~(low + 0x2E * ones) & high);   // CE..D1
        // A lead followed by a continuation byte, and that continuation.
        const std::uint64_t pair = lead & (cont >> 8);
        starts |= pair;
        good |= pair | (pair << 8);
        leadlast = (lead >> 63) != 0;
      }
      const std::uint64_t bad = ~good & highs;
      int k = std::countr_zero(bad) / 8;  // 8 when all are good
      // The starts before the first bad byte (all when there is none).
      std::uint64_t taken = starts & ((bad & (0 - bad)) - 1);
      // The number of marked bytes: the multiplication sums them into the top byte.
      auto c = static_cast<std::int64_t>(((taken >> 7) * ones) >> 56);
      if (c > room) {
        // Only the first room characters fit: up to the next one's start.
        for (std::int64_t r = room; r > 0; --r) taken &= taken - 1;
        k = std::countr_zero(taken) / 8;
        c = room;
      }
      n += static_cast<std::size_t>(k);
      cells += c;
      room -= c;
      if (k < 8 && !(k == 7 && leadlast)) break;
    }
  }
  return n;
}

constexpr unsigned props_class = 0x1F;
constexpr unsigned props_width_shift = 5;
constexpr unsigned props_special = 0x80;

// Class, width (controls take no cell) and whether feeding treats the
// character apart: tab, form feed, the soft hyphens and the line ends.
std::uint8_t makeprops(TUnicodeChar c) {
  const TUnicodeLineBreakType cls = searchclass(c);
  const auto width = static_cast<unsigned>(std::max<std::int32_t>(unicodecharacterwidth(c), 0));
  const bool special = c == 0x0009 || c == 0x000C || c == 0x00AD || c == 0x1806 ||
                       cls == unicode_break_cr || cls == unicode_break_lf || cls == unicode_break_bk;
  return static_cast<std::uint8_t>(cls | (width << props_width_shift) | (special ? props_special : 0));
}

// The properties of the BMP in two stages: for each block of 256 code
// points the offset of its row, and one row per distinct block (most blocks
// are one class and width throughout and share a row). The first row is
// that of the first block, so a code point below 256 is its own index.
// Built from the ranges at first use.
struct PropsTable {
  std::array<std::uint32_t, 256> block{};
  std::vector<std::uint8_t> rows;
  bool ascii = false;
  bool letters = false;

  PropsTable() {
    std::array<std::uint8_t, 256> row{};
    for (TUnicodeChar b = 0; b < 256; ++b) {
      for (TUnicodeChar k = 0; k < 256; ++k) row[k] = makeprops(b * 256 + k);
      std::size_t at = 0;
      while (at < rows.size() && !std::equal(row.begin(), row.end(), rows.begin() + static_cast<std::ptrdiff_t>(at)))
        at += 256;
      if (at == rows.size()) rows.insert(rows.end(), row.begin(), row.end());
      block[b] = static_cast<std::uint32_t>(at);
    }
    // Whether the characters that ordinaryprefix counts are all ordinary
    // and one cell wide.
    const auto plain = [this](TUnicodeChar first, TUnicodeChar last) {
      for (TUnicodeChar c = first; c <= last; ++c)
        if (((*this)(c) & ~props_class) != 1u << props_width_shift) return false;
      return true;
    };
    ascii = plain(0x20, 0x7E);
    letters = ascii && plain(0xC0, 0x2FF) && plain(0x380, 0x47F);
  }

  std::uint8_t operator()(TUnicodeChar c) const { return rows[block[c >> 8] + (c & 0xFF)]; }
};

const PropsTable& propstable() {
  static const PropsTable t;
  return t;
}

bool pairallowed(TUnicodeLineBreakType before, TUnicodeLineBreakType after, bool spaces) {
  if (before >= npair || after >= npair) return false;
  return pair_table.allowed[spaces ? 1 : 0][before][after];
}

}  // namespace

TUnicodeLineBreakType unicodecharacterlinebreaktype(TUnicodeChar c) {
  if (c <= 0xFFFF) return static_cast<TUnicodeLineBreakType>(propstable()(c) & props_class);
  return searchclass(c);
}

bool unicodelinebreakallowed(TUnicodeLineBreakType before,
                             TUnicodeLineBreakType after, bool spaces) {
  return pairallowed(before, after, spaces);
}

// ---------------------------------------------------------------------------

TUnicodeLineBreaker::TUnicodeLineBreaker()
    : bmp_(propstable().rows.data()),
      bmpblock_(propstable().block.data()),
      ascii_(propstable().ascii),
      letters_(propstable().letters) {}

TUnicodeLineBreaker::~TUnicodeLineBreaker() {
  // A sink that throws must not escape the destructor; the line is lost
  // only in that case, and the writer has already reported its failure.
  try {
    flushdata();
  } catch (...) {
  }
}

void TUnicodeLineBreaker::setutf8() { fcodepage_ = nullptr; }

void TUnicodeLineBreaker::setcodepage(P8BitTable table) {
  fcodepage_ = table;
  if (table == nullptr) return;
  codepageascii_ = true;
  for (std::size_t b = 0; b < 256; ++b) {
    const TUnicodeChar c = (*table)[b];
    codepageprops_[b] = props(c);
    if (b >= 0x20 && b < 0x7F && c != b) codepageascii_ = false;
  }
}

void TUnicodeLineBreaker::setmaxwidth(std::int32_t width) { fmaxwidth_ = width; }

void TUnicodeLineBreaker::settabwidth(std::int32_t width) {
  ftabwidth_ = std::max<std::int32_t>(width, 1);
}

void TUnicodeLineBreaker::fsetsinkobj(ByteWriter stream) {
  sinkstream_ = std::move(stream);
  sinkstrings_ = nullptr;
  fsinkobjiststream_ = static_cast<bool>(sinkstream_);
  fsinkobjiststrings_ = false;
}

void TUnicodeLineBreaker::fsetsinkobj(std::vector<std::string>* strings) {
  sinkstream_ = nullptr;
  sinkstrings_ = strings;
  fsinkobjiststream_ = false;
  fsinkobjiststrings_ = strings != nullptr;
}

void TUnicodeLineBreaker::adddata(const ByteReader& stream) {
  std::string buffer;
  buffer.reserve(stream_buffer_size);
  std::size_t pos = 0;
  bool at_end = false;
  for (;;) {
    if (!at_end && buffer.size() - pos <= refill_threshold) {
      buffer.erase(0, pos);
      pos = 0;
      const std::size_t old = buffer.size();
      buffer.resize(stream_buffer_size);
      const std::size_t got = stream(buffer.data() + old, stream_buffer_size - old);
      buffer.resize(old + std::min(got, stream_buffer_size - old));
      if (got == 0) at_end = true;
    }
    if (at_end && pos >= buffer.size()) break;
    consume(buffer, pos, at_end);
  }
}

void TUnicodeLineBreaker::adddata(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) consume(s, pos, true);
}

void TUnicodeLineBreaker::adddata(const std::vector<std::string>& list) {
  for (const auto& entry : list) {
    adddata(std::string_view(entry));
    adddata(std::string_view("\n"));
  }
}

void TUnicodeLineBreaker::flushdata() {
  if (!line_.empty()) adddata(std::string_view("\n"));
}

TUnicodeLineBreaker::Props TUnicodeLineBreaker::props(TUnicodeChar c) const {
  return c <= 0xFFFF ? bmp_[bmpblock_[c >> 8] + (c & 0xFF)] : makeprops(c);
}

// Feeds the characters of buffer from pos on; unless at_end, stops while a
// sequence might still be cut off by the end of the buffer. The first
// character goes singly: it may be a byte-order mark.
void TUnicodeLineBreaker::consume(std::string_view buffer, std::size_t& pos,
                                  bool at_end) {
  const std::size_t limit =
      at_end ? buffer.size()
             : (buffer.size() > refill_threshold ? buffer.size() - refill_threshold : 0);
  while (pos < limit) {
    if (!start_) {
      consumeplain(buffer, pos, limit);
      if (pos >= limit) break;
    }
    consumeone(buffer, pos);
  }
}

// Takes the run of ordinary characters starting at pos (and before limit)
// that fit on the pending line as a whole: no tab, soft hyphen or line end,
// and no character that would need a break. Stops on the first other
// character (and on anything but a one-, two- or three-byte UTF-8 sequence),
// which consumeone then feeds. Most text is such runs.
void TUnicodeLineBreaker::consumeplain(std::string_view buffer, std::size_t& pos,
                                       std::size_t limit) {
  const auto* s = reinterpret_cast<const unsigned char*>(buffer.data());
  const std::size_t size = buffer.size();
  const std::size_t from = pos;
  std::size_t i = pos;
  std::int64_t width = linewidth_;
  const std::int64_t max = fmaxwidth_;
  bool empty = line_.empty();
  const bool utf8 = fcodepage_ == nullptr;
  const bool ascii = ascii_ && (utf8 || codepageascii_);
  while (i < limit) {
    if (ascii && max - width > 0) {
      // Ordinary one-cell characters join while the line has room.
      std::int64_t cells;
      const std::size_t n = ordinaryprefix(s + i, limit - i, max - width, utf8 && letters_, cells);
      if (n > 0) {
        i += n;
        width += cells;
        empty = false;
        if (i >= limit) break;
      }
    }
    const unsigned b = s[i];
    Props p;
    std::size_t len = 1;
    if (!utf8) {
      p = codepageprops_[b];
    } else if (b < 0x80) {
      p = bmp_[b];
    } else if (b >= 0xC0 && b < 0xE0 && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
      p = props(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < size && (s[i + 1] & 0xC0) == 0x80 &&
               (s[i + 2] & 0xC0) == 0x80) {
      p = props(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      len = 3;
    } else {
      break;
    }
    // A blank always joins, anything else while it fits or the line is
    // empty.
    if ((p & props_special) != 0 ||
        ((p & props_class) != unicode_break_sp && !empty && width + (p >> props_width_shift) > max))
      break;
    width += p >> props_width_shift;
    i += len;
    empty = false;
  }
  if (i > from) {
    line_.append(buffer.data() + from, i - from);
    linewidth_ = static_cast<std::int32_t>(width);
    crseen_ = ffseen_ = false;
  }
  pos = i;
}

// Feeds the one character at pos, whatever it is.
void TUnicodeLineBreaker::consumeone(std::string_view buffer, std::size_t& pos) {
  if (start_ && fcodepage_ != nullptr && buffer.size() - pos >= 3 &&
      std::equal(std::begin(utf8_bom), std::end(utf8_bom),
                 reinterpret_cast<const unsigned char*>(buffer.data() + pos))) {
    // A UTF-8 byte-order mark at the very start: the text is UTF-8.
    pos += 3;
    fcodepage_ = nullptr;
    start_ = false;
    return;
  }
  Char c;
  const std::size_t from = pos;
  const auto first = static_cast<unsigned char>(buffer[pos]);
  Props p;
  if (fcodepage_ == nullptr && first < 0x80) {
    c.code = first;
    p = bmp_[first];
    ++pos;
  } else if (fcodepage_ == nullptr) {
    auto at = static_cast<std::ptrdiff_t>(pos) + 1;
    c.code = utf8getcharnext(buffer, at);
    pos = static_cast<std::size_t>(at - 1);
    p = props(c.code);
  } else {
    c.code = (*fcodepage_)[first];
    p = codepageprops_[first];
    ++pos;
  }
  c.bytes = buffer.substr(from, pos - from);
  c.width = p >> props_width_shift & 3;
  c.cls = static_cast<TUnicodeLineBreakType>(p & props_class);
  feed(c);
  start_ = false;
}

void TUnicodeLineBreaker::feed(const Char& c) {
  switch (c.code) {
    case 0x0009: {
      const std::int32_t n = ftabwidth_ - (linewidth_ % ftabwidth_);
      line_.append(static_cast<std::size_t>(n), ' ');
      linewidth_ += n;
      crseen_ = ffseen_ = false;
      return;
    }
    case 0x000C:
      if (!line_.empty()) emitwhole();
      putchar(c);
      emitwhole();
      ffseen_ = true;
      return;
    case 0x00AD:
      if (linewidth_ < fmaxwidth_) {  // room for the hyphen
        shypos_ = line_.size();
        shybefore_.assign(c.bytes);
        shyafter_.clear();
      }
      crseen_ = ffseen_ = false;
      return;
    case 0x1806:
      shypos_ = line_.size();
      shybefore_.clear();
      shyafter_.assign(c.bytes);
      crseen_ = ffseen_ = false;
      return;
    default:
      break;
  }
  switch (c.cls) {
    case unicode_break_cr:
      if (!ffseen_) emitwhole();
      crseen_ = true;
      return;
    case unicode_break_lf:
      if (!crseen_ && !ffseen_) emitwhole();
      crseen_ = ffseen_ = false;
      return;
    case unicode_break_bk:
      putchar(c);
      emitwhole();
      return;
    default:
      putchar(c);
      crseen_ = ffseen_ = false;
      return;
  }
}

void TUnicodeLineBreaker::putchar(const Char& c) {
  const auto cls = c.cls;
  // A space never causes a break. The search repeats while the rest left by
  // a break still leaves no room for c; an empty line takes c whatever its
  // width (a single unit wider than the line).
  if (cls != unicode_break_sp) {
    while (!line_.empty() &&
           static_cast<std::int64_t>(linewidth_) + c.width > fmaxwidth_) {
      if (!seekbreak(cls)) break;
    }
  }
  line_.append(c.bytes);
  linewidth_ += c.width;
}

// Scans the pending line backwards for a break before the character of
// class following; breaks there (or emits the line whole when there is
// none). Returns whether the line got shorter.
bool TUnicodeLineBreaker::seekbreak(TUnicodeLineBreakType following) {
  const std::string_view line = line_;
  std::size_t candidate = line.size();  // byte offset of the break
  bool spaces = false;
  auto p = static_cast<std::ptrdiff_t>(line.size()) + 1;
  for (;;) {
    TUnicodeLineBreakType cls;
    if (!stepbackclass(line, p, cls)) {
      forcedbreak();  // no opportunity
      return true;
    }
    if (shypos_ > 0 && static_cast<std::ptrdiff_t>(shypos_) >= p) {
      breakat(shypos_, true, false);
      return true;
    }
    if (cls == unicode_break_sp) {
      if (p == 1) {
        emitwhole();
        return true;
      }
      spaces = true;
      continue;
    }
    if (pairallowed(cls, following, spaces)) {
      breakat(candidate, false, true);
      return true;
    }
    candidate = static_cast<std::size_t>(p - 1);
    following = cls;
    spaces = false;
  }
}

// Breaks the pending line after byte n: the part before is emitted, the
// rest stays pending. n = 0 or n at the end emits the whole line.
void TUnicodeLineBreaker::breakat(std::size_t n, bool soft, bool pairtable) {
  rest_.clear();
  if (n > 0 && n < line_.size()) {
    if (soft) rest_ = shyafter_;
    rest_.append(line_, n);
    line_.resize(n);
    if (soft) line_ += shybefore_;
  }
  // Invisible spaces at the end of the broken line go.
  for (;;) {
    std::ptrdiff_t p;
    if (!trimmed_at_break(lastchar(line_, p))) break;
    line_.resize(static_cast<std::size_t>(p - 1));
  }
  if (pairtable && !line_.empty()) {
    std::ptrdiff_t p;
    const TUnicodeChar last = lastchar(line_, p);
    if (last == '|' || last == 0x2027) {
      line_.resize(static_cast<std::size_t>(p - 1));
      line_ += '-';
    }
  }
  faddline();
  resetpending();
  line_.swap(rest_);
  linewidth_ = measure(line_);
}

// Breaks where the width is reached. The pending line normally fits and
// goes whole; it can be wider only when text was put in front of it (the
// Mongolian soft hyphen), and then it is cut at the width, keeping at least
// one character.
void TUnicodeLineBreaker::forcedbreak() {
  std::int32_t width = 0;
  std::size_t fit = 0;
  std::ptrdiff_t p = 1;
  const auto size = static_cast<std::ptrdiff_t>(line_.size());
  while (p <= size) {
    std::ptrdiff_t next = p;
    const TUnicodeChar c = nextchar(line_, next);
    width += std::max<std::int32_t>(unicodecharacterwidth(c), 0);
    if (c != ' ' && width > fmaxwidth_ && fit > 0) {  // blanks may hang
      breakat(fit, false, false);
      return;
    }
    p = next;
    fit = static_cast<std::size_t>(p - 1);
  }
  emitwhole();
}

void TUnicodeLineBreaker::emitwhole() {
  faddline();
  resetpending();
}

// Emits the pending line; it stays pending.
void TUnicodeLineBreaker::faddline() {
  if (sinkstrings_ != nullptr) {
    sinkstrings_->emplace_back(line_);
  } else if (sinkstream_) {
    // The line end goes on for the call only, whatever the sink does.
    struct Unterminate {
      std::string& line;
      std::size_t size;
      ~Unterminate() { line.resize(size); }
    } unterminate{line_, line_.size()};
    line_.append("\r\n");
    sinkstream_(line_);
  }
}

void TUnicodeLineBreaker::resetpending() {
  line_.clear();
  linewidth_ = 0;
  shypos_ = 0;
  shybefore_.clear();
  shyafter_.clear();
}

bool TUnicodeLineBreaker::stepback(std::string_view s,
                                   std::ptrdiff_t& position) const {
  if (fcodepage_ == nullptr) return utf8prevchar(s, position);
  if (position > 0) --position;
  return position > 0;
}

// Moves position back to the start of the previous character, as
// stepback, and gives its class.
bool TUnicodeLineBreaker::stepbackclass(std::string_view s, std::ptrdiff_t& position,
                                        TUnicodeLineBreakType& cls) const {
  if (fcodepage_ == nullptr) {
    if (position >= 2 && static_cast<unsigned char>(s[position - 2]) < 0x80) {
      --position;  // an ASCII character
      cls = static_cast<TUnicodeLineBreakType>(bmp_[static_cast<unsigned char>(s[position - 1])] & props_class);
      return true;
    }
    if (!utf8prevchar(s, position)) return false;
    cls = unicodecharacterlinebreaktype(utf8getchar(s, position));
    return true;
  }
  if (position > 0) --position;
  if (position <= 0) return false;
  cls = static_cast<TUnicodeLineBreakType>(codepageprops_[static_cast<unsigned char>(s[position - 1])] &
                                           props_class);
  return true;
}

// The last character of s (U+FFFD when there is none) and its position.
TUnicodeChar TUnicodeLineBreaker::lastchar(std::string_view s, std::ptrdiff_t& position) const {
  position = static_cast<std::ptrdiff_t>(s.size());
  if (fcodepage_ == nullptr && !s.empty() && static_cast<unsigned char>(s.back()) < 0x80)
    return static_cast<unsigned char>(s.back());
  ++position;
  if (!stepback(s, position)) return unicode_replacement_char;
  return decodeat(s, position);
}

TUnicodeChar TUnicodeLineBreaker::nextchar(std::string_view s,
                                           std::ptrdiff_t& position) const {
  if (fcodepage_ == nullptr) return utf8getcharnext(s, position);
  return (*fcodepage_)[static_cast<unsigned char>(s[position++ - 1])];
}

TUnicodeChar TUnicodeLineBreaker::decodeat(std::string_view s,
                                           std::ptrdiff_t position) const {
  if (fcodepage_ == nullptr) return utf8getchar(s, position);
  return (*fcodepage_)[static_cast<unsigned char>(s[position - 1])];
}

// Width of pending text as the feeding counts it: controls take no cell.
std::int32_t TUnicodeLineBreaker::measure(std::string_view s) const {
  std::int32_t width = 0;
  std::ptrdiff_t p = 1;
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  while (p <= size) {
    const auto b = static_cast<unsigned char>(s[p - 1]);
    if (fcodepage_ != nullptr) {
      width += codepageprops_[b] >> props_width_shift & 3;
      ++p;
    } else if (b < 0x80) {
      width += bmp_[b] >> props_width_shift & 3;
      ++p;
    } else {
      width += std::max<std::int32_t>(unicodecharacterwidth(utf8getcharnext(s, p)), 0);
    }
  }
  return width;
}

}  // namespace dunrik
