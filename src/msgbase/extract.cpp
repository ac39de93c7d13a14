#include "msgbase/extract.h"

#include "msgbase/upcalls.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"
#include "dwlib/stream.h"
#include "dwlib/unicode/dwunicode.h"
#include "msgbase/des.h"
#include "msgbase/headerview.h"
#include "msgformat/nettype.h"
#include "msgformat/qpc.h"
#include "msgbase/quote.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/templates.h"
#include "platform/dosfile.h"
#include "base/resets.h"

namespace dunrik {

int32_t extheadersize = 0;
int32_t exthdlines = 0;
bool extcliptearline = true;
bool extchgtearline = false;
std::string listquotemsg;

namespace {

std::optional<TMimePart> ex_mimepart;

constexpr int32_t kDecodeBlock = 32768;
constexpr int32_t kDesBoxFrom = 2000;  // bytes from which DES decoding shows its box

// The output file and its lines of template, header view and dump: they
// are code page 437 and converted to UTF-8 for UTF-8 extractions; header
// view lines are cut to the screen width.
class OutFile : public HeaderViewSink {
 public:
  OutFile(DosFile& f, bool utf8) : f_(f), utf8_(utf8) {}

  void write(const std::string& bytes)
  {
    if (bytes.empty()) return;
    f_.blockwrite(bytes.data(), bytes.size());
    if (int code = ioresult()) throw EWriteError(ioerror(code, f_.name()));
  }

  void line(const std::string& cp437, bool cut)
  {
    std::string s = utf8_ ? recodecharset(cp437, csCP437, csUTF8) : cp437;
    if (cut) s = cutwidth(s);
    write(s + "\r\n");
    ++lines;
    lastseparator = cp437.compare(0, 5, "-----") == 0;
  }

  void writeline(const std::string& l, bool sizeline) override
  {
    if (sizeline) {
      sizepos = f_.filepos();
      sizelabel = true;
    }
    line(l, true);
    if (sizeline) sizelen = f_.filepos() - sizepos;
  }

  int32_t lines = 0;
  int64_t sizepos = -1;
  int64_t sizelen = 0;
  bool sizelabel = false;

 private:
  std::string cutwidth(const std::string& s) const
  {
    const int w = screenwidth;
    if (!utf8_) return static_cast<int>(s.size()) > w ? s.substr(0, static_cast<size_t>(w)) : s;
    if (utf8stringwidth(s) <= w) return s;
    std::ptrdiff_t pos = 0, keep = 0;
    int cols = 0;
    while (pos < static_cast<std::ptrdiff_t>(s.size())) {
      const std::ptrdiff_t start = pos;
      const TUnicodeChar c = utf8getcharnext(s, pos);
      const int cw = std::max<int>(1, unicodecharacterwidth(c));
      if (cols + cw > w) break;
      cols += cw;
      keep = pos;
      if (pos <= start) break;
    }
    return s.substr(0, static_cast<size_t>(keep));
  }

