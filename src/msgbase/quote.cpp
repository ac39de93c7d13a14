/*
 * Turns a text into its quoted form, one line at a time. setqc has to run first, since it leaves
 * the prefix in qchar and the empty-line switch in qchar_quoteempty for the run that follows.
 * quotettof then pulls lines from a TLineReader and hands them to a Quoter, which prefixes plain
 * lines, deepens quoted ones and wraps what is too wide. Words cut off by wrapping wait in the
 * Quoter and move to the start of the next line if its prefix matches, so the result for a line
 * depends on the lines before it and finish has to come last.
 */
#include "msgbase/quote.h"

#include <algorithm>
#include <cctype>

#include "base/settings.h"
#include "base/strings.h"
#include "dwlib/stream.h"
#include "dwlib/unicode/dwunicode.h"
#include "platform/path.h"
#include "msgformat/nettype.h"

namespace dunrik {

std::string qchar;
bool qchar_quoteempty = false;

namespace {

constexpr size_t kMaxPrevPrefix = 20;   // characters of the previous prefix kept
constexpr size_t kMaxLeadBlanks = 5;    // leading blanks of qchar kept
constexpr size_t kMaxInitialsName = 80; // characters of the name for initials

// Letters and digits of the initials and the prefix tidying: digits, A-Z,
// a-z and the code page 437 letters ü ä Ä ö Ö Ü ß.
bool iswordchar(char c)
{
  const auto u = static_cast<unsigned char>(c);
  if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
  return u == 0x81 || u == 0x84 || u == 0x8E || u == 0x94 || u == 0x99 || u == 0x9A || u == 0xE1;
}

void erasefirst(std::string& s, char c)
{
  const size_t p = s.find(c);
  if (p != std::string::npos) s.erase(p, 1);
}

std::string trimblanksright(std::string s)
{
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Lengths and cuts, in bytes or (utf8) in characters.
struct Measure {
  bool utf8;
  size_t len(std::string_view s) const
  {
    if (!utf8) return s.size();
    size_t n = 0;
    for (char c : s)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
  }
  // Byte offset of the character at 1-based position pos (s.size() past
  // the end).
  size_t byteof(std::string_view s, size_t pos) const
  {
    // Positions count from 1: in the UTF-8 text "äb" position 2 is byte offset 2, as "ä" takes two
    // bytes; in a one-byte text it is offset 1.
    if (!utf8) return std::min(pos - 1, s.size());
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++n == pos) return i;
    return s.size();
  }
  // 1-based character position of the byte at offset b.
  size_t charpos(std::string_view s, size_t b) const { return len(s.substr(0, b)) + 1; }
  // Whether the last character is a box-drawing one, which ends lines of
  // tables and frames that must not be wrapped.
  bool boxdrawingend(std::string_view s) const
  {
    if (s.empty()) return false;
    if (!utf8) {
      const auto u = static_cast<unsigned char>(s.back());
      return u >= 0xB0 && u <= 0xDF;
    }
    std::ptrdiff_t p = static_cast<std::ptrdiff_t>(s.size());
    utf8prevchar(s, p);
    const TUnicodeChar c = utf8getchar(s, p);
    return c >= 0x2500 && c <= 0x259F;
  }
};

class Quoter {
 public:
  Quoter(TStream& out, bool utf8) : out_(out), m_{utf8}
  {
    qb_ = quotebreak;
    size_t lead = 0;
    while (lead < qchar.size() && qchar[lead] == ' ') ++lead;
    leadblanks_ = qchar.substr(0, std::min(lead, kMaxLeadBlanks));
  }

