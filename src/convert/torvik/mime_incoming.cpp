#include "convert/torvik/mime_incoming.h"

#include <cstring>

#include "base/strings.h"
#include "convert/rfcdatez.h"
#include "convert/torvik/torvik.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/zconnect_util.h"

namespace dunrik::zcrfc {

namespace {

// What a "Content-Type:" value gives, parsed once. Feeds repeat the same
// few values, so the last one parsed is kept.
struct ContentTypeParts {
  std::string value;
  std::string ctype, boundary, name, xname, charset, xdate;
  bool pgpencrypted = false;  // multipart/encrypted of the PGP protocol
  bool valid = false;
};

const ContentTypeParts& parsecontenttype(std::string_view s)
{
  thread_local ContentTypeParts last;
  if (last.valid && last.value == s) return last;
  last.valid = false;
  TMimeContentType ct(s);
  last.ctype = ct.gasstring();
  last.boundary = ct.gboundary();
  last.name = ct.gparamvalue("name");
  last.xname = ct.gparamvalue("x-filename");
  last.charset = ct.gcharset();
  last.xdate = ct.gparamvalue("x-date");
  last.pgpencrypted = zcutil::upcase(last.ctype).rfind("MULTIPART/ENCRYPTED", 0) == 0 &&
                      zcutil::upcase(trim(ct.gparamvalue("protocol"))) == "APPLICATION/PGP-ENCRYPTED";
  last.value = s;
  last.valid = true;
  return last;
}

}  // namespace

void getcontenttype(std::string_view s, THeader& hd)
{
  const ContentTypeParts& ct = parsecontenttype(s);
  hd.mime.ctype = ct.ctype;
  if (!ct.boundary.empty()) hd.boundary = ct.boundary;
  if (!ct.name.empty() && hd.datei.empty()) hd.datei = ct.name;
  if (!ct.xname.empty() && hd.datei.empty()) hd.datei = ct.xname;
  if (!ct.charset.empty()) hd.x_charset = ct.charset;
  if (!ct.xdate.empty()) hd.ddatum = rfc2zdate(ct.xdate);
  // A PGP/MIME encrypted mail is marked as the inline form is, so that
  // the import decrypts it.
  if (ct.pgpencrypted) hd.pgpflags |= fPGP_encoded;
}

namespace {

// What a media type says about its body; the last one asked is kept.
struct MediaTypeTraits {
  std::string ctype;
  bool needcharset = false, encodeable = false, multipart = false;
  bool valid = false;
};

const MediaTypeTraits& mediatypetraits(const std::string& ctype)
{
  thread_local MediaTypeTraits last;
  if (last.valid && last.ctype == ctype) return last;
  last.valid = false;
  last.needcharset = mimecontenttypeneedcharset(ctype);
  last.encodeable = mimecontenttypeisencodeable(ctype);
  last.multipart = zcutil::upcase(std::string_view(ctype).substr(0, 10)) == "MULTIPART/";
  last.ctype = ctype;
  last.valid = true;
  return last;
}

}  // namespace

void mimeauswerten(THeader& hd, bool& qprint, bool& b64)
{
  TMimeEncoding enc = hd.mime.encoding;
  qprint = enc == TMimeEncoding::MimeEncodingQuotedPrintable;
  b64 = enc == TMimeEncoding::MimeEncodingBase64;
  const MediaTypeTraits& traits = mediatypetraits(hd.mime.ctype);
  const bool needcharset = traits.needcharset;
  if (traits.multipart) {
    // A multipart body is copied as it stands, whatever transfer encoding
    // the top-level header names: only its parts can be encoded.
    hd.typ = "M";
    qprint = b64 = false;
  }
  else if (enc == TMimeEncoding::MimeEncoding7Bit || enc == TMimeEncoding::MimeEncoding8Bit ||
           !traits.encodeable || needcharset)
    hd.typ = "T";
  else
    hd.typ = "B";
  if (needcharset && hd.typ != "M") {
    if (hd.x_charset.empty() || stricmp(hd.x_charset, "UNKNOWN-8BIT"))
      hd.x_charset = "windows-1252";
    else if (!isknowncharset(hd.x_charset))
      hd.error = "Unsupported character set: " + hd.x_charset;
  }
}

void decodeline(std::string& s, bool qprint, bool b64)
{
  std::string out;
  decodeappend(out, s, qprint, b64);
  s.swap(out);
}

size_t decodeto(char* out, std::string_view line, bool qprint, bool b64)
{
  if (qprint) return decodequotedprintableto(out, line);
  // Decoded data is exactly the encoded bytes: an empty line adds none.
  if (b64) return decodebase64to(out, line);
  if (!line.empty()) std::memcpy(out, line.data(), line.size());
  out[line.size()] = '\r';
  out[line.size() + 1] = '\n';
  return line.size() + 2;
}

void decodeappend(std::string& out, std::string_view line, bool qprint, bool b64)
{
  const size_t old = out.size();
  out.resize(old + line.size() + 2);
  out.resize(old + decodeto(out.data() + old, line, qprint, b64));
}

void crlfappend(std::string& out, std::string_view text, bool& lastcr)
{
  for (const char c : text) {
    if (c == '\n' && !lastcr) out += '\r';
    out += c;
    lastcr = c == '\r';
  }
}

}  // namespace dunrik::zcrfc

namespace dunrik {

void TTORVIK::mimeauswerten() { zcrfc::mimeauswerten(hd, qprint, b64); }

void TTORVIK::decodeappend(std::string_view line, std::string& out)
{
  if (!recodebody && !crlfbody) {
    zcrfc::decodeappend(out, line, qprint, b64);
    return;
  }
  recodeline.clear();
  zcrfc::decodeappend(recodeline, line, qprint, b64);
  if (crlfbody) {
    crlfline.clear();
    zcrfc::crlfappend(crlfline, recodeline, lastcr);
    recodeline.swap(crlfline);
  }
  if (recodebody)
    recodecharsetappend(out, recodeline, bodycharset, csCP437);
  else
    out += recodeline;
}

}  // namespace dunrik
