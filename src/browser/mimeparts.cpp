/*
 * Turns a stored multipart body into a flat list of parts with byte offsets, lets the user pick
 * one, and copies its byte range through decoding and charset filters into a file. PartWalk makes
 * the list from a temporary copy of the body, and selectmultipart deletes that copy at once
 * because the entries carry offsets, not text. Saving goes from m_extrakt through
 * extractmultipart, which extracts the body a second time, to writepart. So mbase must still stand
 * on the same message when a chosen part is written, or its offsets would point into another body.
 */
#include "browser/mimeparts.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/boxes.h"
#include "app/files.h"
#include "app/filehelpers.h"
#include "app/fkeyprog.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/writebeside.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"
#include "dwlib/stream.h"
#include "browser/reader.h"
#include "convert/torvik/rfc2231.h"
#include "database/dbtable.h"
#include "msgbase/extract.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "browser/msgbaselists.h"
#include "msgbase/store.h"
#include "msgformat/header.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/rfcdate.h"
#include "platform/path.h"
#include "ui/lister.h"

namespace dunrik {

namespace {

// Limits the boundary stack; a refused push leaves the outer boundary on top, so the walk goes on
// with that one.
constexpr int kMaxLevel = 25;        // nested boundaries
constexpr int kBoundarySearch = 100;  // lines looked at for a missing boundary
constexpr int kLongPart = 500;        // lines: a part this long shows a note while written

// The texts a mail program puts in front of the first boundary for readers
// without MIME: such a preamble is not listed.
bool mimevorspann(const std::string& firstline)
{
  static const char* const notices[] = {
      "This is a multi-part message in MIME format.",
      "This is a multipart message in MIME format",
      "Dies ist eine mehrteilige Nachricht im MIME-Format.",
      "This is a MIME-encapsulated message",
      "This is a MIME encoded message.",
      "This message is in MIME format. Since your mail reader does not understand",
      "  This message is in MIME format.  The first part should be readable text,",
  };
  // The whole line has to match, leading blanks included; next() has removed only the line end.
  return std::any_of(std::begin(notices), std::end(notices), [&](const char* n) { return firstline == n; });
}

// The lines of the stored body with their positions (each line end counts
// two bytes, whatever it was).
class LineReader {
 public:
  explicit LineReader(const std::string& fn) : in_(dospath(fn), std::ios::binary) { buf_.resize(2048); in_.rdbuf()->pubsetbuf(buf_.data(), static_cast<std::streamsize>(buf_.size())); }
  // Peeking makes this true right after the last line, without a failed read first. A file that
  // could not be opened counts as empty.
  bool eof() { return in_.peek() == std::char_traits<char>::eof(); }
  // The next line without its end; pos() is then the position behind it.
  std::string next()
  {
    std::string line;
    std::getline(in_, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "abc" moves the position by 5 and an empty line by 2. The offsets therefore fit the file
    // only where its lines end in CR LF.
    pos_ += static_cast<int64_t>(line.size()) + 2;
    return line;
  }
  int64_t pos() const { return pos_; }
  void rewind()
  {
    // Reading to the end leaves state flags that can block the seek, so they go first. pos_ has to
    // follow the file back to 0, or every later offset would be shifted.
    in_.clear();
    in_.seekg(0);
    pos_ = 0;
  }

 private:
  // Declared before in_, so the buffer handed to the stream is destroyed after it.
  std::vector<char> buf_;
  std::ifstream in_;
  int64_t pos_ = 0;
};

std::string lowertrim(std::string_view s) { return fnlower(trim(s)); }

// One parameter of a header value: its name and value; s keeps the rest.
// A backslash takes the next character as it is; inside a quoted value a
// semicolon belongs to the value.
void getparam(std::string& s, std::string& name, std::string& value)
{
  const std::size_t eq = s.find('=');
  name = lowertrim(s.substr(0, eq));
  value.clear();
  // Without an equals sign the whole rest is the name. Clearing s ends the caller's loop.
  if (eq == std::string::npos) {
    s.clear();
    return;
  }
  std::string rest = trimleft(s.substr(eq + 1));
  // For name="a;b.txt"; charset=utf-8 the opening quote goes here, the first semicolon is kept as
  // quoted text, the closing quote ends the quoting, and the next semicolon stops the loop. The
  // value is a;b.txt and s becomes charset=utf-8.
  bool quoted = !rest.empty() && rest[0] == '"';
  if (quoted) rest.erase(0, 1);
  std::size_t i = 0;
  for (; i < rest.size() && (quoted || rest[i] != ';'); ++i) {
    // A backslash as the very last character has nothing to escape and is kept as itself.
    if (rest[i] == '\\' && i + 1 < rest.size()) {
      value += rest[++i];
      continue;
    }
    if (quoted && rest[i] == '"') quoted = false;
    value += rest[i];
  }
  value = trim(value);
  // The loop copies the closing quote into the value; it is dropped here, after blanks behind it
  // are trimmed.
  if (!value.empty() && value.back() == '"') value.pop_back();
  s = i < rest.size() ? trim(rest.substr(i + 1)) : std::string();
}

// The walk over the body.
class PartWalk {
 public:
  PartWalk(const std::string& fn, std::string boundary) : r_(fn), boundary_(std::move(boundary)) {}