  void line(std::string s)
  {
    s = trimblanksright(std::move(s));
    // Changing the second character turns "--- " into "-+- " and " * Origin: " into " + Origin: ",
    // so quoted tear and origin lines no longer pass for those of the reply. The bare "---" needs
    // its own test because trailing blanks are already gone.
    if (s.rfind(" * Origin: ", 0) == 0 || s.rfind("--- ", 0) == 0 || s == "---") s[1] = '+';
    if (s == "\x03") {
      flushcarry();
      write("");
      return;
    }
    if (s.empty()) {
      // An empty line ends the paragraph, so waiting words go out first. After a quoted line it is
      // written bare at once; otherwise its form depends on the line that follows.
      flushcarry();
      if (lastquoted_)
        write("");
      else
        ++deferred_;
      return;
    }
    int offset = 0;
    int p = getqcpos(s, offset);
    // Before a plain line the held-back empty lines all come out, with the prefix if
    // qchar_quoteempty is set; before a quoted line they shrink to one bare line.
    if (deferred_ > 0) {
      if (p == 0) {
        for (int i = 0; i < deferred_; ++i) write(qchar_quoteempty ? trimblanksright(qchar) : std::string());
      } else {
        write("");
      }
      deferred_ = 0;
    }
    lastquoted_ = p != 0;
    if (p == 0) {
      s = qchar + s;
      p = static_cast<int>(qchar.size());
      offset = 0;
    } else {
      requote(s, p);
    }
    // tidy may shorten the prefix, so the blanks counted in offset are added to p afterwards; p
    // then marks the start of the text.
    tidy(s, p);
    p = std::min<int>(p + offset, static_cast<int>(s.size()));
    const std::string prefix = s.substr(0, static_cast<size_t>(p));

    if (!carry_.empty()) {
      // The same prefix means the same paragraph: the waiting words go between prefix and text.
      // Otherwise they become a line of their own.
      if (!prevprefix_.empty() && s.compare(0, prevprefix_.size(), prevprefix_) == 0)
        s.insert(static_cast<size_t>(p), carry_);
      else
        flushcarry();
      carry_.clear();
    }
    // Set only after the waiting words are dealt with, as the comparison and flushcarry both need
    // the prefix of the line before.
    prevprefix_ = prefix.substr(0, m_.byteof(prefix, kMaxPrevPrefix + 1));

    if (m_.len(s) >= qb_ && !m_.boxdrawingend(s)) wrap(s);
    write(trimblanksright(s));
  }

  void finish()
  {
    // The output ends with an empty line even for empty input; empty lines still held back are
    // dropped.
    flushcarry();
    write("");
  }

 private:
  // One more quote level in front of an already quoted line; p moves with
  // every change in front of it.
  void requote(std::string& s, int& p)
  {
    size_t lead = 0;
    while (lead < s.size() && (s[lead] == ' ' || s[lead] == '\t')) ++lead;
    s.erase(0, lead);
    p -= static_cast<int>(lead);
    // With the prefix " > ", ">text" becomes ">>text", then ">> text" and last " >> text", while p
    // goes from 1 to 4.
    const size_t first = s.find('>');
    s.insert(first, 1, '>');
    ++p;
    if (!qchar.empty() && qchar.back() == ' ') {
      size_t end = first;
      while (end < s.size() && s[end] == '>') ++end;
      if (end < s.size() && s[end] != ' ') {
        s.insert(end, 1, ' ');
        if (static_cast<int>(end) <= p) ++p;
      }
    }
    s.insert(0, leadblanks_);
    p += static_cast<int>(leadblanks_.size());
  }

  // Blanks inside the prefix (before its last character) that stand before
  // a blank or before the quote character go, so "> > " becomes ">> ".
  static void tidy(std::string& s, int& p)
  {
    size_t q = 0;
    while (q < static_cast<size_t>(p) && q < s.size() && (s[q] == ' ' || iswordchar(s[q]))) ++q;
    if (q >= static_cast<size_t>(p) || q >= s.size()) return;
    const char qc = s[q];
    size_t i = q;
    // "> > x" arrives here as ">> > x" with p at 4 and leaves as ">>> x" with p at 3. After an
    // erase i stays put, so a run of blanks shrinks in one pass.
    while (i + 1 < static_cast<size_t>(p) && i + 1 < s.size()) {
      if (s[i] == ' ' && (s[i + 1] == ' ' || s[i + 1] == qc)) {
        s.erase(i, 1);
        --p;
      } else {
        ++i;
      }
    }
  }

  void wrap(std::string& s)
  {
    while (m_.len(s) >= qb_) {
      const size_t before = m_.len(s);
      // With qb_ at 79 and one-byte characters limit is offset 78, so a cut there leaves 78
      // characters, one below the width.
      const size_t limit = m_.byteof(s, qb_);  // byte of character qb_
      size_t cut = std::string::npos;
      for (size_t i = std::min(limit, s.size() - 1) + 1; i-- > 0;)
        if (s[i] == ' ' || s[i] == '\t') {
          cut = i;
          break;
        }
      std::string rest;
      // A blank in the first half is not used: with qb_ at 79 it must stand beyond character 39,
      // or the line is cut hard at limit. Otherwise a long word could leave little more than the
      // prefix on the line.
      if (cut != std::string::npos && m_.charpos(s, cut) > qb_ / 2) {
        rest = s.substr(cut + 1);
        s.erase(cut);
      } else {
        rest = s.substr(limit);
        s.erase(limit);
      }
      carry_ = rest + " ";
      s = trimblanksright(std::move(s));
      // A remainder that fits stays in carry_ for the next line; a longer one becomes a line here
      // and goes round the loop again.
      if (m_.len(carry_) + m_.len(prevprefix_) < qb_) break;
      std::string next = trimblanksright(prevprefix_ + carry_);
      if (m_.len(next) >= before) break;  // a prefix too wide for the width: no progress
      write(s);
      s = std::move(next);
      carry_.clear();
    }
  }

