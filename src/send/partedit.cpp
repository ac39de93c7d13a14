#include "send/partedit.h"

#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "app/extprog.h"
#include "app/files.h"
#include "app/upcalls.h"
#include "base/appservices.h"
#include "base/crc.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"

namespace dunrik::send {

namespace {

using E = TMimeEncoding;

constexpr int kTexts = 624;

bool istransfercoded(E e) { return e == E::MimeEncodingQuotedPrintable || e == E::MimeEncodingBase64; }

std::string canonicalor437(const std::string& cs)
{
  const std::string c = mimecharsetcanonicalname(cs);
  return c.empty() ? std::string("IBM437") : c;
}

// What tells an edited text from the one before: size and a checksum of the
// content. A file time alone misses a change saved within its resolution.
struct Fingerprint {
  bool exists = false;
  std::int64_t size = 0;
  std::uint32_t crc = 0;
  bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint(const std::string& fn)
{
  Fingerprint f;
  if (!existf(fn)) return f;
  f.exists = true;
  try {
    TFileStream in(fn, fmOpenRead);
    std::vector<char> buf(65536);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (;;) {
      const std::int32_t n = in.read(buf.data(), static_cast<std::int32_t>(buf.size()));
      if (n <= 0) break;
      crc = updcrc32block(buf.data(), static_cast<std::size_t>(n), crc);
      f.size += n;
    }
    f.crc = crc;
  } catch (const EStreamError&) {
    f.size = -1;  // unreadable: never equal to a readable state
  }
  return f;
}

}  // namespace

std::optional<DateTime> filemodtime(const std::string& fn)
{
  struct stat st {};
  if (::stat(dospath(fn).c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  if (::localtime_r(&st.st_mtime, &tm) == nullptr) return std::nullopt;
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string plainfilename(const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  return name + ext;
}

namespace {

void deletebak(const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  safedeletefile(dir + name + ".BAK");
}

// src's data with its transfer encoding taken off; nullptr when src cannot
// be read.
std::unique_ptr<TStream> opendecoded(const std::string& src, E encoding)
{
  std::unique_ptr<TStream> in;
  try {
    in = std::make_unique<TFileStream>(src, fmOpenRead);
  } catch (const EStreamError&) {
    return nullptr;
  }
  if (istransfercoded(encoding)) connectstream(in, mimecreatedecoder(encoding));
  return in;
}

// Writes src's data into dest: the transfer encoding taken off when decode,
// recoded from one charset to another when from is not empty. False when
// src cannot be read (dest is then left empty).
bool writeworkingcopy(const std::string& src, E encoding, const std::string& from, const std::string& to,
                      const std::string& dest)
{
  std::unique_ptr<TStream> in = opendecoded(src, encoding);
  if (!in) return false;
  std::unique_ptr<TStream> out = std::make_unique<TFileStream>(dest, fmCreate);
  int filters = 0;
  if (!from.empty()) {
    connectstream(out, std::make_unique<TCharsetEncoderStream>(isknowncharset(from) ? from : std::string("IBM437"),
                                                               isknowncharset(to) ? to : std::string("IBM437")));
    ++filters;
  }
  copystream(*in, *out);
  for (; filters > 0; --filters) unconnectstream(out);
  return true;
}

// Whether the text of src survives the way into the editing charset and
// back: a character that charset lacks would come back as "?". An
// unreadable file has nothing to lose.
bool survivesrecoding(const std::string& src, E encoding, const std::string& from, const std::string& to)
{
  std::unique_ptr<TStream> in = opendecoded(src, encoding);
  if (!in) return true;
  TMemoryStream text;
  copystream(*in, text);
  const TMIMECharsets f = mimegetcharsetfromname(isknowncharset(from) ? from : std::string("IBM437"));
  const TMIMECharsets t = mimegetcharsetfromname(isknowncharset(to) ? to : std::string("IBM437"));
  return recodecharset(recodecharset(text.data(), f, t), t, f) == text.data();
}

}  // namespace

EditCharset editcharsetfor(const TSendAttach_Part& pa)
{
  EditCharset r;
  r.external = (exteditor == 3 || (exteditor == 2 && pa.ismessage())) && !vareditor.empty() && vareditor[0] != '*';
  const std::string cs = canonicalor437(pa.filecharset);
  if (r.external) {
    r.charset = canonicalor437(editcharset);
    r.recode = cs != r.charset;
  } else {
    r.charset = "IBM437";
    r.recode = cs != "IBM437" && cs != "US-ASCII";
  }
  return r;
}

PartEditResult sendattach_edittext(TSendAttach_Part& pa, bool isnachricht, bool umlaute, const std::string& sigfile,
                                   std::uint8_t netztyp, std::uint8_t docode)
{
  const EditCharset ec = editcharsetfor(pa);
  const std::string charset = canonicalor437(pa.filecharset);
  const bool decode = istransfercoded(pa.fileencoding);

  // A text the editing charset cannot hold is edited only when the user
  // takes the loss; otherwise the part stays as it is.
  if (ec.recode && existf(pa.filename) && !survivesrecoding(pa.filename, pa.fileencoding, charset, ec.charset) &&
      !readjn(getres2(kTexts, 102), false)) {
    if (pa.analyzed.FPOSITION == 0) sendattach_analyze(pa, false, sigfile, netztyp, docode);
    return PartEditResult::unchanged;
  }

  // The working file.
  std::string wf;
  bool inplace = false;
  std::string wfcharset = ec.charset;
  if (ec.recode || decode) {
    wf = temps(static_cast<std::int32_t>(std::min<std::int64_t>(_filesize(pa.filename), 0x7FFFFFFF)));
    // A part whose file cannot be read is edited as an empty text.
    if (!writeworkingcopy(pa.filename, pa.fileencoding, ec.recode ? charset : std::string(), ec.charset, wf))
      makefile(wf);
  } else if (!pa.istemp) {
    wf = temps(static_cast<std::int32_t>(std::min<std::int64_t>(_filesize(pa.filename), 0x7FFFFFFF)));
    if (wf.empty() || !copyfile(pa.filename, wf)) {
      if (!wf.empty()) safedeletefile(wf);
      fehler(getres2(kTexts, 100));
      return PartEditResult::failed;
    }
  } else {
    wf = pa.filename;
    inplace = true;
  }

  Fingerprint before = fingerprint(wf);
  if (ec.external) {
    runexteditor(wf);
  } else {
    if (isnachricht) pushhp(54);
    appeditor->ted(wf, true, editvollbild ? 0 : 2, umlaute, true, false);
    if (isnachricht) pophp();
  }
  deletebak(wf);
  bool changed = fingerprint(wf) != before;

  // A "*" command runs on the message text after the internal editor, in
  // the charset it wants.
  if (!ec.external && isnachricht && !vareditor.empty() && vareditor[0] == '*') {
    const std::string want = canonicalor437(editcharset);
    if (want != wfcharset) {
      const std::string nf = temps(static_cast<std::int32_t>(std::min<std::int64_t>(_filesize(wf), 0x7FFFFFFF)));
      writeworkingcopy(wf, E::MimeEncodingBinary, wfcharset, want, nf);
      if (!inplace) safedeletefile(wf);
      wf = nf;
      inplace = false;
      wfcharset = want;
      before = fingerprint(wf);
      // A recoded copy of an unchanged text is still a change when the
      // command edits it; otherwise the part keeps its own file.
    }
    CommandValues values;
    runshell(repfile(vareditor.substr(1), wf, values), 0, 3);
    changed = changed || fingerprint(wf) != before;
  }

  if (!inplace) {
    if (changed) {
      const std::string old = pa.filename;
      if (pa.istemp) {
        if (existf(old)) safedeletefile(old);
      } else if (pa.filenameo().empty() && !isnachricht) {
        pa.setfilenameo(plainfilename(old));
      }
      pa.filename = wf;
      const std::optional<DateTime> t = filemodtime(wf);
      pa.setfilemodify(t);
      pa.setfileaccess(t);
      if (!pa.filecreate()) pa.setfilecreate(t);
      pa.istemp = true;
      pa.isfile = false;
      pa.isextract = false;
      pa.filecharset = wfcharset;
      pa.fileencoding = E::MimeEncodingBinary;
    } else {
      safedeletefile(wf);
    }
  }

  if (changed || pa.analyzed.FPOSITION == 0) sendattach_analyze(pa, false, sigfile, netztyp, docode);
  debuglog("dwsendmessage_attach", std::string("EditText ") + (changed ? "changed" : "unchanged"), 4);
  return changed ? PartEditResult::changed : PartEditResult::unchanged;
}

}  // namespace dunrik::send
