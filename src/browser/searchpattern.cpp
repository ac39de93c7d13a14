// Turns a prepared search text into terms and tests message text against them. check_seekmode
// fills a SearchPattern from sst; termloop and fieldmatch then ask a test for one term after
// another until the outcome is settled. The test of one term is either TermMatcher, a byte scan
// through folding tables, or SearchRegex, which wraps PCRE2; both fall back from one charset
// reading of the block to the next. Text and options must be prepared before the split, because
// the term positions point into sst. The code unit width has to be defined before pcre2.h is
// included, since the header picks its 8-bit function names by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "browser/searchpattern.h"

#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgbase/subjects.h"

namespace dunrik {

SearchPattern pat;

// The positions are valid for sst as check_seekmode left it; a later change of sst makes them cut
// out other text. A number out of range gives an empty string.
std::string SearchPattern::term(int j) const
{
  if (j < 0 || j >= suchanz || seekstart[j] == 0) return {};
  return sst.substr(seekstart[j] - 1u, seeklen[j]);
}

bool hasopt(std::string_view opts, char c)
{
  for (char o : opts)
    if (asciilower(o) == c) return true;
  return false;
}

// The umlauts go first so that the letters written for them are upper-cased too. The length limit
// leaves room for each byte to become two.
void preparetext(std::string& s, bool igcase, bool umlaut)
{
  if (umlaut) ukonvstr(s, static_cast<int>(2 * s.size() + 1));
  if (igcase) upstring(s);
}

// May rewrite p.sst: in the splitting modes it is trimmed, loses its closing quotation marks and
// gets one back as an end mark.
void check_seekmode(SearchPattern& p, std::string_view opts)
{
  p.suchand = !hasopt(opts, 'o');
  p.seeknot.fill(false);
  // A text of blanks holds no term; it finds nothing.
  if (trim(p.sst).empty()) {
    p.suchanz = 0;
    return;
  }
  // Without "o" and "a" the text is taken literally: blanks, quotation marks and "~" belong to the
  // term, and nothing is negated. The length is kept in a byte, so a longer text counts with its
  // first 255 bytes.
  if (p.suchand && !hasopt(opts, 'a')) {
    p.suchanz = 1;
    p.seekstart[0] = 1;
    p.seeklen[0] = static_cast<uint8_t>(std::min<std::size_t>(p.sst.size(), 255));
    return;
  }
  std::string t = trim(p.sst);
  while (!t.empty() && t.back() == '"') t.pop_back();
  // Only "~", quotation marks and blanks: no term.
  if (t.find_first_not_of("~\" ") == std::string::npos) {
    p.suchanz = 0;
    return;
  }
  // Terms start at 1-based byte positions up to 255.
  if (t.size() > 254) t.resize(254);
  // The added quotation mark is a sentinel: ch(len) can be read and ends the last term, quoted or
  // not. With at most 254 bytes before it, i stays within a byte wherever a start is stored.
  p.sst = t + '"';
  const int len = static_cast<int>(p.sst.size());
  auto ch = [&p](int i) { return p.sst[static_cast<std::size_t>(i - 1)]; };
  int n = 0, i = 1;
  bool q = false;
  // For foo "bar baz" the sentinel is at 13. The first round stores start 1, length 3 and steps
  // over the blank to 5; the second sees the quotation mark, stores start 6 and runs over the
  // blank up to 13, length 7.
  while (i < len && n < kMaxTerms) {
    while (i < len && ch(i) == ' ') ++i;
    if (!q) {
      p.seeknot[n] = ch(i) == '~';
      while (i < len && (ch(i) == '~' || ch(i) == ' ')) ++i;
    } else {
      p.seeknot[n] = false;
    }
    // q now tells whether this term is quoted, in which case a blank does not end it.
    q = ch(i) == '"';
    while (i < len && ch(i) == '"') ++i;
    p.seekstart[n] = static_cast<uint8_t>(i);
    while (i < len && ch(i) != '"' && (q || ch(i) != ' ')) ++i;
    p.seeklen[n] = static_cast<uint8_t>(i - p.seekstart[n]);
    // After a quoted term q is cleared. After a plain one it is set when a quotation mark follows
    // directly, as in ab"c d"; i then stays on that mark, and the next round reads a quoted term
    // that cannot be negated.
    if (q)
      q = false;
    else
      q = ch(i) == '"';
    if (!q) ++i;
    ++n;
  }
  // A lone "~" at the end, as in "a ~", leaves an empty last term, which is dropped here.
  if (n > 0 && p.seeklen[n - 1] == 0) --n;
  p.suchanz = n;
  // In OR mode a single negated term could never succeed, since termloopat returns true there only
  // for a term that occurs. AND mode makes "~abc" match the texts without abc.
  if (n == 1) p.suchand = true;
  // Negated terms go to the front, in their order.
  std::array<int, kMaxTerms> order{};
  // In OR mode the loop stops at the first plain term that occurs, so a negated term behind it
  // would go untested. "a ~b c" therefore becomes b, a, c, with the three arrays permuted alike
  // from copies.
  int m = 0;
  for (int k = 0; k < n; ++k)
    if (p.seeknot[k] && p.seeklen[k] > 0) order[m++] = k;
  for (int k = 0; k < n; ++k)
    if (!(p.seeknot[k] && p.seeklen[k] > 0)) order[m++] = k;
  const auto starts = p.seekstart, lens = p.seeklen;
  const auto neg = p.seeknot;
  for (int k = 0; k < n; ++k) {
    p.seekstart[k] = starts[order[k]];
    p.seeklen[k] = lens[order[k]];
    p.seeknot[k] = neg[order[k]];
  }
}

bool termloop(const SearchPattern& p, const std::function<bool(const std::string&)>& test)
{
  return termloopat(p, [&](int j) { return test(p.term(j)); });
}

bool fieldmatch(const SearchPattern& p, const std::string& text)
{
  // The text must have gone through preparetext with the options of the pattern, as the comparison
  // is byte for byte.
  return termloop(p, [&text](const std::string& t) { return text.find(t) != std::string::npos; });
}

// A run counts as one negation: "~~abc" sets neg and leaves "abc".
void scantilde(std::string& s, bool& neg)
{
  if (s.empty()) {
    neg = false;
    return;
  }
  neg = s[0] == '~';
  std::size_t i = 0;
  while (i < s.size() && (s[i] == '~' || s[i] == ' ')) ++i;
  s.erase(0, i);
}

// Without an "@" the text comes back unchanged, blanks included.
std::string userform(const std::string& s)
{
  const std::size_t at = s.find('@');
  if (at == std::string::npos) return s;
  return trim(std::string_view(s).substr(0, at)) + "@" + trim(std::string_view(s).substr(at + 1));
}

// --- regular expressions ----------------------------------------------------

SearchRegex::~SearchRegex() { release(); }

// Can be called repeatedly, as the pointers are cleared. error_ is left alone; set clears it
// itself.
void SearchRegex::release()
{
  if (data_) pcre2_match_data_free(static_cast<pcre2_match_data*>(data_));
  if (code_) pcre2_code_free(static_cast<pcre2_code*>(code_));
  data_ = code_ = nullptr;
  expr_.clear();
}

namespace {

// Whether s holds a byte above 7Fh.
bool hashigh(const char* s, std::size_t n)
{
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
  return false;
}

// The UTF-8 form of every byte of a one-byte charset.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> len{};
  explicit Utf8Table(TMIMECharsets cs)
  {
    for (int b = 0; b < 256; ++b) {
      const std::string u = b < 0x80 ? std::string(1, static_cast<char>(b))
                                     : recodecharset(std::string(1, static_cast<char>(b)), cs, csUTF8);
      const std::size_t n = std::min<std::size_t>(u.size(), 4);
      std::copy_n(u.begin(), n, bytes[static_cast<std::size_t>(b)].begin());
      len[static_cast<std::size_t>(b)] = static_cast<uint8_t>(n);
    }
  }
  // Copies four bytes per character regardless of its length and advances by the real one, which
  // saves a branch. Before the last copy o is at most 4 * (n - 1), so the write still ends within
  // 4 * n.
  void recode(const char* s, std::size_t n, std::string& out) const
  {
    out.resize(4 * n);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      std::memcpy(out.data() + o, bytes[b].data(), 4);  // the tail is overwritten by the next
      o += len[b];
    }
    out.resize(o);
  }
};

}  // namespace