  DosFile& f_;
  bool utf8_;
};

// The charset a body is recoded to; nullopt when it stays as it is.
std::optional<TMIMECharsets> bodytarget(TMIMECharsets src, bool utf8, bool owncharset)
{
  if (owncharset) return std::nullopt;  // from the source charset to itself
  if (utf8) {
    if (src == csUTF8 || src == csASCII || src == csUnknown) return std::nullopt;
    return csUTF8;
  }
  if (src == csCP437 || src == csASCII || src == csUnknown) return std::nullopt;
  return csCP437;
}

// The coding method a private-mail decoding uses: 0 none, 1 QPC, 2 DES,
// 3 ROT13.
int decodemethod(int8_t decode, const THeader& hd)
{
  if (decode == xdRot13) return 3;
  if (decode != xdPrivate) return 0;
  if (is_qpc(hd.betreff)) return 1;
  if (is_des(hd.betreff)) return 2;
  return 0;
}

// The partner's password for QPC or DES (method 1 or 2); empty after the
// error box when there is none or the partner uses another coder.
std::string partnerpassword(int method, const THeader& hd, const std::string& brett)
{
  std::string user = !brett.empty() && brett[0] == 'U' ? hd.GetFirstEmpfaenger() : hd.absender;
  upstring(user);
  dbseek(ubase, 1, user);
  std::string pw;
  if (dbfound() && !dbeof(ubase)) {
    // A short string: length byte and text.
    const std::string raw = dbreadxbytes(ubase, "passwort");
    if (!raw.empty()) pw = raw.substr(1, static_cast<unsigned char>(raw[0]));
  }
  if (pw.empty()) {
    rfehler(308);
    return {};
  }
  if (dbreadintn(ubase, ub_codierer) != method) {
    rfehler(method == 1 ? 309 : 310);
    return {};
  }
  return pw;
}

// Decodes the file f from byte ofs to its end in place (ROT13, QPC or
// DES); a private-mail body is then recoded from src to target, as it
// could not go through the charset stream while it was coded.
void decodefile(DosFile& f, int64_t ofs, int method, const THeader& hd, const std::string& brett,
                TMIMECharsets src, std::optional<TMIMECharsets> target)
{
  if (method == 0 || dbreadintn(mbase, mb_groesse) <= 0) return;
  std::string pw;
  if (method == 1 || method == 2) {
    pw = partnerpassword(method, hd, brett);
    if (pw.empty()) return;
  }
  const int64_t end = f.filesize();
  if (end <= ofs) return;
  std::string data(static_cast<size_t>(end - ofs), '\0');
  f.seek(ofs);
  const size_t got = f.blockread(data.data(), data.size());
  if (int code = ioresult()) throw EReadError(ioerror(code, f.name()));
  data.resize(got);

  const int32_t total = static_cast<int32_t>(data.size());
  uint16_t passpos = 1;
  bool box = false;
  int x = 0, y = 0;
  if (method == 2) {
    des_pw(pw);
    if (total >= kDesBoxFrom) {
      rmessage(360);
      box = true;
      mbprogress->wherexy(x, y);
      x -= 5;
    }
  }
  for (int32_t pos = 0; pos < total; pos += kDecodeBlock) {
    const int32_t n = std::min(kDecodeBlock, total - pos);
    char* p = data.data() + pos;
    switch (method) {
      case 1: qpc(true, p, n, pw, passpos); break;
      case 2:
        des_code(true, p, pos, total, static_cast<uint16_t>(n), static_cast<uint8_t>(std::clamp(x, 0, 255)),
                 static_cast<uint8_t>(std::clamp(y, 0, 255)));
        break;
      default: rot13(p, static_cast<size_t>(n)); break;
    }
  }
  if (box) closebox();
  if (method != 3 && target) data = recodecharset(data, src, *target);
  f.seek(ofs);
  f.blockwrite(data.data(), data.size());
  f.truncate();
  if (int code = ioresult()) throw EWriteError(ioerror(code, f.name()));
}

// The stored message from byte ofs on, written to a file descriptor at
// its position through a charset stream when target is set; piece by
// piece, the stream's state kept between the pieces.
class BodyStream {
 public:
  BodyStream(int fd, int32_t ofs, TMIMECharsets src, std::optional<TMIMECharsets> target)
      : fs_(fd), chain_(std::make_unique<TNullCoDecStream>(&fs_)), copy_(ofs), recode_(target.has_value())
  {
    if (recode_) connectstream(chain_, std::make_unique<TCharsetEncoderStream>(src, *target));
  }
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  // The copy as it stands before the first piece.
  const StoreCopy& copy() const { return copy_; }

  // The next piece of at most bytes stored bytes; false once all is written.
  bool next(int64_t bytes)
  {
    if (done_) return false;
    if (copy_.next(*chain_, bytes)) return true;
    if (recode_) unconnectstream(chain_);
    done_ = true;
    return false;
  }