  // Good for one call per object, since the list is moved out and the walk's state is not reset.
  // The loop also tests hasbuf_, because a put-back line may be the last of the file and would
  // otherwise be lost.
  std::vector<TMimePart> run(int32_t& anzahl0)
  {
    anzahl0 = 0;
    if (boundary_.empty() && !findboundary()) return {};
    // The stack holds complete delimiter lines, leading dashes included, so segment() can compare
    // lines directly.
    push("--" + boundary_);
    vorspann_ = true;
    resetvar();
    while (!r_.eof() || hasbuf_) segment();
    pop();
    // Taken before the whole-message entry is added. Two real parts give anzahl0 = 2 but a list of
    // three, which selectmultipart relies on.
    anzahl0 = static_cast<int32_t>(list_.size());
    if (list_.size() >= 2) {
      TMimePart whole;
      whole.typ = getres2(2440, 10);
      whole.level = 1;
      whole.code = TMimeEncoding::MimeEncodingBinary;
      whole.offset = 0;
      whole.lines = n_;
      whole.length = static_cast<int32_t>(std::min<int64_t>(r_.pos(), INT32_MAX));
      whole.part = static_cast<int32_t>(list_.size());
      list_.push_back(whole);
    }
    // list_ is a member, so without the explicit move the return would copy it.
    return std::move(list_);
  }

 private:
  // The boundary line is the line in front of the first Content-Type line.
  bool findboundary()
  {
    // The line "--abc" followed by "Content-Type: text/plain" yields the boundary "abc"; run()
    // puts the dashes back.
    std::string prev;
    for (int i = 0; i < kBoundarySearch && !r_.eof(); ++i) {
      const std::string line = r_.next();
      if (fnlower(line.substr(0, 13)) == "content-type:") {
        // The first Content-Type line decides: if no dashed line precedes it, the search gives up
        // instead of trying later ones.
        if (prev.rfind("--", 0) != 0) return false;
        boundary_ = prev.substr(2);
        // The walk has to start again at the top, so that text before the boundary is seen and
        // offsets count from 0.
        r_.rewind();
        return true;
      }
      prev = line;
    }
    return false;
  }

  void push(const std::string& b)
  {
    if (stack_.size() >= kMaxLevel) {
      if (!stackwarn_) rfehler(2405);
      stackwarn_ = true;
      return;
    }
    stack_.push_back(b);
  }
  void pop()
  {
    // The stack may already be empty: the closing line of the outermost boundary pops it, and
    // run() pops once more at the end.
    if (!stack_.empty()) stack_.pop_back();
  }
  void resetvar()
  {
    // Clears what belongs to one part. firstline_ is left alone, as it is the first non-empty line
    // of the whole body.
    filename_.clear();
    filedate_.clear();
    charsetname_.clear();
    encoding_.clear();
    ctype_.clear();
    subtype_.clear();
    subboundary_.clear();
  }

