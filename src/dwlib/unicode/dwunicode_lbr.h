// Line-break classes of code points and the line breaker that cuts text
// into display lines of a maximum width at the break opportunities of the
// Unicode line-breaking rules (pair-table form), with soft hyphens, tabs,
// CR/LF/FF and a UTF-8 byte-order mark handled.
//
// The breaker keeps the pending line and emits finished lines to its sink
// in the input's encoding (UTF-8 or code-page bytes). The sink and the code
// page table are not owned and must outlive the breaker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dwlib/unicode/dwunicode.h"

namespace dunrik {

// Line-break classes. The first twenty (op to cm) are those of the pair
// table.
enum TUnicodeLineBreakType : std::uint8_t {
  unicode_break_op, unicode_break_cl, unicode_break_qu, unicode_break_gl,
  unicode_break_ns, unicode_break_ex, unicode_break_sy, unicode_break_is,
  unicode_break_pr, unicode_break_po, unicode_break_nu, unicode_break_al,
  unicode_break_id, unicode_break_in, unicode_break_hy, unicode_break_ba,
  unicode_break_bb, unicode_break_b2, unicode_break_zw, unicode_break_cm,
  unicode_break_nl, unicode_break_jl, unicode_break_jv, unicode_break_jt,
  unicode_break_wj, unicode_break_h3, unicode_break_h2, unicode_break_cr,
  unicode_break_lf, unicode_break_sp, unicode_break_bk,
  unicode_break_unknown,
};

inline constexpr int unicode_break_pair_classes = 20;

struct TUnicodeLineBreakRecord {
  std::uint32_t first;
  std::uint32_t last;
  TUnicodeLineBreakType cls;
};

// Line-break classes of Unicode 4.1, sorted and not overlapping
// (generated table).
extern const std::array<TUnicodeLineBreakRecord, 1458> unicodelinebreaktypes;

// [spaces between][class before][class after]: whether a break is allowed.
extern const bool unicodelinebreakallowedtable[2][unicode_break_pair_classes]
                                              [unicode_break_pair_classes];

// Class of c; unicode_break_unknown for a code point in no record.
TUnicodeLineBreakType unicodecharacterlinebreaktype(TUnicodeChar c);

// Whether a break is allowed between before and after (with spaces between
// them when spaces is set); never for a class outside the pair table.
bool unicodelinebreakallowed(TUnicodeLineBreakType before,
                             TUnicodeLineBreakType after, bool spaces);

class TUnicodeLineBreaker {
 public:
  // Reads up to size bytes into buffer; returns the count, 0 at the end.
  // The stream framework installs an adapter for its streams here.
  using ByteReader = std::function<std::size_t(char* buffer, std::size_t size)>;
  // Writes bytes to a stream (a line goes out followed by CR LF).
  using ByteWriter = std::function<void(std::string_view bytes)>;

  TUnicodeLineBreaker();
  ~TUnicodeLineBreaker();  // emits the unterminated last line
  TUnicodeLineBreaker(const TUnicodeLineBreaker&) = delete;
  TUnicodeLineBreaker& operator=(const TUnicodeLineBreaker&) = delete;

  void setutf8();
  // Input is 8-bit text of that code page; the table must outlive the
  // breaker. A null table means UTF-8.
  void setcodepage(P8BitTable table);

  std::int32_t fmaxwidth() const { return fmaxwidth_; }
  std::int32_t ftabwidth() const { return ftabwidth_; }
  // Maximum line width in cells; no_wrap (the default) wraps nothing.
  void setmaxwidth(std::int32_t width);
  // Tab width (default 8); values below 1 count as 1.
  void settabwidth(std::int32_t width);
  // The text to come continues one begun elsewhere: a byte-order mark at
  // its start is a character like any other.
  void setcontinued() { start_ = false; }
  static constexpr std::int32_t no_wrap = std::numeric_limits<std::int32_t>::max();

  // Where finished lines go. Each setter replaces the previous sink.
  void fsetsinkobj(ByteWriter stream);
  void fsetsinkobj(std::vector<std::string>* strings);
  bool fsinkobjiststream() const { return fsinkobjiststream_; }
  bool fsinkobjiststrings() const { return fsinkobjiststrings_; }

  // Feeds the whole remaining content of a stream.
  void adddata(const ByteReader& stream);
  // Feeds s. A UTF-8 sequence split between two pieces is not joined.
  void adddata(std::string_view s);
  // Feeds each entry followed by LF.
  void adddata(const std::vector<std::string>& list);

  // Emits the pending line, if any.
  void flushdata();

 private:
  struct Char {
    TUnicodeChar code;
    std::string_view bytes;
    std::int32_t width;  // never negative
    TUnicodeLineBreakType cls;
  };

  // Properties of a character packed in a byte: its class, its width and
  // whether feeding treats it apart from an ordinary character.
  using Props = std::uint8_t;

  Props props(TUnicodeChar c) const;
  void consume(std::string_view buffer, std::size_t& pos, bool at_end);
  void consumeplain(std::string_view buffer, std::size_t& pos, std::size_t limit);
  void consumeone(std::string_view buffer, std::size_t& pos);
  void feed(const Char& c);
  void putchar(const Char& c);
  bool seekbreak(TUnicodeLineBreakType following);
  void breakat(std::size_t n, bool soft, bool pairtable);
  void forcedbreak();
  void emitwhole();
  void faddline();
  void resetpending();
  bool stepback(std::string_view s, std::ptrdiff_t& position) const;
  bool stepbackclass(std::string_view s, std::ptrdiff_t& position,
                     TUnicodeLineBreakType& cls) const;
  TUnicodeChar lastchar(std::string_view s, std::ptrdiff_t& position) const;
  TUnicodeChar nextchar(std::string_view s, std::ptrdiff_t& position) const;
  TUnicodeChar decodeat(std::string_view s, std::ptrdiff_t position) const;
  std::int32_t measure(std::string_view s) const;

  P8BitTable fcodepage_ = nullptr;
  const Props* bmp_;                        // every BMP code point
  const std::uint32_t* bmpblock_;           // offset in bmp_ per 256 code points
  bool ascii_;   // printable ASCII is ordinary and one cell wide
  bool letters_; // and so are U+00C0 to U+02FF and U+0380 to U+047F
  std::array<Props, 256> codepageprops_{};  // of the bytes of fcodepage_
  bool codepageascii_ = false;              // it keeps printable ASCII
  std::int32_t fmaxwidth_ = no_wrap;
  std::int32_t ftabwidth_ = 8;
  std::string line_;
  std::int32_t linewidth_ = 0;
  bool crseen_ = false;
  bool ffseen_ = false;
  std::size_t shypos_ = 0;
  std::string shybefore_;
  std::string shyafter_;
  bool start_ = true;
  bool fsinkobjiststream_ = false;
  bool fsinkobjiststrings_ = false;
  ByteWriter sinkstream_;
  std::vector<std::string>* sinkstrings_ = nullptr;
  std::string rest_;  // scratch of breakat
};

}  // namespace dunrik