// For the bytes 61 C3 A4 62 C3 the result is 4: the final C3 lacks its second byte and is left
// out. Had no complete sequence come before it, the result would be npos.
std::size_t utf8text(const char* s, std::size_t n)
{
  const auto* t = reinterpret_cast<const unsigned char*>(s);
  bool multi = false;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = t[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The shortest form of a code point up to 10FFFFh, no surrogates.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return std::string::npos;
    }
    for (std::size_t k = 1; k < len; ++k) {
      // Tested before t[i + k] is read, so the loop never looks past n.
      if (i + k == n) return multi ? i : std::string::npos;  // cut off by the window's end
      const unsigned char c = t[i + k];
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return std::string::npos;
    }
    multi = true;
    i += len;
  }
  return multi ? n : std::string::npos;
}

// After a failure no code is held, so match returns false and the next call compiles again, even
// for the same text.
bool SearchRegex::set(const std::string& expr, bool caseless)
{
  if (code_ && expr == expr_ && caseless == caseless_) return true;
  release();
  error_.clear();
  int err = 0;
  PCRE2_SIZE off = 0;
  const bool wide = hashigh(expr.data(), expr.size());
  const std::string pattern = wide ? recodecharset(expr, csCP437, csUTF8) : expr;
  // Lines of the message are lines to "^" and "$", as in grep; they end
  // in CR LF, LF or CR.
  const uint32_t options = PCRE2_MULTILINE | (caseless ? PCRE2_CASELESS : 0u) | (wide ? PCRE2_UTF | PCRE2_UCP : 0u);
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_ANYCRLF);
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err, &off, ctx);
  pcre2_compile_context_free(ctx);
  if (!code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    error_ = reinterpret_cast<const char*>(buf);
    // The offset counts bytes of the pattern given to the library; in the wide form that is the
    // UTF-8 text, so it can be larger than the position typed.
    error_ += " (" + std::to_string(off) + ")";
    return false;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
  code_ = code;
  data_ = pcre2_match_data_create_from_pattern(code, nullptr);
  expr_ = expr;
  caseless_ = caseless;
  wide_ = wide;
  return true;
}