  // The next line: the put-back one, else one from the file.
  std::string take(int64_t& start)
  {
    // A put-back line was counted in n_ when it was first read, so it is not counted again.
    if (hasbuf_) {
      hasbuf_ = false;
      start = bufstart_;
      return bufline_;
    }
    start = r_.pos();
    std::string line = r_.next();
    ++n_;
    if (firstline_.empty() && !line.empty()) firstline_ = line;
    return line;
  }

  // Collects lines up to the next boundary and lists them with the fields the previous header()
  // call left behind; only then are the fields cleared and the next header read. Listing after
  // that header would give the part its successor's type and name.
  void segment()
  {
    // After the outermost closing line no boundary is left. The single NUL stands for one that
    // text does not contain, so the remaining lines run to the end of the file.
    const std::string bound = stack_.empty() ? std::string(1, '\0') : stack_.back();
    const std::string pre = getres2(2440, 1), post = getres2(2440, 2);
    bool isbound = false, endbound = false;
    int32_t lines = 0;
    int64_t endpos = 0;
    for (;;) {
      // A last part without its closing boundary ends with the file.
      if (!hasbuf_ && r_.eof()) {
        endpos = r_.pos();
        break;
      }
      int64_t start = 0;
      const std::string line = take(start);
      endbound = line.size() == bound.size() + 2 && line.compare(0, bound.size(), bound) == 0 &&
                 line.compare(bound.size(), 2, "--") == 0;
      isbound = endbound || line == bound;
      if (isbound) {
        // The part stops where the boundary line starts, not behind it.
        endpos = start;
        break;
      }
      // Text without a declared type gets a label as its type. Empty lines do not count, so a gap
      // of blank lines alone adds no entry.
      if (ctype_.empty() && !line.empty()) ctype_ = vorspann_ ? pre : post;
      ++lines;
    }
    vorspann_ = false;
    // A part without a Content-Type header between two boundaries is text.
    if (isbound && ctype_ == post) {
      ctype_ = "text";
      subtype_ = "plain";
    }
    if (ctype_ == pre && mimevorspann(firstline_)) ctype_.clear();
    if (!ctype_.empty()) {
      TMimePart p;
      // last_ is 1 for text right behind a closing line, which has already been popped. Text after
      // the outermost end thus gets level 0 + 1 = 1, and the level never falls below 1, which the
      // list's indentation needs.
      p.level = static_cast<int32_t>(stack_.size()) + last_;
      p.typ = ctype_;
      p.subtyp = subtype_;
      p.code = mimegetencodingfromname(encoding_);
      p.fname = filename_;
      p.ddatum = filedate_;
      p.charset = charsetname_;
      p.offset = static_cast<int32_t>(std::min<int64_t>(startpos_, INT32_MAX));
      // A segment without a body (a header right before the boundary) is
      // an empty part.
      p.length = static_cast<int32_t>(std::clamp<int64_t>(endpos - startpos_ - 2, 0, INT32_MAX));
      p.lines = lines;
      p.part = static_cast<int32_t>(list_.size());
      list_.push_back(p);
    }
    last_ = 0;
    if (endbound) {
      pop();
      last_ = 1;
      // Behind a closing line there is no header to set the start, so it is set here; after an
      // opening one header() does it.
      startpos_ = r_.pos();
    }
    resetvar();
    if (isbound && !endbound) header();
  }

