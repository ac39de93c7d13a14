#include "send/mimedecompose.h"

#include <vector>

#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "convert/rfccomment.h"
#include "convert/torvik/rfc2231.h"
#include "dwlib/charsets/charset.h"
#include "platform/path.h"

namespace dunrik::send {

namespace {

// Longest piece of a data line taken at once; a longer line is passed on
// in pieces (it cannot be a boundary line).
constexpr size_t kPiece = 65536;

// Lines of the body up to and including their CR LF (a lone CR or LF is
// part of the line), read in blocks.
class LineReader {
 public:
  explicit LineReader(TStream& s) : s_(s), buf_(65536) {}

  enum Result { Line, Piece, End };
  // The next line into t: Line (ending in CR LF, or the last line of the
  // data without it), Piece (at least max bytes of a longer line), or End
  // (nothing left).
  Result get(std::string& t, size_t max)
  {
    t.clear();
    for (;;) {
      if (pos_ == len_) {
        len_ = static_cast<size_t>(std::max<int32_t>(0, s_.read(buf_.data(), static_cast<int32_t>(buf_.size()))));
        pos_ = 0;
        if (len_ == 0) return t.empty() ? End : Line;
      }
      while (pos_ < len_) {
        const char c = buf_[pos_++];
        t += c;
        if (c == '\n' && t.size() >= 2 && t[t.size() - 2] == '\r') return Line;
        // A CR may begin the line's CR LF: it waits for the next byte,
        // unless CRs alone have run on for as long again.
        if (t.size() >= max && (c != '\r' || t.size() >= 2 * max)) return Piece;
      }
    }
  }

 private:
  TStream& s_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
};

// A part's data file written in blocks, each byte also counted by the
// part's analyser.
class PartSink {
 public:
  explicit PartSink(TSendAttach_Part& p) : p_(p), f_(p.filename, fmCreate) {}
  void write(std::string_view d)
  {
    if (d.empty()) return;
    p_.analyzed.writebuffer(d.data(), static_cast<int32_t>(d.size()));
    buf_.append(d);
    if (buf_.size() >= 65536) flush();
  }
  void flush()
  {
    if (!buf_.empty()) f_.writebuffer(buf_.data(), static_cast<int32_t>(buf_.size()));
    buf_.clear();
  }

