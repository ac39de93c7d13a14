#define PCRE2_CODE_UNIT_WIDTH 8
#include "browser/searchpattern.h"

#include <pcre2.h>

#include <cstring>
#include <utility>

#include "base/strings.h"
#include "msgbase/subjects.h"

namespace dunrik {

SearchPattern pat;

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

void preparetext(std::string& s, bool igcase, bool umlaut)
{
  if (umlaut) ukonvstr(s, static_cast<int>(2 * s.size() + 1));
  if (igcase) upstring(s);
}

void check_seekmode(SearchPattern& p, std::string_view opts)
{
  p.suchand = !hasopt(opts, 'o');
  p.seeknot.fill(false);
  // A text of blanks holds no term; it finds nothing.
  if (trim(p.sst).empty()) {
    p.suchanz = 0;
    return;
  }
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
  p.sst = t + '"';
  const int len = static_cast<int>(p.sst.size());
  auto ch = [&p](int i) { return p.sst[static_cast<std::size_t>(i - 1)]; };
  int n = 0, i = 1;
  bool q = false;
  while (i < len && n < kMaxTerms) {
    while (i < len && ch(i) == ' ') ++i;
    if (!q) {
      p.seeknot[n] = ch(i) == '~';
      while (i < len && (ch(i) == '~' || ch(i) == ' ')) ++i;
    } else {
      p.seeknot[n] = false;
    }
    q = ch(i) == '"';
    while (i < len && ch(i) == '"') ++i;
    p.seekstart[n] = static_cast<uint8_t>(i);
    while (i < len && ch(i) != '"' && (q || ch(i) != ' ')) ++i;
    p.seeklen[n] = static_cast<uint8_t>(i - p.seekstart[n]);
    if (q)
      q = false;
    else
      q = ch(i) == '"';
    if (!q) ++i;
    ++n;
  }
  if (n > 0 && p.seeklen[n - 1] == 0) --n;
  p.suchanz = n;
  if (n == 1) p.suchand = true;
  // Negated terms go to the front, in their order.
  std::array<int, kMaxTerms> order{};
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
  if (p.suchanz <= 0) return false;
  int j = 0;
  bool f = false, fnot = false;
  do {
    f = test(p.term(j));
    fnot = f && p.seeknot[j];
    if (p.suchand && !f && p.seeknot[j]) f = true;
    ++j;
  } while (j < p.suchanz && f == p.suchand && !fnot);
  return fnot ? false : f;
}

bool fieldmatch(const SearchPattern& p, const std::string& text)
{
  return termloop(p, [&text](const std::string& t) { return text.find(t) != std::string::npos; });
}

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

std::string userform(const std::string& s)
{
  const std::size_t at = s.find('@');
  if (at == std::string::npos) return s;
  return trim(std::string_view(s).substr(0, at)) + "@" + trim(std::string_view(s).substr(at + 1));
}

// --- regular expressions ----------------------------------------------------

SearchRegex::~SearchRegex() { release(); }

void SearchRegex::release()
{
  if (data_) pcre2_match_data_free(static_cast<pcre2_match_data*>(data_));
  if (code_) pcre2_code_free(static_cast<pcre2_code*>(code_));
  data_ = code_ = nullptr;
  expr_.clear();
}

bool SearchRegex::set(const std::string& expr, bool caseless)
{
  if (code_ && expr == expr_ && caseless == caseless_) return true;
  release();
  error_.clear();
  int err = 0;
  PCRE2_SIZE off = 0;
  // Lines of the message are lines to "^" and "$", as in grep; they end
  // in CR LF, LF or CR.
  const uint32_t options = PCRE2_MULTILINE | (caseless ? PCRE2_CASELESS : 0u);
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_ANYCRLF);
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expr.data()), expr.size(), options, &err, &off, ctx);
  pcre2_compile_context_free(ctx);
  if (!code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    error_ = reinterpret_cast<const char*>(buf);
    error_ += " (" + std::to_string(off) + ")";
    return false;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
  code_ = code;
  data_ = pcre2_match_data_create_from_pattern(code, nullptr);
  expr_ = expr;
  caseless_ = caseless;
  return true;
}

bool SearchRegex::match(const char* data, std::size_t size)
{
  if (!code_) return false;
  static const char empty = 0;
  const int rc = pcre2_match(static_cast<pcre2_code*>(code_), reinterpret_cast<PCRE2_SPTR>(size ? data : &empty),
                             size, 0, 0, static_cast<pcre2_match_data*>(data_), nullptr);
  return rc >= 0;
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

bool seekonce(char* buf, std::size_t size, const std::string& key, bool igcase, bool umlaut, bool slow)
{
  if (size == 0) return false;
  if (slow) {
    txtseekkey = key;
    return txtseek(buf, size, igcase, umlaut);
  }
  if (igcase || umlaut) txtfold(buf, size);
  const std::string_view k = std::string_view(key).substr(0, 255);
  return memmem(buf, size, k.data(), k.size()) != nullptr;
}

}  // namespace

bool windowmatch(char* buf, std::size_t size, const std::string& key, bool igcase, bool umlaut)
{
  const bool slow = needstxtseek(key, umlaut);
  if (seekonce(buf, size, key, igcase, umlaut, slow)) return true;
  // Without bytes above 7Fh the converted block is the same.
  bool high = false;
  for (std::size_t i = 0; i < size && !high; ++i) high = static_cast<unsigned char>(buf[i]) >= 0x80;
  if (!high) return false;
  iso1toibm(buf, size);
  return seekonce(buf, size, key, igcase, umlaut, slow);
}

}  // namespace dunrik