  // The part header after an opening boundary.
  void header()
  {
    // Finding continuation lines means reading one line too far. That line waits in next_, and
    // have marks that it is to be used before reading on.
    startpos_ = r_.pos();
    std::string line;
    bool have = false;
    for (;;) {
      if (!have) {
        // The file ends inside a header: there is no body, and run() stops without listing a part.
        if (r_.eof()) {
          startpos_ = r_.pos();
          return;
        }
        int64_t s = 0;
        line = take(s);
      }
      have = false;
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) {
        if (!line.empty()) {
          // No empty line after the header: this is the first body line.
          hasbuf_ = true;
          bufline_ = line;
          // line is the last one read, whether directly or through next_, so its start follows
          // from the reader's position: "Hello" read up to 50 began at 50 - 5 - 2 = 43.
          bufstart_ = r_.pos() - static_cast<int64_t>(line.size()) - 2;
          startpos_ = bufstart_;
        } else {
          startpos_ = r_.pos();
        }
        break;
      }
      // Continuation lines.
      while (!r_.eof()) {
        int64_t s = 0;
        std::string more = take(s);
        if (!more.empty() && (more[0] == ' ' || more[0] == '\t')) {
          line += " " + trim(more);
          continue;
        }
        have = true;
        next_ = more;
        break;
      }
      headerline(line.substr(0, colon), line.substr(colon + 1));
      if (have) line = next_;
    }
    // A nested multipart is not listed itself: clearing the fields drops its type, and the text up
    // to its first inner boundary counts as a preamble.
    if (!subboundary_.empty()) {
      push("--" + subboundary_);
      resetvar();
      vorspann_ = true;
    }
  }

  void headerline(const std::string& rawname, const std::string& rawvalue)
  {
    const std::string name = lowertrim(rawname);
    const std::string value = trim(rawvalue);
    if (name == "content-transfer-encoding") {
      encoding_ = fnlower(value);
    } else if (name == "content-type") {
      const std::size_t semi = value.find(';');
      const std::string type = value.substr(0, semi);
      const std::size_t slash = type.find('/');
      ctype_ = lowertrim(type.substr(0, slash));
      subtype_ = slash == std::string::npos ? std::string() : lowertrim(type.substr(slash + 1));
      std::string rest = semi == std::string::npos ? std::string() : trim(value.substr(semi + 1));
      // Each getparam call takes one parameter off rest or empties it, so the loop ends.
      while (!rest.empty()) {
        std::string pname, pvalue;
        getparam(rest, pname, pvalue);
        // A boundary parameter on any other type is ignored and opens no level.
        if (pname == "boundary" && ctype_ == "multipart")
          subboundary_ = pvalue;
        else if (pname == "name" || pname == "filename")
          filename_ = pvalue;
        else if (pname == "x-date")
          filedate_ = rfc2zdate(pvalue);
        else if (pname == "charset")
          charsetname_ = pvalue;
      }
      // Extended forms such as name* do not match the plain names compared above, so they are
      // looked for here, if no name is known yet. A plain name in Content-Type replaces one from
      // Content-Disposition, whichever header comes first.
      if (filename_.empty()) filename_ = zcrfc::rfc2231param(TMimeContentType(value), "name");
    } else if (name == "content-disposition" && filename_.empty()) {
      // A name beyond US-ASCII comes in RFC 2231 form, decoded into code
      // page 437 here.
      filename_ = zcrfc::rfc2231param(TMimeDisposition(value), "filename");
      // Fallback when the parameter lookup finds nothing. In attachment; filename="a.txt" the text
      // before the equals sign contains "name", so what follows, up to a semicolon, is taken and
      // its quotes are trimmed.
      const std::size_t eq = filename_.empty() ? value.find('=') : std::string::npos;
      if (eq != std::string::npos && fnlower(value.substr(0, eq)).find("name") != std::string::npos) {
        std::string fn = value.substr(eq + 1);
        fn = fn.substr(0, fn.find(';'));
        trimfirstchar(fn, '"');
        trimlastchar(fn, '"');
        filename_ = fn;
      }
    }
  }