 private:
  TPascalFileStream fs_;
  std::unique_ptr<TStream> chain_;
  StoreCopy copy_;
  bool recode_;
  bool done_ = false;
};

// Copies the stored message from byte ofs into the open file at its end,
// through a charset stream when target is set.
void copybody(DosFile& f, int32_t ofs, TMIMECharsets src, std::optional<TMIMECharsets> target)
{
  f.seek(f.filesize());
  BodyStream body(f.fd(), ofs, src, target);
  while (body.next(INT64_MAX)) {
  }
}

// The Fido tear line at the end of the file: cut off (with the line break
// before it) or defused.
void tearline(DosFile& f, bool clip)
{
  const int64_t size = f.filesize();
  const int64_t start = std::max<int64_t>(0, size - 200);
  std::string tail(static_cast<size_t>(size - start), '\0');
  f.seek(start);
  tail.resize(f.blockread(tail.data(), tail.size()));
  ioresult();
  const int64_t len = static_cast<int64_t>(tail.size());
  int64_t at = -1, dash = -1;
  for (int64_t i = len - 20; i >= 0; --i) {
    if (tail[static_cast<size_t>(i)] != '\r') continue;
    if (tail.compare(static_cast<size_t>(i), 5, "\r\n---") == 0) {
      at = i;
      dash = i + 3;
      break;
    }
    if (tail.compare(static_cast<size_t>(i), 4, "\r---") == 0) {
      at = i;
      dash = i + 2;
      break;
    }
  }
  if (at < 0) return;
  if (clip) {
    f.seek(start + at);
    f.truncate();
    ioresult();
    return;
  }
  tail[static_cast<size_t>(dash)] = '+';
  for (int64_t i = dash; i < len - 12; ++i) {
    if (tail.compare(static_cast<size_t>(i), 13, "\r\n * Origin: ") == 0) {
      tail[static_cast<size_t>(i) + 3] = '+';
      break;
    }
    if (tail.compare(static_cast<size_t>(i), 12, "\r * Origin: ") == 0) {
      tail[static_cast<size_t>(i) + 2] = '+';
      break;
    }
  }
  f.seek(start);
  f.blockwrite(tail.data(), tail.size());
  ioresult();
}

// Rewrites the size line of the header view so that it shows bytes.
void rewritesizeline(DosFile& f, OutFile& out, int64_t bytes, bool utf8)
{
  std::string line = reps(getres2(361, 11), strs(static_cast<int32_t>(bytes)));
  if (utf8) line = recodecharset(line, csCP437, csUTF8);
  line += "\r\n";
  const int64_t oldend = out.sizepos + out.sizelen;
  const int64_t size = f.filesize();
  std::string rest(static_cast<size_t>(std::max<int64_t>(0, size - oldend)), '\0');
  f.seek(oldend);
  rest.resize(f.blockread(rest.data(), rest.size()));
  f.seek(out.sizepos);
  f.blockwrite(line.data(), line.size());
  f.blockwrite(rest.data(), rest.size());
  f.truncate();
  if (int code = ioresult()) throw EWriteError(ioerror(code, f.name()));
  extheadersize += static_cast<int32_t>(static_cast<int64_t>(line.size()) - out.sizelen);
}

// Writes the template's lines, expanded, in front of the body.
void writetemplate(OutFile& out, const std::string& schablone, const ExtractTemplateData& data)
{
  if (schablone.empty()) return;
  std::string fn = schablone;
  if (!(fn.size() > 1 && fn[1] == ':') && fn[0] != '\\' && fn[0] != '/') fn = ownpath + fn;
  if (!existf(fn)) return;
  TextFile t(fn);
  if (!t.reset()) {
    ioresult();
    return;
  }
  std::string l;
  while (t.readln(l)) {
    l = expandtemplateline(l, data);
    out.line(l, false);
  }
  t.close();
  ioresult();
}

void hexdump(const std::string& fn, OutFile& out)
{
  moment();
  DosFile in(fn);
  if (in.reset(1, fmRead)) {
    unsigned char buf[16];
    int64_t ofs = 0;
    for (;;) {
      const size_t n = in.blockread(buf, sizeof buf);
      if (ioresult() != 0 || n == 0) break;
      out.line(hexdumpline(ofs, buf, n), false);
      ofs += 16;
      if (n < sizeof buf) break;
    }
    in.close();
  }
  ioresult();
  closebox();
}

// Erases our work file on every way out.
struct WorkFile {
  std::string name;
  WorkFile() = default;
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile()
  {
    if (!name.empty() && existf(name)) _era(name);
  }
};

// clip and chg are the tear-line switches as the caller set them (a
// nested extraction of the MIME part writer resets the globals). False
// when a copy of the stored text could not be written.
}  // namespace

// The body of a text extraction still to be written: its own handle on the
// file, at the file's end.
struct ExtractRun::Pending {
  explicit Pending(const std::string& name) : file(name) {}
  DosFile file;
  std::unique_ptr<BodyStream> body;
  TMIMECharsets src = csUnknown;
  std::optional<TMIMECharsets> target;
};

// The stored body and how it is recoded, for the pieces of its end.
struct ExtractRun::Body {
  StoreCopy copy;
  TMIMECharsets src;
  std::optional<TMIMECharsets> target;
};

namespace {

// With later set, a plain text body (modes 0 and 1 without a MIME part,
// decoding or tear-line handling) is not copied: later gets the copy to
// run, set up at the file's end. Else it stays empty.
bool extract(int32_t art, const std::string& schablone, const std::string& name, bool append, int8_t decode,
             const std::optional<TMimePart>& part, bool clip, bool chg, std::unique_ptr<ExtractRun::Pending>* later = nullptr)
{
  const int mode = art & 0xFF;
  const bool utf8 = (art & xmUTF8) != 0;
  const bool owncs = (art & xmOwnCharset) != 0;
  const bool multipart = part && part->offset > 0;
  const std::string brett = dbreadstrn(mbase, mb_brett);

  if (mode == xmRaw) return xread(name, append);

  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true, 1);
  if (hds == 1) {
    // Nothing to write. A file appended to keeps what it had.
    if (!append || !existf(name)) {
      DosFile f(name);
      f.rewrite(1, 0600);
      f.close();
      ioresult();
    }
    return true;
  }

