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

// The term loop with the substring test on an already prepared text.
bool fieldmatch(const SearchPattern& p, const std::string& text);

// A leading negation of a header text: neg := it began with "~"; the run
// of "~" and blanks is removed. An empty text clears neg.
void scantilde(std::string& s, bool& neg);

// The blanks before and after the first "@" removed.
std::string userform(const std::string& s);

// One compiled regular expression of the full-text test. The expression
// reaches the library unchanged; caseless with "i" or "u".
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
  std::string expr_, error_;
  bool caseless_ = false;
  void* code_ = nullptr;
  void* data_ = nullptr;
};

// Whether key occurs in the size bytes at buf (plain search with "?" and
// "*", folded as igcase and umlaut say; the block is changed in place).
// When nothing is found, the block taken as ISO-8859-1 is converted to
// code page 437 and searched once more.
bool windowmatch(char* buf, std::size_t size, const std::string& key, bool igcase, bool umlaut);

}  // namespace dunrik