  LineReader r_;
  std::string boundary_;
  // Delimiter lines of the open levels, innermost last.
  std::vector<std::string> stack_;
  std::vector<TMimePart> list_;
  bool stackwarn_ = false, vorspann_ = true, hasbuf_ = false;
  // bufline_ and bufstart_ count only while hasbuf_ is set. next_ is used within header() alone.
  std::string bufline_, next_, firstline_;
  // startpos_ is the first body byte of the part being collected.
  int64_t bufstart_ = 0, startpos_ = 0;
  int32_t n_ = 0, last_ = 0;
  std::string filename_, filedate_, charsetname_, encoding_, ctype_, subtype_, subboundary_;
};

// Reads the bytes from offset to offset + length of an inner stream.
class PartialStream : public TStream {
 public:
  // Holds the inner stream by reference: it must outlive this object, and nobody else may move its
  // position between reads.
  PartialStream(TStream& inner, int64_t offset, int64_t length) : in_(inner), start_(offset), len_(length)
  {
    in_.seek(offset, soFromBeginning);
  }
  int32_t read(void* buffer, int32_t count) override
  {
    // Returning 0 at the end of the range makes the part look like a complete stream, so a decoder
    // cannot run on into the boundary line.
    const int64_t left = len_ - pos_;
    if (left <= 0 || count <= 0) return 0;
    const int32_t n = in_.read(buffer, static_cast<int32_t>(std::min<int64_t>(count, left)));
    pos_ += n;
    return n;
  }
  int32_t write(const void*, int32_t) override { throw EWriteError("Stream does not support writing."); }
  int64_t seek(int64_t offset, int origin) override
  {
    // Only a rewind to the start of the range and a query of the position work. Seeking by 0 from
    // the end also just returns the current position, not the length.
    if (origin == soFromBeginning && offset == 0) {
      in_.seek(start_, soFromBeginning);
      pos_ = 0;
    } else if (!(offset == 0 && origin != soFromBeginning)) {
      throw EStreamError("Stream does not support seeking.");
    }
    return pos_;
  }

 private:
  TStream& in_;
  int64_t start_, len_, pos_ = 0;
};

// The stored body of the current message in a new temporary file.
std::string extractbody()
{
  // The caller has to erase the file.
  const std::string fn = temps(dbreadintn(mbase, mb_msgsize));
  extract_msg(xmText | xmOwnCharset, "", fn, false, xdNone);
  return fn;
}

// True for the labels the walk puts in place of a MIME type: text before the first boundary, text
// without a type, and the whole message.
bool islabel(const std::string& typ)
{
  return typ == getres2(2440, 1) || typ == getres2(2440, 2) || typ == getres2(2440, 10);
}

}  // namespace

std::string partsavename(const std::string& fname)
{
  std::string n = fname;
  // Both slashes and the drive colon separate, whatever system the sender used: "..\.profile"
  // becomes ".profile" here and "profile" below.
  const std::size_t sep = n.find_last_of("/\\:");
  if (sep != std::string::npos) n.erase(0, sep + 1);
  // No control characters, no wild cards (they would open a file
  // selector), no leading dots (".", ".." and hidden files), no blanks or
  // dots at the end.
  for (char& c : n)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || std::strchr("*?<>|\"", c)) c = '_';
  // If the name has nothing but dots and blanks, the search returns npos and the whole name is
  // erased.
  n.erase(0, n.find_first_not_of(". "));
  while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.pop_back();
  return n.empty() ? std::string(defaultpartname) : n;
}

std::vector<TMimePart> makepartlist(const std::string& fn, const std::string& boundary, int32_t& anzahl0)
{
  debuglog("dwmime", "MakePartlist", 5);
  PartWalk walk(fn, boundary);
  return walk.run(anzahl0);
}

std::string typname(const std::string& typ, const std::string& subtyp)
{
  static const char* const mains[] = {"text", "image", "video", "audio", "application"};
  std::string name = typ;
  // Strings 3 to 7 of resource 2440 follow the order of mains, so the two must change together. An
  // unlisted type keeps its own name.
  for (int i = 0; i < 5; ++i)
    if (typ == mains[i]) name = getres2(2440, 3 + i);
  const std::string sub = subtyp == "octet-stream" ? std::string() : subtyp;
  if (!sub.empty() && sub != "plain") name += " (" + sub + ")";
  return name;
}