  DosFile f(name);
  bool ok = false;
  if (append) {
    ok = f.reset(1, fmReadWrite) && f.seek(f.filesize());
    if (!ok) {
      ioresult();
      ok = f.rewrite(1, 0600);
    }
  } else {
    ok = f.rewrite(1, 0600);
  }
  if (int code = ioresult(); code != 0 || !ok) {
    fehler(ioerror(code, name));
    return true;
  }
  const int64_t startpos = f.filepos();

  // On resubmission the arrival date is kept in WVdatum.
  const bool resubmission = (dbreadintn(mbase, mb_unversandt) & 8) != 0;
  const int32_t rdatum = dbreadintn(mbase, resubmission ? mb_wvdatum : mb_empfdatum);
  const TMIMECharsets src = hd.charset.empty() ? csCP437 : mimegetcharsetfromname(zccharsettomime(hd.charset));
  const int method = decodemethod(decode, hd);
  const bool pmcoded = method == 1 || method == 2;  // the body is coded: recoded only after decoding

  OutFile out(f, utf8);
  writetemplate(out, schablone, ExtractTemplateData{&hd, brett, rdatum});

  if (mode == xmHeaderText || mode == xmHeaderDump) {
    HeaderViewData hv;
    hv.hd = &hd;
    hv.mode = mode;
    hv.receivedate = rdatum;
    hv.msgflags = dbreadintn(mbase, mb_flags);
    hv.part = part ? &*part : nullptr;
    int32_t n = hds;
    hv.rawheader.assign(static_cast<size_t>(std::max(0, n)), '\0');
    xmemread(0, n, hv.rawheader.data());
    hv.rawheader.resize(static_cast<size_t>(std::max(0, n)));
    writeheaderview(out, hv);
    extheadersize = static_cast<int32_t>(f.filepos() - startpos);
    exthdlines = std::min(out.lines, screenlines - 5);
  }

