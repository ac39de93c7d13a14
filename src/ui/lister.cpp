#include "ui/lister.h"

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <memory>

#include "base/settings.h"
#include "base/debug.h"
#include "base/strings.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/stream.h"
#include "dwlib/unicode/dwunicode_lbr.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

listcol listcolors;
TLister* lastlister = nullptr;
std::uint8_t listhalten = 0;
std::uint8_t listunvers = 0;
std::int32_t listflags = 0;
std::string listhelpstr = "Hilfe";
bool mcursor = false;
TMIMECharsets oldtcs = csCP437;
TMIMECharsets oldlcs = csCP437;

const std::string TLister::endmarker(1, '\0');

namespace {

constexpr std::size_t kHeaderMax = 40;

// Splits a text into the viewer's lines exactly as the Unicode line breaker
// does, but hands it only the lines that need it. Most lines of mail are
// short plain text, which the breaker would pass through unchanged; those
// are stored directly. A line goes to the breaker when it holds anything
// the breaker acts on: a control character, a tab, a soft hyphen, a line
// separator, bytes that are no well-formed UTF-8, a wide character or more
// characters than the width when breaking; and the first line (which may
// carry a byte-order mark) and the line after a lone CR of a line the
// breaker saw (its state may reach into the next line).
class TextLoader {
 public:
  // Without start, the text begins at a line start inside a file: its
  // first bytes are no byte-order mark.
  TextLoader(ListerLines& out, bool utf8, std::int32_t maxwidth, bool start = true)
      : out_(out), wrap_(maxwidth != TUnicodeLineBreaker::no_wrap), maxwidth_(maxwidth), first_(start)
  {
    if (utf8)
      breaker_.setutf8();
    else
      breaker_.setcodepage(&gett8bittable(csCP437));
    breaker_.setmaxwidth(maxwidth);
    breaker_.settabwidth(8);
    breaker_.fsetsinkobj(&sink_);
    if (!start) breaker_.setcontinued();
    setkinds(utf8);
  }

  // UTF-8 is read (also after a byte-order mark).
  bool utf8() const { return utf8_; }
  // The first line is in: how the text is read is settled.
  bool started() const { return !first_; }

  void run(TStream& stream)
  {
    while (step(stream, false)) {
    }
  }

  // The lines of a whole text held in memory.
  void run(std::string_view text)
  {
    if (done_) return;
    buf_.erase(0, start_);
    start_ = 0;
    buf_.append(text);
    store(true);
  }

  // Reads once from the stream and stores the lines that are complete.
  // With more, the stream may still grow: a short read is not its end,
  // and a last line without a line end waits. False once the end was
  // read and everything stored.
  bool step(TStream& stream, bool more)
  {
    if (done_) return false;
    // Refill, at least doubling what is kept, so that a very long line
    // is not scanned over and over.
    buf_.erase(0, start_);
    start_ = 0;
    // The read goes to a block of its own that is not cleared first: a
    // growing file is read in many small steps.
    const std::size_t want = std::max<std::size_t>(kReadSize, buf_.size());
    if (readsize_ < want) {
      read_ = std::make_unique_for_overwrite<char[]>(want);
      readsize_ = want;
    }
    const std::int32_t got = stream.read(read_.get(), static_cast<std::int32_t>(want));
    if (got > 0) buf_.append(read_.get(), static_cast<std::size_t>(got));
    return store(got <= 0 && !more);
  }