  void flushcarry()
  {
    if (carry_.empty()) return;
    write(trimblanksright(prevprefix_ + carry_));
    carry_.clear();
  }

  void write(const std::string& s) { writeln_s(out_, s); }

  TStream& out_;
  Measure m_;
  size_t qb_ = 79;
  std::string leadblanks_;
  std::string prevprefix_;
  // Words cut from the line before, ending in a blank that parts them from the text they are put
  // in front of.
  std::string carry_;
  int deferred_ = 0;
  bool lastquoted_ = false;
};

}  // namespace

void setqc(uint8_t netztyp, const THeader& hd)
{
  std::string s = quotechar;
  const size_t amp = s.find('&');
  const bool hadamp = amp != std::string::npos;
  // From here on "&" counts as "$", so the erasing below covers it too.
  if (hadamp) s[amp] = '$';
  const bool rfc = ntrfc(netztyp);
  if (rfc || (hadamp && hd.absender.find('#') != std::string::npos)) {
    erasefirst(s, '@');
    erasefirst(s, '$');
  }
  const size_t pct = s.find('%');
  qchar_quoteempty = pct != std::string::npos;
  if (qchar_quoteempty) s.erase(pct, 1);

  size_t marker = s.find('@');
  if (marker == std::string::npos) marker = s.find('$');
  if (marker != std::string::npos) {
    const char mc = s[marker];
    if (fnupper(hd.absender.substr(0, 8)) == "ZU_LANG_") {
      s.erase(marker, 1);
    } else {
      const std::string rn = trim(hd.realname);
      const std::string name = (rn.find(' ', 1) != std::string::npos ? rn : hd.absender).substr(0, kMaxInitialsName);
      std::string ini;
      if (!name.empty()) {
        ini = name.substr(0, 1);
        // "first.last@host" gives "fl": a letter or digit counts when the character before it is
        // neither. A single initial is dropped for "$" but kept for "@".
        for (size_t i = 1; i < name.size(); ++i) {
          if (name[i] == '@' || name[i] == '%' || name[i] == '#') break;
          if (iswordchar(name[i]) && !iswordchar(name[i - 1])) ini += name[i];
        }
        if (ini.size() == 1 && mc == '$') ini.clear();
      }
      s.replace(marker, 1, ini);
    }
  }
  qchar = s;
}

int getqcpos(std::string_view s, int& offset)
{
  offset = 0;
  const size_t first = s.find('>');
  // The first ">" may stand at index 4 at the latest, and a further one within five bytes of the
  // last: "> AB> x" gives 5 with offset 1.
  if (first == std::string_view::npos || first >= 5) return 0;
  size_t p = first;
  for (;;) {
    size_t next = std::string_view::npos;
    for (size_t i = p + 1; i <= p + 5 && i < s.size(); ++i)
      if (s[i] == '>') {
        next = i;
        break;
      }
    if (next == std::string_view::npos) break;
    p = next;
  }
  while (p + 1 < s.size() && s[p + 1] == '>') ++p;
  size_t b = p + 1;
  while (b < s.size() && s[b] == ' ') ++b;
  offset = static_cast<int>(b - p - 1);
  return static_cast<int>(p + 1);
}

bool TLineReader::fill()
{
  if (eof_) return false;
  // Dropping the consumed bytes shifts all indices, so readln has to search afresh after a fill.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  char chunk[65536];
  const int32_t got = s_.read(chunk, sizeof chunk);
  if (got <= 0) {
    eof_ = true;
    return false;
  }
  buf_.append(chunk, static_cast<size_t>(got));
  return true;
}

bool TLineReader::readln(std::string& line)
{
  for (;;) {
    const size_t e = buf_.find_first_of("\r\n", pos_);
    if (e != std::string::npos) {
      // A CR at the end of the buffer may be the first half of a CR LF.
      if (buf_[e] == '\r' && e + 1 == buf_.size() && !eof_) {
        // If the stream ends here, eof_ is set and the next pass takes the CR as the line's end.
        fill();
        continue;
      }
      line = buf_.substr(pos_, e - pos_);
      pos_ = e + 1;
      if (buf_[e] == '\r' && pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
      return true;
    }
    if (!fill()) {
      if (pos_ >= buf_.size()) return false;
      line = buf_.substr(pos_);
      pos_ = buf_.size();
      return true;
    }
  }
}

void quotettof(TLineReader& in, TStream& out, bool utf8)
{
  Quoter q(out, utf8);
  std::string line;
  while (in.readln(line)) q.line(line);
  q.finish();
}

}  // namespace dunrik