  if (mode == xmText || mode == xmHeaderText) {
    if (multipart) {
      f.close();
      ioresult();
      const int32_t savesize = extheadersize, savelines = exthdlines;
      const int64_t before = _filesize(name);
      mblists->extractmultipart(*part, name, true, utf8);
      extheadersize = savesize;
      exthdlines = savelines;
      if (!f.reset(1, fmReadWrite)) throw EFOpenError(ioerror(ioresult(), name));
      if (out.sizelabel) rewritesizeline(f, out, std::max<int64_t>(0, _filesize(name) - before), utf8);
      f.seek(f.filesize());
    } else {
      const std::optional<TMIMECharsets> target = bodytarget(src, utf8, owncs);
      const bool tear = mode == xmText && (dbreadintn(mbase, mb_netztyp) & 0xFF) == 30 && (clip || chg);
      if (later && method == 0 && !tear) {
        auto pending = std::make_unique<ExtractRun::Pending>(name);
        if (!pending->file.reset(1, fmReadWrite) || !pending->file.seek(pending->file.filesize()))
          throw EFOpenError(ioerror(ioresult(), name));
        pending->body = std::make_unique<BodyStream>(pending->file.fd(), hd.komlen + hds, src, target);
        pending->src = src;
        pending->target = target;
        *later = std::move(pending);
      } else {
        const int64_t bodystart = f.filesize();
        copybody(f, hd.komlen + hds, src, pmcoded ? std::nullopt : target);
        if (method != 0) decodefile(f, bodystart, method, hd, brett, src, target);
      }
    }
  }

  bool written = true;
  if (mode == xmQuote || mode == xmHeaderDump) {
    const bool selection = mode == xmQuote && !listquotemsg.empty() && existf(listquotemsg);
    std::string tmp;
    WorkFile worktmp;
    if (selection) {
      tmp = listquotemsg;
    } else {
      tmp = tempfile(temppath);
      if (tmp.empty()) throw EFCreateError("no temporary file");
      worktmp.name = tmp;
      int32_t ofs = 0;
      if (mode == xmHeaderDump) {
        written = xread(tmp, false);
        if (method != 0) {
          DosFile w(tmp);
          if (!w.reset(1, fmReadWrite)) throw EFOpenError(ioerror(ioresult(), tmp));
          decodefile(w, hds, method, hd, brett, src, std::nullopt);
        }
      } else if (multipart) {
        mblists->extractmultipart(*part, tmp, false, utf8);
      } else {
        ofs = hd.typ == "B" ? hd.komlen : 0;
        const std::optional<TMIMECharsets> target = bodytarget(src, utf8, false);
        DosFile w(tmp);
        if (!w.reset(1, fmReadWrite)) throw EFOpenError(ioerror(ioresult(), tmp));
        copybody(w, ofs, src, pmcoded ? std::nullopt : target);
        if (method != 0) decodefile(w, std::max(0, hds - ofs), method, hd, brett, src, target);
        w.close();
        ioresult();
      }
    }
    if (mode == xmQuote) {
      setqc(static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xFF), hd);
      {
        TFileStream in(tmp, fmOpenRead);
        TLineReader r(in);
        if (!multipart || selection) {
          std::string l;
          if (ntzcablage(static_cast<uint8_t>(dbreadintn(mbase, mb_ablage)))) {
            while (r.readln(l) && !l.empty()) {
            }
          } else {
            for (int i = 0; i < 8 && r.readln(l); ++i) {
            }
          }
        }
        f.seek(f.filesize());
        TPascalFileStream fs(f.fd());
        quotettof(r, fs, utf8);
      }
      _era(tmp);
      if (selection) listquotemsg.clear();
    } else {
      hexdump(tmp, out);
      _era(tmp);
    }
  }

  if (mode == xmText && (dbreadintn(mbase, mb_netztyp) & 0xFF) == 30) {
    if (clip)
      tearline(f, true);
    else if (chg)
      tearline(f, false);
  }
  f.close();
  ioresult();
  return written;
}

}  // namespace

std::string hexdumpline(int64_t offset, const unsigned char* data, size_t n)
{
  static const char* d = "0123456789ABCDEF";
  std::string s = hex(static_cast<int32_t>(offset), 8) + "  ";
  for (size_t i = 0; i < 16; ++i) {
    if (i < n) {
      s += d[data[i] >> 4];
      s += d[data[i] & 15];
      s += ' ';
    } else {
      s += "   ";
    }
    if (i == 7) s += ' ';
  }
  s += ' ';
  for (size_t i = 0; i < n; ++i) s += data[i] < 0x20 ? '\xFA' : static_cast<char>(data[i]);
  return s;
}