// In the wide form the UTF-8 check is switched off, and invalid UTF-8 would be undefined behaviour
// in the library; match must pass only valid text. Errors of the library, such as a match limit
// reached, are negative and count as no match. An empty block gets a real address in place of
// data.
bool SearchRegex::run(const char* data, std::size_t size)
{
  static const char empty = 0;
  const int rc = pcre2_match(static_cast<pcre2_code*>(code_), reinterpret_cast<PCRE2_SPTR>(size ? data : &empty),
                             size, 0, wide_ ? PCRE2_NO_UTF_CHECK : 0u,
                             static_cast<pcre2_match_data*>(data_), nullptr);
  return rc >= 0;
}

// Works in recoded_ and the one match data block, so an object must not be used by two threads at
// once.
bool SearchRegex::match(const char* data, std::size_t size)
{
  if (!code_) return false;
  // ASCII text reads the same in every charset, and an ASCII expression
  // takes the bytes as they are.
  if (!wide_ || !hashigh(data, size)) return run(data, size);
  // A block that reads as UTF-8 is decided by this run alone; the two one-byte charsets are tried
  // only when it does not.
  if (const std::size_t whole = utf8text(data, size); whole != std::string::npos) return run(data, whole);
  static const Utf8Table cp437(csCP437), latin1(csISO8859_1);
  cp437.recode(data, size, recoded_);
  if (run(recoded_.data(), recoded_.size())) return true;
  latin1.recode(data, size, recoded_);
  return run(recoded_.data(), recoded_.size());
}

