#include "convert/torvik/mime_incoming.h"

#include "base/strings.h"
#include "convert/rfcdatez.h"
#include "convert/torvik/torvik.h"
#include "dwlib/charsets/charset.h"
#include "msgbase/mimeencoding.h"
#include "msgbase/mimeheadervalue.h"
#include "msgbase/zconnect_util.h"

namespace dunrik::zcrfc {

void getcontenttype(std::string_view s, THeader& hd)
{
  TMimeContentType ct(s);
  hd.mime.ctype = ct.gasstring();
  std::string boundary = ct.gboundary();
  if (!boundary.empty()) hd.boundary = boundary;
  std::string name = ct.gparamvalue("name");
  if (!name.empty() && hd.datei.empty()) hd.datei = name;
  std::string xname = ct.gparamvalue("x-filename");
  if (!xname.empty() && hd.datei.empty()) hd.datei = xname;
  std::string charset = ct.gcharset();
  if (!charset.empty()) hd.x_charset = charset;
  std::string xdate = ct.gparamvalue("x-date");
  if (!xdate.empty()) hd.ddatum = rfc2zdate(xdate);
}

void mimeauswerten(THeader& hd, bool& qprint, bool& b64)
{
  TMimeEncoding enc = hd.mime.encoding;
  qprint = enc == TMimeEncoding::MimeEncodingQuotedPrintable;
  b64 = enc == TMimeEncoding::MimeEncodingBase64;
  bool needcharset = mimecontenttypeneedcharset(hd.mime.ctype);
  if (zcutil::upcase(hd.mime.ctype.substr(0, 10)) == "MULTIPART/") {
    // A multipart body is copied as it stands, whatever transfer encoding
    // the top-level header names: only its parts can be encoded.
    hd.typ = "M";
    qprint = b64 = false;
  }
  else if (enc == TMimeEncoding::MimeEncoding7Bit || enc == TMimeEncoding::MimeEncoding8Bit ||
           !mimecontenttypeisencodeable(hd.mime.ctype) || needcharset)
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
  // Decoded in place: s keeps its capacity for the next line read.
  if (qprint) {
    decodequotedprintableinplace(s);
  } else if (b64) {
    // Decoded data is exactly the encoded bytes: an empty line adds none.
    decodebase64inplace(s);
  } else {
    s += "\r\n";
  }
}

}  // namespace dunrik::zcrfc

namespace dunrik {

void TTORVIK::mimeauswerten() { zcrfc::mimeauswerten(hd, qprint, b64); }

void TTORVIK::decodeline() { zcrfc::decodeline(s, qprint, b64); }

}  // namespace dunrik