ExtractRun::ExtractRun() = default;

ExtractRun::~ExtractRun()
{
  if (!pending_) return;
  pending_->file.close();
  ioresult();
}

bool ExtractRun::step()
{
  if (!pending_) return false;
  bool more = false;
  try {
    more = pending_->body->next(kPiece);
  } catch (const std::exception& e) {
    pending_.reset();
    debuglogexception(e);
    throw;
  }
  if (!more) {
    pending_->file.close();
    ioresult();
    pending_.reset();
  }
  return more;
}

void ExtractRun::finish()
{
  while (step()) {
  }
}

bool ExtractRun::tail(int64_t& end, std::string& text) const
{
  // UTF-7 carries its state from line to line.
  if (!body_ || (body_->target && body_->src == csUTF7)) return false;
  end = std::min(end, body_->copy.size());
  if (end <= 0) return false;
  // A line starts after a line feed (the same byte in every charset read
  // here) or at the body's start; a piece without one grows.
  std::string raw;
  int64_t from = 0;
  for (int64_t want = kTailPiece;; want *= 2) {
    from = std::max<int64_t>(0, end - want);
    raw = body_->copy.read(from, end);
    if (static_cast<int64_t>(raw.size()) != end - from) return false;  // the store failed
    if (from == 0) break;
    const size_t lf = raw.find('\n');
    if (lf != std::string::npos && lf + 1 < raw.size()) {
      raw.erase(0, lf + 1);
      from += static_cast<int64_t>(lf) + 1;
      break;
    }
  }
  text = body_->target ? recodecharset(raw, body_->src, *body_->target) : std::move(raw);
  end = from;
  return true;
}

namespace {

// One extraction with the unit's per-call state: the selected part is
// taken, the tear-line switches go back to their defaults afterwards.
bool extractcall(int32_t art, const std::string& schablone, const std::string& name, bool append, int8_t decode,
                 std::unique_ptr<ExtractRun::Pending>* later)
{
  extheadersize = 0;
  exthdlines = 0;
  std::optional<TMimePart> part;
  part.swap(ex_mimepart);
  bool written = true;
  try {
    written = extract(art, schablone, name, append, decode, part, extcliptearline, extchgtearline, later);
  } catch (const std::exception& e) {
    extcliptearline = true;
    extchgtearline = false;
    freeres();
    debuglogexception(e);
    throw;
  }
  extcliptearline = true;
  extchgtearline = false;
  freeres();
  return written;
}

}  // namespace

std::unique_ptr<ExtractRun> extract_msg_begin(int32_t art, const std::string& name, int8_t decode, int64_t firstbytes)
{
  auto run = std::unique_ptr<ExtractRun>(new ExtractRun);
  extractcall(art, "", name, false, decode, &run->pending_);
  if (run->pending_)
    run->body_ = std::make_unique<ExtractRun::Body>(
        ExtractRun::Body{run->pending_->body->copy(), run->pending_->src, run->pending_->target});
  try {
    if (run->pending_ && !run->pending_->body->next(firstbytes)) run->finish();
  } catch (const std::exception& e) {
    run->pending_.reset();
    debuglogexception(e);
    throw;
  }
  return run;
}

bool extract_msg(int32_t art, const std::string& schablone, const std::string& name, bool append, int8_t decode)
{
  return extractcall(art, schablone, name, append, decode, nullptr);
}

void extractsetmimepart(const TMimePart* mimepart)
{
  if (mimepart && !ex_mimepart) ex_mimepart = *mimepart;
}

void resetextract()
{
  ex_mimepart.reset();
  extcliptearline = true;
  extchgtearline = false;
  extheadersize = 0;
  exthdlines = 0;
  listquotemsg.clear();
}

namespace {

const ResetRegistration registeredreset{"msgbase/extract", resetextract};

}  // namespace

}  // namespace dunrik