 private:
  // Stores the complete lines in buf_ and, at eof, the rest; false once
  // everything is stored.
  bool store(bool eof)
  {
    if (first_ && !utf8_ && buf_.size() >= 3 && buf_.compare(0, 3, "\xEF\xBB\xBF") == 0)
      setkinds(true);  // the breaker reads UTF-8 after a byte-order mark

    std::size_t pos = 0;
    while (true) {
      bool simple = true;
      const std::size_t t = scan(buf_, pos, simple);
      if (t == std::string::npos) break;
      std::size_t end = t + 1;
      if (buf_[t] == '\r') {
        if (end == buf_.size() && !eof) break;  // an LF may follow
        if (end < buf_.size() && buf_[end] == '\n') ++end;
      }
      const bool lonecr = buf_[t] == '\r' && end == t + 1;
      if (first_ || dirty_ || !simple) {
        slow(std::string_view(buf_).substr(pos, end - pos));
        dirty_ = lonecr;
        first_ = false;
      } else {
        out_.add(std::string_view(buf_).substr(pos, t - pos));
      }
      pos = end;
    }
    start_ = pos;
    if (!eof) return true;
    // The last line without a line end.
    if (start_ < buf_.size()) {
      bool simple = true;
      scan(buf_, start_, simple);
      const std::string_view rest = std::string_view(buf_).substr(start_);
      if (first_ || dirty_ || !simple)
        slow(rest);
      else
        out_.add(rest);
    }
    breaker_.flushdata();
    drain();
    buf_.clear();
    buf_.shrink_to_fit();
    read_.reset();
    readsize_ = 0;
    done_ = true;
    return false;
  }

  static constexpr std::size_t kReadSize = std::size_t{1} << 20;
  std::unique_ptr<char[]> read_;
  std::size_t readsize_ = 0;
  enum Kind : std::uint8_t { plain, lineend, special, utf8seq };

  void setkinds(bool utf8)
  {
    utf8_ = utf8;
    const T8BitTable& cp437 = gett8bittable(csCP437);
    for (int b = 0; b < 256; ++b) {
      Kind k;
      if (b == '\r' || b == '\n')
        k = lineend;
      else if (b < 0x20)
        k = special;
      else if (utf8)
        k = b < 0x80 ? plain : utf8seq;
      else
        k = specialchar(cp437[b]) ? special : plain;
      kind_[b] = k;
    }
  }

  // A character the breaker changes, drops, breaks at, or that may make a
  // line wider than its number of characters.
  bool specialchar(TUnicodeChar c) const
  {
    if (c < 0x80 && c >= 0x20) return false;
    if (c == 0x09 || c == 0xAD || c == 0x1806) return true;
    const auto cls = unicodecharacterlinebreaktype(c);
    if (cls == unicode_break_bk || cls == unicode_break_cr || cls == unicode_break_lf) return true;
    return wrap_ && unicodecharacterwidth(c) > 1;
  }