// --- plain text ---------------------------------------------------------------

namespace {

// Whether the key needs txtseek: wildcards, or spelt umlauts that an
// umlaut of the text may stand for.
bool needstxtseek(const std::string& key, bool umlaut)
{
  if (key.find_first_of("?*") != std::string::npos) return true;
  if (!umlaut) return false;
  for (const char* two : {"AE", "OE", "UE", "SS"})
    if (key.find(two) != std::string::npos) return true;
  return false;
}

// How often a byte turns up in message text, roughly: the scan keys on
// the rarest bytes of the key.
constexpr std::array<uint16_t, 256> kFrequency = [] {
  std::array<uint16_t, 256> f{};
  for (auto& v : f) v = 2;
  const char* letters = "etaoinsrhldcumfpgwybvkxjqz";
  const uint16_t common[] = {130, 75, 75, 60, 80, 90, 75, 70, 45, 40, 45, 30, 40,
                             25,  20, 17, 25, 18, 15, 18, 10, 12, 2,  3,  1,  8};
  for (int i = 0; i < 26; ++i) {
    f[static_cast<std::size_t>(letters[i])] = common[i];
    f[static_cast<std::size_t>(letters[i] - 'a' + 'A')] = static_cast<uint16_t>(common[i] / 8 + 1);
  }
  for (int c = '0'; c <= '9'; ++c) f[static_cast<std::size_t>(c)] = 10;
  for (const char c : {'.', ',', '-', '\r', '\n'}) f[static_cast<std::size_t>(c)] = 30;
  f[' '] = 200;
  return f;
}();

constexpr std::size_t kMaxSet = 4;  // bytes of one key position the vector scan compares

// The positions of all 16 starts p..p+15 whose bytes at i1 and i2 can
// be the key's there, as bits.
#if defined(__SSE2__)
template <int N>
inline unsigned candidates(const uint8_t* a, const uint8_t* b, const __m128i* s1, const __m128i* s2, __m128i& seen)
{
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  // Collects the bytes at i1, from which find learns without a second pass whether any is above
  // 7Fh.
  seen = _mm_or_si128(seen, x);
  __m128i m1 = _mm_cmpeq_epi8(x, s1[0]), m2 = _mm_cmpeq_epi8(y, s2[0]);
  for (int k = 1; k < N; ++k) {
    m1 = _mm_or_si128(m1, _mm_cmpeq_epi8(x, s1[k]));
    m2 = _mm_or_si128(m2, _mm_cmpeq_epi8(y, s2[k]));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(m1, m2)));
}
#endif

}  // namespace

