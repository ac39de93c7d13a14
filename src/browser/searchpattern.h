// The pattern of the message search: the search text prepared (umlauts
// folded, upper-cased), split into at most 20 terms with AND/OR and
// negation, the term loop that decides a text by its terms, the test of
// one term in a block of message text (plain, with "?" and "*", or a
// regular expression), and the small text helpers of the search forms.
//
// The pattern is the unit state `pat`, kept between searches; the next
// search sets it again. The regular expression object belongs to one
// search call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

inline constexpr int kMaxTerms = 20;
inline constexpr std::size_t kTextWindow = 65536;  // bytes of a message the full-text test reads

struct SearchPattern {
  std::string sst;                            // the prepared search text
  std::array<uint8_t, kMaxTerms> seekstart{};  // 1-based start of each term in sst
  std::array<uint8_t, kMaxTerms> seeklen{};
  std::array<bool, kMaxTerms> seeknot{};
  int32_t suchanz = 0;  // terms; 0 when the text holds none (it then matches nothing)
  bool suchand = true;
  bool igcase = false, umlaut = false;

  // Term j as text.
  std::string term(int j) const;
};

extern SearchPattern pat;

// Whether option letter c (a-z) is among opts (A-Z count as a-z).
bool hasopt(std::string_view opts, char c);

// Folds umlauts (with umlaut) and then upper-cases by the code page's
// table (with igcase): how the search text and every compared text are
// prepared.
void preparetext(std::string& s, bool igcase, bool umlaut);

// Splits p.sst into terms by the options: "o" one term suffices, "a"
// all must match; without either the whole text is one term.
void check_seekmode(SearchPattern& p, std::string_view opts);

// The term loop: test(term) for each term until one decides. Negated
// terms come first; in AND mode every plain term must occur and no
// negated one, in OR mode one plain term suffices unless a negated one
// occurs. No terms: false.
bool termloop(const SearchPattern& p, const std::function<bool(const std::string&)>& test);
// The same by term number: test(j) for term j.
template <class Test>
bool termloopat(const SearchPattern& p, Test&& test)
{
  if (p.suchanz <= 0) return false;
  int j = 0;
  bool f = false, fnot = false;
  do {
    f = test(j);
    fnot = f && p.seeknot[static_cast<std::size_t>(j)];
    if (p.suchand && !f && p.seeknot[static_cast<std::size_t>(j)]) f = true;
    ++j;
  } while (j < p.suchanz && f == p.suchand && !fnot);
  return fnot ? false : f;
}

// The term loop with the substring test on an already prepared text.
bool fieldmatch(const SearchPattern& p, const std::string& text);

// A leading negation of a header text: neg := it began with "~"; the run
// of "~" and blanks is removed. An empty text clears neg.
void scantilde(std::string& s, bool& neg);

// The blanks before and after the first "@" removed.
std::string userform(const std::string& s);

// The length of the text at s (n bytes) when it is UTF-8 with at least
// one letter above 7Fh, without a sequence the end cuts off; npos when it
// is not UTF-8 or plain ASCII.
std::size_t utf8text(const char* s, std::size_t n);

// One compiled regular expression of the full-text test; caseless with
// "i" or "u". An expression of ASCII characters only reaches the library
// unchanged and runs on the stored bytes as they are. One that holds a
// letter above 7Fh (typed in code page 437) must meet the text in one
// charset: it is taken as Unicode (UTF-8, caseless for every letter), and
// a text with bytes above 7Fh is read as UTF-8 when it is UTF-8, else as
// code page 437 and then as ISO-8859-1, as the plain search reads it.
class SearchRegex {
 public:
  SearchRegex() = default;
  ~SearchRegex();
  SearchRegex(const SearchRegex&) = delete;
  SearchRegex& operator=(const SearchRegex&) = delete;

  // Compiles expr unless it is the one compiled last; false with the
  // library's message in error() when it does not compile.
  bool set(const std::string& expr, bool caseless);
  // Whether the expression matches anywhere in the size bytes.
  bool match(const char* data, std::size_t size);
  const std::string& error() const { return error_; }

 private:
  void release();
  // One run of the expression over size bytes (in the wide form UTF-8
  // the caller made sure of).
  bool run(const char* data, std::size_t size);
  std::string expr_, error_;
  bool caseless_ = false;
  bool wide_ = false;  // compiled as UTF-8: the expression holds bytes above 7Fh
  std::string recoded_;
  void* code_ = nullptr;
  void* data_ = nullptr;
};

// The plain test of one term in blocks of message text, prepared once for
// a whole search: the key occurs in the block folded as igcase and umlaut
// say (with "?" and "*" as txtseek takes them); when it does not and the
// folded block holds bytes above 7Fh, the block taken as ISO-8859-1 is
// converted to code page 437, folded again and searched once more; when
// that fails too and the block is UTF-8, its code page 437 form is
// searched last (a copy in scratch). The
// folding and the conversion are byte tables applied while comparing, so
// the block itself is never changed; the scan looks for the two rarest
// bytes of the key at once and compares the rest only where both fit.
class TermMatcher {
 public:
  void set(const std::string& key, bool igcase, bool umlaut);
  // Whether the term occurs in the size bytes at data. scratch holds the
  // copy the wildcard and spelt-umlaut form folds, and the recoded block.
  bool match(const char* data, std::size_t size, std::vector<char>& scratch) const;

 private:
  // The last look: a UTF-8 block in code page 437.
  bool utf8look(const char* data, std::size_t size, std::vector<char>& scratch) const;
  // One look at the block through a byte table.
  struct Finder {
    std::array<uint8_t, 256> map{};
    std::array<bool, 256> first{}, second{};  // bytes that map to key[i1], key[i2]
    std::array<uint8_t, 4> firstset{}, secondset{};
    int nfirst = 0, nsecond = 0;
    std::size_t i1 = 0, i2 = 0;
    void prepare(const std::string& key);
    bool find(const uint8_t* t, std::size_t n, const std::string& key, bool* high = nullptr) const;
    // find's vector scan 32 bytes a step, where the processor has AVX2:
    // from start p on while a whole step fits below starts; p ends where
    // it stopped, and high learns whether a byte it passed is above 7Fh.
    bool scan32(const uint8_t* t, std::size_t starts, const std::string& key, std::size_t& p, bool& high) const;
    bool verify(const uint8_t* t, const std::string& key) const;
  };
  std::string key_;
  bool igcase_ = false, umlaut_ = false, slow_ = false;
  std::array<bool, 256> high_{};  // bytes whose folded form is above 7Fh
  Finder plain_, iso_;
};

// Whether key occurs in the size bytes at buf, as TermMatcher tests it
// (the block is left as it is).
bool windowmatch(char* buf, std::size_t size, const std::string& key, bool igcase, bool umlaut);

}  // namespace dunrik