  // The first line end at or after pos (npos when none); simple is cleared
  // when the line before it needs the breaker.
  std::size_t scan(const std::string& buf, std::size_t pos, bool& simple) const
  {
    const auto* s = reinterpret_cast<const unsigned char*>(buf.data());
    const std::size_t n = buf.size();
    std::int64_t chars = 0;
    std::size_t i = pos;
    for (; i < n; ++i) {
      const Kind k = kind_[s[i]];
      if (k == plain) {
        ++chars;
        continue;
      }
      if (k == lineend) break;
      if (k == special) {
        simple = false;
        continue;
      }
      // A UTF-8 sequence: taken only when well-formed and in shortest form.
      TUnicodeChar c = 0;
      std::size_t len = 0;
      const unsigned char b0 = s[i];
      if (b0 >= 0xC2 && b0 < 0xE0) {
        len = 2;
        c = b0 & 0x1F;
      } else if (b0 >= 0xE0 && b0 < 0xF0) {
        len = 3;
        c = b0 & 0x0F;
      } else if (b0 >= 0xF0 && b0 < 0xF5) {
        len = 4;
        c = b0 & 0x07;
      }
      bool ok = len > 0 && i + len <= n;
      for (std::size_t j = 1; ok && j < len; ++j) {
        if ((s[i + j] & 0xC0) != 0x80)
          ok = false;
        else
          c = (c << 6) | (s[i + j] & 0x3F);
      }
      if (ok && len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
      if (ok && len == 4 && (c < 0x10000 || c > 0x10FFFF)) ok = false;
      if (!ok || specialchar(c)) {
        simple = false;
        continue;  // on with the next byte: a line end is never part of a sequence
      }
      ++chars;
      i += len - 1;
    }
    if (wrap_ && chars > maxwidth_) simple = false;
    return i < n ? i : std::string::npos;
  }

  void slow(std::string_view bytes)
  {
    breaker_.adddata(bytes);
    drain();
  }

  void drain()
  {
    for (const std::string& line : sink_) out_.add(line);
    sink_.clear();
  }

  ListerLines& out_;
  bool wrap_;
  std::int32_t maxwidth_;
  bool utf8_ = false;
  bool dirty_ = false;
  // What a step leaves for the next: the bytes not yet stored from start_ on.
  std::string buf_;
  std::size_t start_ = 0;
  bool first_;
  bool done_ = false;
  std::array<Kind, 256> kind_{};
  TUnicodeLineBreaker breaker_;
  std::vector<std::string> sink_;
};

bool hasoption(const std::string& options, const char* word) { return options.find(word) != std::string::npos; }

}  // namespace

// A file still being written: the loader keeps its place between the
// pieces.
struct TLister::Growing {
  Growing(const std::string& filename, ListerLines& lines, bool utf8, std::int32_t width, std::function<bool()> g)
      : file(filename, fmOpenRead), loader(lines, utf8, width), grow(std::move(g))
  {
  }
  TFileStream file;
  TextLoader loader;
  std::function<bool()> grow;
  bool written = false;  // the file is whole
};

// The end of a growing text: its lines from the first one the source gave,
// the position before them, and how they are split.
struct TLister::Tail {
  TListerTailSource source;
  bool utf8 = false;
  std::int32_t width = 0;
  std::int64_t end = INT64_MAX;
  std::deque<std::string> lines;
  std::int32_t signature = nosignature;  // first "-- " line among them
};

TLister::TLister() { create(); }

void TLister::create()
{
  col = listcolors;
  stat = liststat{};
  stat.statline = true;
  stat.helpinfo = true;
  lastlister = this;
  debuglog("lister", "TLister.Create", 5);
}

TLister::TLister(std::uint8_t _l, std::uint8_t _r, std::uint8_t _o, std::uint8_t _u, std::int8_t statpos,
                 std::string options)
{
  debuglog("lister", "TLister.CreateWithOptions", 5);
  create();
  setsize(_l, _r, _o, _u);
  upstring(options);
  fselbar = hasoption(options, "/SB/");
  futf8mode = hasoption(options, "/UTF8/");
  stat.markable = hasoption(options, "/M/");
  stat.endoncr = hasoption(options, "/CR/");
  stat.helpinfo = hasoption(options, "/F1/");
  stat.statline = statpos > 0 && !hasoption(options, "/NS/");
  stat.noshift = hasoption(options, "/NLR/");
  stat.markswitch = hasoption(options, "/MS/");
  stat.maysearch = hasoption(options, "/S/");
  stat.noctrla = hasoption(options, "/NA");
  stat.allpgdn = hasoption(options, "/APGD/");
  stat.directmaus = hasoption(options, "/DM/");
  stat.vscroll = hasoption(options, "/VSC/");
  if (stat.vscroll) stat.scrollx = screenwidth;
  stat.rot13enable = hasoption(options, "/ROT/");
  stat.signatur = hasoption(options, "/SIG/");
  stat.autoscroll = true;
  fstartpos = 0;
}

TLister::~TLister()
{
  growing_.reset();
  debuglog("lister", "TLister.Destroy", 5);
  lastlister = nullptr;
}

void TLister::setsize(std::uint8_t _l, std::uint8_t _r, std::uint8_t _o, std::uint8_t _u)
{
  l = _l;
  o = _o;
  w = _r - _l + 1;
  height = _u - _o + 1;
}

void TLister::followscreen(std::function<void()> close, std::function<void()> open)
{
  close_ = std::move(close);
  open_ = std::move(open);
}

void TLister::relayout(RelayoutWatch& watch) const { watch.reopen(close_, open_); }

void TLister::setheadertext(const std::string& s) { fheadertext = s.substr(0, kHeaderMax); }

void TLister::setarrows(std::uint8_t x, std::uint8_t y1, std::uint8_t y2, std::uint8_t acol, std::uint8_t bcol,
                        char backchr)
{
  arrows = listarr{true, x, y1, y2, acol, bcol, backchr};
}

void TLister::setutf8()
{
  if (!futf8mode) return;
  if (!fisutf8) setlogicaloutputcharset(csUTF8);
  fisutf8 = true;
}

void TLister::setcp437()
{
  if (!futf8mode) return;
  if (fisutf8) setlogicaloutputcharset(csCP437);
  fisutf8 = false;
}

void TLister::addline(const std::string& line)
{
  if (line == "\r") return;
  if (line.find('\t') == std::string::npos) {
    flines.add(line);
    return;
  }
  std::string s;
  s.reserve(line.size() + 16);
  for (char c : line) {
    if (c == '\t')
      s.append(8 - s.size() % 8, ' ');
    else
      s += c;
  }
  flines.add(s);
}

void TLister::readfromfile(const std::string& filename, std::int32_t ofs, bool line_break)
{
  debuglog("lister", "TLister.ReadFromFile, Filename: <" + filename + ">", 5);
  fheadertext = fitpath(shownpath(filename), static_cast<int>(kHeaderMax));
  TFileStream file(filename, fmOpenRead);
  file.seek(ofs, soFromBeginning);
  TextLoader loader(flines, futf8mode, line_break ? w : TUnicodeLineBreaker::no_wrap);
  loader.run(file);
  signaturposition = nosignature;
  sigscan_ = 0;
  findsignature();
}

void TLister::readgrowingfile(const std::string& filename, std::int32_t ofs, bool line_break,
                              std::function<bool()> grow, TListerTailSource tail)
{
  debuglog("lister", "TLister.ReadGrowingFile, Filename: <" + filename + ">", 5);
  fheadertext = fitpath(shownpath(filename), static_cast<int>(kHeaderMax));
  growing_ = std::make_unique<Growing>(filename, flines, futf8mode, line_break ? w : TUnicodeLineBreaker::no_wrap,
                                       std::move(grow));
  growing_->file.seek(ofs, soFromBeginning);
  tail_.reset();
  if (tail) {
    tail_ = std::make_unique<Tail>();
    tail_->source = std::move(tail);
    tail_->width = line_break ? w : TUnicodeLineBreaker::no_wrap;
  }
  signaturposition = nosignature;
  sigscan_ = 0;
  // What the file holds already.
  if (!growing_->loader.step(growing_->file, true)) growing_.reset();
  findsignature();
}

bool TLister::loadstep()
{
  if (!growing_) return false;
  Growing& g = *growing_;
  if (!g.written) g.written = !g.grow();
  if (!g.loader.step(g.file, !g.written)) growing_.reset();
  findsignature();
  return growing_ != nullptr;
}

void TLister::loadall()
{
  while (loadstep()) {
  }
}

void TLister::loadlines(std::int32_t n)
{
  while (flines.count() < n && loadstep()) {
  }
}

bool TLister::tailbegin(std::int32_t n)
{
  // The file's start tells how it is read (a byte-order mark makes code
  // page 437 UTF-8).
  if (!growing_ || !tail_ || !growing_->loader.started()) return false;
  tail_->utf8 = growing_->loader.utf8();
  tail_->lines.clear();
  tail_->end = INT64_MAX;
  tail_->signature = nosignature;
  while (tailcount() < n && tailextend() > 0) {
  }
  return tailcount() > 0;
}

std::int32_t TLister::tailextend()
{
  if (!tail_ || !growing_) return 0;
  ListerLines piece;
  std::string text;
  while (piece.empty()) {
    if (!tail_->source(tail_->end, text)) return 0;
    TextLoader loader(piece, tail_->utf8, tail_->width, false);
    loader.run(text);
  }
  const std::int32_t k = piece.count();
  for (std::int32_t i = k - 1; i >= 0; --i) tail_->lines.emplace_front(piece[i]);
  if (tail_->signature != nosignature) tail_->signature += k;
  for (std::int32_t i = k - 1; i >= 0; --i)
    if (piece[i] == "-- ") tail_->signature = i;
  return k;
}

std::int32_t TLister::tailcount() const { return tail_ ? static_cast<std::int32_t>(tail_->lines.size()) : 0; }

std::string_view TLister::tailline(std::int32_t i) const { return tail_->lines[static_cast<std::size_t>(i)]; }

bool TLister::tailsignature(std::int32_t i) const
{
  return signaturposition != nosignature || (tail_ && i >= tail_->signature);
}

std::int32_t TLister::tailjoin()
{
  if (!tail_ || !complete()) return -1;
  const std::int32_t k = tailcount();
  std::int32_t base = flines.count() - k;
  for (std::int32_t i = 0; base >= 0 && i < k; ++i)
    if (flines[base + i] != tail_->lines[static_cast<std::size_t>(i)]) base = -1;
  taildrop();
  return base;
}

void TLister::taildrop()
{
  if (tail_) tail_->lines.clear();
}

void TLister::findsignature()
{
  if (!stat.signatur || signaturposition != nosignature) return;
  for (; sigscan_ < flines.count(); ++sigscan_) {
    if (flines[sigscan_] == "-- ") {
      signaturposition = sigscan_;
      return;
    }
  }
}

bool TLister::getmarked(std::int32_t i) const { return flines.marked(i); }

void TLister::setmarked(std::int32_t i, bool value)
{
  const bool was = flines.marked(i);
  if (value) {
    if (FOnTestMark && !FOnTestMark(linetext(i), false)) return;
    flines.setmark(i, true);
    if (!was) ++fselcount;
  } else {
    flines.setmark(i, false);
    if (was) --fselcount;
  }
}

std::string TLister::getselection() const
{
  if (fselline < 0 || fselline >= flines.count()) return {};
  return linetext(fselline);
}

void TLister::unmarkline()
{
  // Only a line that is marked counts down, so that fselcount stays the
  // number of marked lines whatever the walk returned last.
  if (flinepos < 0 || flinepos >= flines.count() || !flines.marked(flinepos)) return;
  flines.setmark(flinepos, false);
  --fselcount;
}

std::string TLister::firstmarked()
{
  markpos = 0;
  if (fselcount == 0) {
    flinepos = 0;
    return getselection();
  }
  while (markpos < flines.count() && !flines.marked(markpos)) ++markpos;
  flinepos = markpos;
  return markpos < flines.count() ? linetext(markpos) : endmarker;
}

std::string TLister::nextmarked()
{
  ++markpos;
  while (markpos < flines.count() && !flines.marked(markpos)) ++markpos;
  flinepos = markpos;
  return markpos < flines.count() ? linetext(markpos) : endmarker;
}

std::string TLister::firstline()
{
  loadall();  // a walk over every line sees the whole text
  if (flines.empty()) {
    flinepos = -1;
    return endmarker;
  }
  flinepos = 1;
  return linetext(0);
}

std::string TLister::nextline()
{
  if (flinepos < 0 || flinepos >= flines.count()) return endmarker;
  return linetext(flinepos++);
}

std::string TLister::prevline()
{
  if (flinepos < 0 || flinepos >= flines.count()) return endmarker;
  return linetext(flinepos--);
}

void initlisterunit()
{
  if (color)
    listcolors = listcol{0x07, 0x30, 0x02, 0x32, 0x71, 0x03, 0, 0, 0, 0x07};
  else
    listcolors = listcol{0x07, 0x70, 0x0F, 0x70, 0x01, 0x0F, 0, 0, 0, 0x0F};
  lastlister = nullptr;
  listhalten = 0;
  listunvers = 0;
  listflags = 0;
  listhelpstr = "Hilfe";
  mcursor = false;
  oldtcs = csCP437;
  oldlcs = csCP437;
}

namespace {

const ResetRegistration registeredreset{"ui/lister", initlisterunit};

}  // namespace

}  // namespace dunrik