// Needs map filled and the other members fresh, since the tables are only added to. With a map
// that folds letter case alone, "THE" weighs T 85, H 51 and E 147, so i1 becomes 1 and i2 becomes
// 0; i1 need not lie before i2.
void TermMatcher::Finder::prepare(const std::string& key)
{
  if (key.empty()) return;
  // Each position's bytes, and how common they are together.
  auto rarity = [&](std::size_t i, std::size_t& count) {
    uint32_t sum = 0;
    count = 0;
    for (int b = 0; b < 256; ++b)
      if (map[static_cast<std::size_t>(b)] == static_cast<uint8_t>(key[i])) {
        sum += kFrequency[static_cast<std::size_t>(b)];
        ++count;
      }
    // Positions the vector scan cannot take come last.
    return count == 0 ? 0u : count > kMaxSet ? 1000000u + sum : sum;
  };
  uint32_t best1 = UINT32_MAX, best2 = UINT32_MAX;
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::size_t count = 0;
    const uint32_t r = rarity(i, count);
    if (r < best1) {
      best2 = best1;
      i2 = i1;
      best1 = r;
      i1 = i;
    } else if (r < best2) {
      best2 = r;
      i2 = i;
    }
  }
  if (key.size() == 1) i2 = i1;
  auto fill = [&](std::size_t i, std::array<bool, 256>& in, std::array<uint8_t, 4>& set, int& n) {
    n = 0;
    for (int b = 0; b < 256; ++b) {
      if (map[static_cast<std::size_t>(b)] != static_cast<uint8_t>(key[i])) continue;
      in[static_cast<std::size_t>(b)] = true;
      // n goes on counting past four although the set is full: find takes a larger count as the
      // sign to use the byte tables instead of the vector scan.
      if (n < static_cast<int>(kMaxSet)) set[static_cast<std::size_t>(n)] = static_cast<uint8_t>(b);
      ++n;
    }
  };
  fill(i1, first, firstset, nfirst);
  fill(i2, second, secondset, nsecond);
}

// The caller vouches for key.size() readable bytes at t, which holds for each start below starts.
bool TermMatcher::Finder::verify(const uint8_t* t, const std::string& key) const
{
  for (std::size_t k = 0; k < key.size(); ++k)
    if (map[t[k]] != static_cast<uint8_t>(key[k])) return false;
  return true;
}

bool TermMatcher::Finder::find(const uint8_t* t, std::size_t n, const std::string& key, bool* high) const
{
  // high (when given) learns whether the block holds a byte above 7Fh,
  // so that a miss in a plain ASCII block needs no second look.
  if (high) *high = true;
  // An empty key is in every block that has a byte.
  if (key.empty()) return n > 0;
  if (n < key.size() || nfirst == 0 || nsecond == 0) return false;
  // The number of places the key can begin: 96 for a block of 100 bytes and a key of 5. A vector
  // step needs all its starts below this; its loads at i1 and i2 then end at byte n - 1 at the
  // latest.
  const std::size_t starts = n - key.size() + 1;
  std::size_t p = 0;
#if defined(__SSE2__)
  if (nfirst <= static_cast<int>(kMaxSet) && nsecond <= static_cast<int>(kMaxSet)) {
    // The sets padded with their first byte to the width of the scan.
    const int width = std::max(nfirst, nsecond) <= 2 ? 2 : 4;
    __m128i s1[kMaxSet], s2[kMaxSet];
    for (int k = 0; k < width; ++k) {
      s1[k] = _mm_set1_epi8(static_cast<char>(firstset[static_cast<std::size_t>(k < nfirst ? k : 0)]));
      s2[k] = _mm_set1_epi8(static_cast<char>(secondset[static_cast<std::size_t>(k < nsecond ? k : 0)]));
    }
    bool high32 = false;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && scan32(t, starts, key, p, high32)) return true;
#endif
    // Every byte at t + i1 + q for the q the loop passes goes through seen
    // (those the wider scan passed went through high32).
    __m128i seen = _mm_setzero_si128();
    auto look = [&](std::size_t q) {
      return width == 2 ? candidates<2>(t + q + i1, t + q + i2, s1, s2, seen)
                        : candidates<4>(t + q + i1, t + q + i2, s1, s2, seen);
    };
    for (; p + 32 <= starts; p += 32) {
      uint32_t bits = look(p) | (look(p + 16) << 16);
      // Bit q stands for start p + q. The lowest bit is verified first and then cleared, until
      // none is left.
      while (bits) {
        if (verify(t + p + static_cast<std::size_t>(__builtin_ctz(bits)), key)) return true;
        bits &= bits - 1;
      }
    }
    for (; p + 16 <= starts; p += 16) {
      unsigned bits = look(p);
      while (bits) {
        if (verify(t + p + static_cast<std::size_t>(__builtin_ctz(bits)), key)) return true;
        bits &= bits - 1;
      }
    }
    // The scans have covered i1 up to p + i1, so just the two ends remain.
    if (high) {
      // The bytes the vector loop did not pass: before i1, and after it.
      bool h = high32 || _mm_movemask_epi8(seen) != 0;
      for (std::size_t i = 0; i < i1 && !h; ++i) h = t[i] >= 0x80;
      for (std::size_t i = p + i1; i < n && !h; ++i) h = t[i] >= 0x80;
      *high = h;
    }
  }