void selectmultipart(bool select, int32_t index, bool forceselect, TMimePart& mpdata, bool& brk)
{
  debuglog("dwmime", std::string("-- SelectMultiPart, select:") + (select ? "True" : "False") +
                         ", forceselect:" + (forceselect ? "True" : "False"), 5);
  brk = false;
  // Both results are set before any return, so a caller never sees values left from an earlier
  // call.
  mpdata = TMimePart{};
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  const std::string body = extractbody();
  int32_t anzahl0 = 0;
  std::vector<TMimePart> parts = makepartlist(body, hd.boundary, anzahl0);
  _era(body);

  bool alter = false;
  // Three entries are two parts plus the whole message. A listed preamble would make it four, and
  // then the choice is not made automatically.
  if (!forceselect && parts.size() == 3 && parts[0].typ == "text" && parts[1].typ == "text" &&
      parts[0].subtyp == "plain" &&
      ((fnlower(hd.mime.ctype.substr(0, hd.mime.ctype.find(';'))) == "multipart/alternative" &&
        parts[1].subtyp == "html") ||
       parts[1].subtyp == "x-vcard")) {
    index = 0;
    select = false;
    alter = true;
  }
  if (parts.empty()) return;
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(parts.size()) - 1);
  if (!select || parts.size() == 1) {
    // If the only entry is text from before a boundary, no part was found and mpdata stays
    // cleared.
    if (!(parts.size() == 1 && parts[0].typ == getres2(2440, 1))) {
      mpdata = parts[static_cast<std::size_t>(index)];
      mpdata.parts = std::max(anzahl0, 1);
      mpdata.alternative = alter;
    }
    return;
  }

  auto list = listbox(56, static_cast<int32_t>(parts.size()) + 1, 4, getres2(2440, 9));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TMimePart& p = parts[i];
    // The columns add up to 25 + 6 + 1 + 23 + 1 = 56 characters, so the entry's index starts at
    // offset 56, where both strtol calls read it back. Changing a width means changing those too.
    const std::string line = forms(sp((p.level - 1) * 2 + 1) + typname(p.typ, p.subtyp), 25) + strsn(p.lines, 6) +
                             " " + fnform(p.fname, 23) + " " + strs(static_cast<int32_t>(i));
    list->addline(line);
    debuglog("dwmime", "SelectMultiPart, level: " + strs(p.level) + ",List.AddLine(" + line + ")", 5);
  }
  // Far shorter than 56 characters, so the length tests keep this line from being read as a part.
  const std::string exitline = std::string(1, '\xFA') + "EXIT";
  list->addline(exitline);
  // Saves the part under the bar while the list stays open. parts is captured by reference and has
  // to exist as long as the list is shown.
  list->FOnKeyPressed = [&parts](TLister& l, taste& t) {
    xmakro(t, 16);
    if (t == "x" || t == "X") {
      const std::string line = l.getselection();
      if (line.size() > 56) {
        const long i = std::strtol(line.c_str() + 56, nullptr, 10);
        if (i >= 0 && static_cast<std::size_t>(i) < parts.size()) m_extrakt(parts[static_cast<std::size_t>(i)]);
      }
    }
  };
  list->fstartpos = std::max(0, index - 1);
  brk = list->show();
  const std::string chosen = list->getselection();
  if (!brk && chosen == exitline) {
    debuglog("dwmime", "SelectMultiPart, selected line:<" + chosen + ">---->RETOUR<----", 5);
    brk = true;
  }
  if (!brk && chosen.size() > 56) {
    const long i = std::strtol(chosen.c_str() + 56, nullptr, 10);
    if (i >= 0 && static_cast<std::size_t>(i) < parts.size()) {
      mpdata = parts[static_cast<std::size_t>(i)];
      // A label is no MIME type; as text/plain the entry can be treated like ordinary text when it
      // is written.
      if (islabel(mpdata.typ)) {
        mpdata.typ = "text";
        mpdata.subtyp = "plain";
      }
      mpdata.parts = anzahl0;
      mpdata.alternative = false;
    }
  }
  list.reset();
  closebox();
}