 private:
  TSendAttach_Part& p_;
  TFileStream f_;
  std::string buf_;
};

// A file name in RFC 2231 form (as the part writer sends one beyond
// US-ASCII) becomes the part's name again, in code page 437. A name that
// code page 437 cannot spell (it would show "?") keeps its encoded form,
// which goes out again as it came.
void takedisposition(TSendAttach_Part& p, const std::string& value)
{
  p.contentdisposition.sasstring(value);
  const std::string fn = zcrfc::rfc2231param(p.contentdisposition, "filename");
  if (fn.empty()) return;
  std::vector<std::string> sections;
  bool question = false;  // the encoded name holds a "?" of its own
  for (const auto& [n, v] : p.contentdisposition.params()) {
    if (fnlower(n).rfind("filename*", 0) != 0) continue;
    sections.push_back(n);
    question = question || v.VALUE.find('?') != std::string::npos || fnupper(v.VALUE).find("%3F") != std::string::npos;
  }
  if (fn.find('?') != std::string::npos && !question) return;
  for (const std::string& n : sections) p.contentdisposition.sparamvalue(n, "");
  p.setfilenameo(fn);
}

void applyheader(TSendAttach_Part& p, const std::string& line)
{
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  const std::string name = upper437(trim(line.substr(0, colon)));
  const std::string value = trim(line.substr(colon + 1));
  if (name == "CONTENT-TYPE")
    p.contenttype.sasstring(rfcremovecomments(value));
  else if (name == "CONTENT-DISPOSITION")
    takedisposition(p, rfcremovecomments(value));
  else if (name == "CONTENT-TRANSFER-ENCODING")
    p.contentencoding = mimegetencodingfromname(trim(rfcremovecomments(value)));
  else if (name == "CONTENT-DESCRIPTION")
    p.contentdescription = value;
}

}  // namespace

void readparts(TStream& s, const std::string& boundary, TSendPartList& parts)
{
  LineReader r(s);
  TSendPartList got;
  std::unique_ptr<TSendAttach_Part> cur;
  std::unique_ptr<PartSink> sink;
  std::string t, kept;
  bool continuation = false;  // t continues a line passed on in pieces

  const std::string open = "--" + boundary, close = "--" + boundary + "--";
  for (;;) {
    const LineReader::Result res = r.get(t, kPiece);
    if (res == LineReader::End) break;
    if (res == LineReader::Piece) {
      if (sink) {
        sink->write(kept);
        sink->write(t);
      }
      kept.clear();
      continuation = true;
      continue;
    }
    const std::string t2 = continuation ? std::string() : trim(t);
    continuation = false;
    if (t2 != open && t2 != close) {
      if (sink) sink->write(kept);
      kept = t;
      continue;
    }
    // The CR LF before a boundary belongs to the boundary.
    if (sink) {
      sink->write(std::string_view(kept).substr(0, kept.size() >= 2 ? kept.size() - 2 : 0));
      sink->flush();
      sink.reset();
      cur->fileencoding = cur->contentencoding;
      cur->filecharset = cur->contentcharset();
      cur->isfile = cur->istemp = cur->isextract = true;
      cur->filesize = _filesize(cur->filename);
      cur->fileeol = cur->analyzed.geolallowed(TMimeEOL::MimeEolCRLF) && !cur->analyzed.HASBINARY
                         ? TMimeEOL::MimeEolCRLF
                         : TMimeEOL::MimeEolNone;
      got.push_back(std::move(cur));
    }
    kept.clear();
    if (t2 == close) break;

    cur = std::make_unique<TSendAttach_Part>();
    cur->contenttype.sasstring("text/plain");
    cur->contentencoding = TMimeEncoding::MimeEncoding8Bit;
    cur->filename = tempextfile(temppath, "", ".tmp");
    if (cur->filename.empty()) throw EFCreateError("no temporary file for a part");
    cur->istemp = true;  // from here on the file goes with the part
    sink = std::make_unique<PartSink>(*cur);

    std::string collected;
    const size_t longest = static_cast<size_t>(std::max<int32_t>(maxlinelength, 1024));
    for (;;) {
      const LineReader::Result h = r.get(t, longest);
      if (h == LineReader::End) break;
      if (h == LineReader::Piece) throw EReadError("header line of a part too long");
      const std::string tt = trim(t);
      if (tt.size() > 3 && (t[0] == ' ' || t[0] == '\t')) {
        collected += " " + tt;
        continue;
      }
      if (!collected.empty()) applyheader(*cur, collected);
      collected = tt;
      if (tt.empty()) break;
    }
  }
  // A part without a boundary behind it is incomplete: dropped with its file.
  sink.reset();
  cur.reset();
  for (auto& p : got) parts.push_back(std::move(p));
}

bool mimedecompose(const std::string& datei, const THeader* orghdp, TSendPartList& parts, bool& partsex)
{
  if (partsex) return true;
  if (!orghdp) {
    partsex = true;
    return true;
  }
  TMimeContentType c(orghdp->mime.ctype);
  if (!orghdp->boundary.empty()) c.sboundary(orghdp->boundary);
  if (!orghdp->charset.empty()) c.scharset(zccharsettomime(orghdp->charset));
  const std::string b = c.gboundary();
  if (!b.empty()) {
    try {
      TFileStream s(datei, fmOpenRead);
      readparts(s, b, parts);
    } catch (const std::exception& e) {
      rfehler1(697, e.what());
      return false;
    }
  }
  partsex = true;
  return true;
}

}  // namespace dunrik::send