#endif
  // Takes the starts that do not fill a vector step, or the whole block when no vector scan ran.
  for (; p < starts; ++p)
    if (first[t[p + i1]] && second[t[p + i2]] && verify(t + p, key)) return true;
  return false;
}

#if defined(__x86_64__)
// Compiled for AVX2 whatever the rest is built for, so it may be called only after the processor
// check in find. On a hit it returns without setting high.
__attribute__((target("avx2"))) bool TermMatcher::Finder::scan32(const uint8_t* t, std::size_t starts,
                                                                 const std::string& key, std::size_t& p,
                                                                 bool& high) const
{
  const bool four = std::max(nfirst, nsecond) > 2;
  auto set1 = [](const std::array<uint8_t, 4>& set, int n, int k) {
    return static_cast<char>(set[static_cast<std::size_t>(k < n ? k : 0)]);
  };
  const __m256i a0 = _mm256_set1_epi8(set1(firstset, nfirst, 0)), a1 = _mm256_set1_epi8(set1(firstset, nfirst, 1));
  const __m256i a2 = _mm256_set1_epi8(set1(firstset, nfirst, 2)), a3 = _mm256_set1_epi8(set1(firstset, nfirst, 3));
  const __m256i b0 = _mm256_set1_epi8(set1(secondset, nsecond, 0)), b1 = _mm256_set1_epi8(set1(secondset, nsecond, 1));
  const __m256i b2 = _mm256_set1_epi8(set1(secondset, nsecond, 2)), b3 = _mm256_set1_epi8(set1(secondset, nsecond, 3));
  __m256i seen = _mm256_setzero_si256();
  for (; p + 32 <= starts; p += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + i1));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + i2));
    seen = _mm256_or_si256(seen, x);
    __m256i m1 = _mm256_or_si256(_mm256_cmpeq_epi8(x, a0), _mm256_cmpeq_epi8(x, a1));
    __m256i m2 = _mm256_or_si256(_mm256_cmpeq_epi8(y, b0), _mm256_cmpeq_epi8(y, b1));
    if (four) {
      m1 = _mm256_or_si256(m1, _mm256_or_si256(_mm256_cmpeq_epi8(x, a2), _mm256_cmpeq_epi8(x, a3)));
      m2 = _mm256_or_si256(m2, _mm256_or_si256(_mm256_cmpeq_epi8(y, b2), _mm256_cmpeq_epi8(y, b3)));
    }
    auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(m1, m2)));
    while (bits) {
      if (verify(t + p + static_cast<std::size_t>(__builtin_ctz(bits)), key)) return true;
      bits &= bits - 1;
    }
  }
  high = _mm256_movemask_epi8(seen) != 0;
  return false;
}
#endif