void writepart(const std::string& bodyfile, const TMimePart& mpdata, const std::string& fn, bool append, bool utf8)
{
  {
    TFileStream file(bodyfile, fmOpenRead);
    // Reading goes from the file through the byte range to the decoder. The range must be cut
    // first, since offset and length count encoded bytes.
    std::unique_ptr<TStream> in = std::make_unique<PartialStream>(file, mpdata.offset, mpdata.length);
    // Other encodings get no decoder, and their bytes are copied as stored.
    if (mpdata.code == TMimeEncoding::MimeEncodingQuotedPrintable || mpdata.code == TMimeEncoding::MimeEncodingBase64)
      connectstream(in, mimecreatedecoder(mpdata.code));

    std::unique_ptr<TStream> out;
    // Appending to a file that does not exist yet creates it.
    if (append && existf(fn)) {
      out = std::make_unique<TFileStream>(fn, fmOpenReadWrite);
      out->seek(0, soFromEnd);
    } else {
      out = std::make_unique<TFileStream>(fn, fmCreate);
    }
    TMIMECharsets cs = mimegetcharsetfromname(mpdata.charset);
    // A missing or unknown charset is read as Windows-1252.
    if (cs == csUnknown) cs = csCP1252;
    if (mimecontenttypeneedcharset(mpdata.typ + "/" + mpdata.subtyp)) {
      const TMIMECharsets target = utf8 ? csUTF8 : csCP437;
      // Types that need no charset, and text already in the target charset, pass through
      // unchanged.
      if (cs != target) connectstream(out, std::make_unique<TCharsetEncoderStream>(cs, target));
    }
    const bool note = mpdata.lines > kLongPart;
    if (note) rmessage(2442);
    copystream(*in, *out);
    // Ends the output chain before the note closes. The date is set only after the block, when no
    // stream is left whose writing could change it again.
    out.reset();
    if (note) closebox();
  }
  if (!mpdata.ddatum.empty()) setzcftime(fn, mpdata.ddatum);
}

void extractmultipart(const TMimePart& mpdata, const std::string& fn, bool append, bool utf8)
{
  const std::string body = extractbody();
  try {
    writepart(body, mpdata, fn, append, utf8);
  } catch (...) {
    // The temporary body is removed on failure too, and the error goes on to the caller.
    _era(body);
    throw;
  }
  _era(body);
}

void m_extrakt(const TMimePart& mpdata)
{
  std::string name = partsavename(mpdata.fname);
  // A name that is a directory would open the file selector there.
  if (ispath(name) || ispath(extractpath + name)) name = defaultpartname;
  bool useclip = true;
  if (!readfilename(getres(2441), name, true, useclip)) return;
  // Only a bare name goes to extractpath; one with a drive or directory is used as entered.
  if (name.find_first_of(":\\/") == std::string::npos) name = extractpath + name;
  bool append = false;
  if (useclip) {
    extractmultipart(mpdata, name, false, false);
    writeclipfile(name);
    return;
  }
  bool replace = false;
  if (existf(name)) {
    // Neither overwriting nor appending is the default answer.
    bool brk = false;
    replace = overwriteorcancel(name, brk);
    if (brk) return;
    append = !replace;
  }
  // A replaced file stays as it was until the new one is complete.
  WriteBeside out(name, replace);
  if (!out.ok()) {
    rfehler1(107, name);
    return;
  }
  // If this throws, commit() below is not reached. The final false means text is saved in code
  // page 437.
  extractmultipart(mpdata, out.target(), append, false);
  if (!out.commit()) rfehler1(107, name);
}

void mimedecode()
{
  TMimePart part;
  bool brk = false;
  selectmultipart(true, 1, true, part, brk);
  if (!brk) {
    // A part behind a boundary line always starts above 0. The preamble and the whole-message
    // entry start at 0, so choosing one of them shows the error; the x key in the list passes them
    // to m_extrakt directly.
    if (part.offset > 0)
      m_extrakt(part);
    else
      rfehler(2440);
  }
  freeres();
}

void installmimeparts()
{
  installmsgbaselists();
}

}  // namespace dunrik