// The key must already be prepared with the same options, since it is compared as it stands with
// folded text. It is cut to 255 bytes.
void TermMatcher::set(const std::string& key, bool igcase, bool umlaut)
{
  key_ = key.substr(0, 255);
  igcase_ = igcase;
  umlaut_ = umlaut;
  slow_ = needstxtseek(key_, umlaut);
  // The tables: the folding (when asked for), and the folding of the
  // folded block converted from ISO-8859-1.
  std::array<char, 256> fold{}, iso{};
  for (int b = 0; b < 256; ++b) fold[static_cast<std::size_t>(b)] = static_cast<char>(b);
  // Running the folding over a block that holds each byte value once yields its table.
  if (igcase || umlaut) txtfold(fold.data(), fold.size());
  iso = fold;
  iso1toibm(iso.data(), iso.size());
  for (std::size_t b = 0; b < 256; ++b) {
    plain_.map[b] = static_cast<uint8_t>(fold[b]);
    // Folded, converted, folded again: the same order the slow path of match goes through on its
    // copy, so both give one meaning to the second look.
    iso_.map[b] = static_cast<uint8_t>(fold[static_cast<uint8_t>(iso[b])]);
    high_[b] = static_cast<uint8_t>(fold[b]) >= 0x80;
  }
  // Rebuilding from the map alone clears what an earlier key left in the sets, as prepare
  // requires.
  plain_ = Finder{plain_.map};
  iso_ = Finder{iso_.map};
  plain_.prepare(key_);
  iso_.prepare(key_);
}

// data must not lie in scratch, which is overwritten. The key for txtseek goes through the shared
// txtseekkey, so wildcard terms must not be matched in parallel.
bool TermMatcher::match(const char* data, std::size_t size, std::vector<char>& scratch) const
{
  if (size == 0) return false;
  const auto* t = reinterpret_cast<const uint8_t*>(data);
  if (slow_) {
    // txtseek folds the block itself: a copy of it, and for the second
    // look the copy folded and converted.
    txtseekkey = key_;
    scratch.assign(data, data + size);
    if (txtseek(scratch.data(), size, igcase_, umlaut_)) return true;
    bool high = false;
    for (std::size_t i = 0; i < size && !high; ++i) high = static_cast<uint8_t>(scratch[i]) >= 0x80;
    if (!high) return false;
    iso1toibm(scratch.data(), size);
    if (txtseek(scratch.data(), size, igcase_, umlaut_)) return true;
    return utf8look(data, size, scratch);
  }
  bool anyhigh = true;
  if (plain_.find(t, size, key_, &anyhigh)) return true;
  // A pure ASCII block reads the same in the three charsets, so the other looks could not find
  // more.
  if (!anyhigh) return false;
  // Without a folded byte above 7Fh the converted block is the same.
  std::size_t i = 0;
  bool foldedhigh = false;
#if defined(__SSE2__)
  for (; i + 16 <= size && !foldedhigh; i += 16) {
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i))));
    while (bits && !foldedhigh) {
      foldedhigh = high_[t[i + static_cast<std::size_t>(__builtin_ctz(bits))]];
      bits &= bits - 1;
    }
  }
#endif
  for (; i < size && !foldedhigh; ++i) foldedhigh = high_[t[i]];
  if (foldedhigh && iso_.find(t, size, key_)) return true;
  // Takes the stored bytes, not folded ones, because folding could break up the UTF-8 sequences.
  return utf8look(data, size, scratch);
}

bool TermMatcher::utf8look(const char* data, std::size_t size, std::vector<char>& scratch) const
{
  const std::size_t whole = utf8text(data, size);
  if (whole == std::string::npos) return false;
  const std::string text = recodecharset(std::string_view(data, whole), csUTF8, csCP437);
  scratch.assign(text.begin(), text.end());
  // The text is now in code page 437, so the plain table fits and the ISO one would not.
  if (!slow_) return plain_.find(reinterpret_cast<const uint8_t*>(scratch.data()), scratch.size(), key_);
  txtseekkey = key_;
  return txtseek(scratch.data(), scratch.size(), igcase_, umlaut_);
}

// Builds the tables anew on each call; for many blocks with one key a kept TermMatcher saves that
// work.
bool windowmatch(char* buf, std::size_t size, const std::string& key, bool igcase, bool umlaut)
{
  TermMatcher m;
  m.set(key, igcase, umlaut);
  std::vector<char> scratch;
  return m.match(buf, size, scratch);
}

}  // namespace dunrik
