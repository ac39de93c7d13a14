/*
 * Collects the parts of an outgoing message and writes them through chains of stream filters. The
 * builders create a part, pass it to sendattach_analyze and put it at the front of the list; the
 * multipart writer later takes the list in order. mimewritecontent does the real work: a decoder
 * on the input where needed and, on the output, line end conversion, charset conversion and
 * transfer encoding, in that order. The header and multipart writers wrap it, so part data takes
 * the same path in either case.
 */
#include "send/mimewrite.h"

#include <vector>

#include "base/fileio.h"
#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/filterstream.h"

namespace dunrik::send {

namespace {

using E = TMimeEncoding;

// Data in other encodings gets neither decoder nor encoder in mimewritecontent.
bool istransfercoded(E e) { return e == E::MimeEncodingQuotedPrintable || e == E::MimeEncodingBase64; }

bool samecharset(const std::string& a, const std::string& b)
{
  return stricmp(mimecharsetcanonicalname(a), mimecharsetcanonicalname(b));
}

std::unique_ptr<TConnectableStream> recoder(const std::string& from, const std::string& to)
{
  // An unknown charset name does not stop the writing: an unknown source is read as code page 437,
  // an unknown target is written as ISO-8859-1.
  return std::make_unique<TCharsetEncoderStream>(isknowncharset(from) ? from : std::string("IBM437"),
                                                 isknowncharset(to) ? to : std::string("ISO-8859-1"));
}

// Takes the filters off the front of the chain until only the pass-through
// over the caller's stream is left; each writes what it held back.
void unwind(std::unique_ptr<TStream>& chain)
{
  while (!dynamic_cast<TNullCoDecStream*>(chain.get())) unconnectstream(chain);
}

// Copies the signature file; a read error ends the signature where it
// stands, a write error goes to the caller.
void appendsignature(const std::string& sigfile, TStream& out)
{
  std::unique_ptr<TFileStream> sig;
  try {
    sig = std::make_unique<TFileStream>(sigfile, fmOpenRead);
  } catch (const EStreamError&) {
    return;
  }
  std::vector<char> buf(65536);
  for (;;) {
    int32_t n = 0;
    try {
      n = sig->read(buf.data(), static_cast<int32_t>(buf.size()));
    } catch (const EStreamError&) {
      return;
    }
    if (n <= 0) return;
    out.writebuffer(buf.data(), n);
  }
}

}  // namespace

bool mimesavecharsetascp437(const std::string& s) { return s.empty() || s == "US-ASCII" || s == "IBM437"; }

void addmessagepart(TSendPartList& parts, const std::string& datei, bool temp, bool is_orig,
                    const PartContext& ctx)
{
  auto p = std::make_unique<TSendAttach_Part>();
  p->filename = datei;
  p->istemp = temp;
  // With isfile false, mimewritecontent also turns bare LF line ends into CR LF; in an attached
  // file they stay.
  p->isfile = false;
  p->fileeol = TMimeEOL::MimeEolCRLF;
  if (is_orig && ctx.orghdp) {
    const THeader& h = *ctx.orghdp;
    p->filecharset = h.charset;
    p->contentdisposition.sasstring(h.mime.disposition.empty() ? std::string("inline") : h.mime.disposition);
    p->contentdescription = h.mime.description;
    p->contenttype.sasstring(h.mime.ctype.empty() ? std::string("text/plain") : h.mime.ctype);
    p->contentencoding = h.mime.encoding;
  } else {
    p->filecharset = "IBM437";
    p->contentencoding = E::MimeEncoding7Bit;
    p->contenttype.sasstring("text/plain");
  }
  sendattach_analyze(*p, !is_orig, ctx.sigfile, ctx.netztyp, ctx.docode);
  // The part added last comes first. mimewritemultipart gives the signature to index 0, so the
  // message text has to be added after the files.
  parts.insert(parts.begin(), std::move(p));
}

void addfilepart(TSendPartList& parts, const std::string& datei, bool temp, const PartContext& ctx)
{
  auto p = std::make_unique<TSendAttach_Part>();
  p->filename = datei;
  p->istemp = temp;
  p->isfile = true;
  sendattach_analyze(*p, true, "", ctx.netztyp, ctx.docode);
  parts.insert(parts.begin(), std::move(p));
}

void mimewritecontent(TStream& s1, TSendAttach_Part& pa, bool doencode, const std::string& sigfile,
                      const std::string& fidoorigin)
{
  std::unique_ptr<TStream> in;
  if (existf(pa.filename))
    in = std::make_unique<TFileStream>(pa.filename, fmOpenRead);
  else
    in = std::make_unique<TMemoryStream>();
  // A Base64 file sent as Base64 gets neither decoder nor encoder. A quoted-printable file sent as
  // Base64 is decoded here and encoded anew below. Without doencode, coded data is decoded
  // whatever the sending encoding.
  if (istransfercoded(pa.fileencoding) && (pa.fileencoding != pa.contentencoding || !doencode))
    connectstream(in, mimecreatedecoder(pa.fileencoding));

  // The pass-through borrows s1 and marks the end of the chain: unwind stops at it, so the
  // caller's stream is not taken off with the filters.
  std::unique_ptr<TStream> out = std::make_unique<TNullCoDecStream>(&s1);
  if (doencode && pa.fileencoding != pa.contentencoding && istransfercoded(pa.contentencoding))
    connectstream(out, mimecreateencoder(pa.contentencoding, pa.fileeol != TMimeEOL::MimeEolNone));
  const std::string cc = pa.contentcharset();
  int front = 0;  // filters in front of the encoder, for the text only
  if (pa.contenttype.gneedcharset() && !samecharset(pa.filecharset, cc) &&
      (doencode || !mimesavecharsetascp437(pa.filecharset))) {
    connectstream(out, recoder(pa.filecharset, cc));
    ++front;
  }
  // A file keeps its line ends, but a text file's bare CRs (no line end
  // in a mail) become CR LF.
  if (((pa.fileeol == TMimeEOL::MimeEolCR || pa.fileeol == TMimeEOL::MimeEolLF) && !pa.isfile) ||
      (pa.fileeol == TMimeEOL::MimeEolCR && pa.contenttype.gneedcharset())) {
    // Connected last, this filter sees the data first, so line ends are converted before the
    // charset and the transfer encoding.
    connectstream(out, mimecreateeolconverter(pa.fileeol));
    ++front;
  }
  copystream(*in, *out);
  in.reset();

  const bool withsig = !sigfile.empty() && existf(sigfile);
  if (withsig || !fidoorigin.empty()) {
    // The encoder stays: signature and origin continue the same encoded data.
    for (; front > 0; --front) unconnectstream(out);
    // The signature is in code page 437 whatever the text was, so it needs its own converter:
    // ISO-8859-1 text sent as ISO-8859-1 had none, yet its signature gets one here.
    if ((doencode || !mimesavecharsetascp437(pa.filecharset)) && !samecharset("IBM437", cc))
      connectstream(out, recoder("IBM437", cc));
    if (withsig) appendsignature(sigfile, *out);
    if (!fidoorigin.empty()) writeln_s(*out, fidoorigin);
  }
  // Base64 turns three bytes into four characters, so the encoder may still hold one or two bytes
  // until it is taken off here.
  unwind(out);
}

void mimewritecontentwithheaders(TStream& s, TSendAttach_Part& pa, const std::string& sigfile)
{
  // This changes the part itself and so must come before its type is written below.
  if (!pa.contenttype.gneedcharset() || mimecharsetcanonicalname(pa.contentcharset()) == "US-ASCII")
    pa.setcontentcharset("");
  writeln_s(s, "Content-Type: " + pa.contenttype.asfoldedstring(62, 76, "\r\n", true));
  writeln_s(s, "Content-Transfer-Encoding: " + mimeencodingname(pa.contentencoding));
  // An inline part without file name or file dates gets no disposition line.
  if (!pa.filenameo().empty() || pa.fileaccess() || pa.filemodify() || pa.filecreate() ||
      pa.contentdisposition.FDISPO != TMimeDispositionType::MimeDispositionInline)
    writeln_s(s, "Content-Disposition: " + pa.contentdisposition.asfoldedstring(55, 76, "\r\n", true));
  if (!pa.contentdescription.empty()) writeln_s(s, "Content-Description: " + pa.contentdescription);
  writeln_s(s, "");
  mimewritecontent(s, pa, true, sigfile, "");
}

void mimewritemultipart(TStream& s, TSendPartList& parts, const std::string& boundary,
                        const std::string& sigfile)
{
  for (size_t i = 0; i < parts.size(); ++i) {
    writeln_s(s, "--" + boundary);
    mimewritecontentwithheaders(s, *parts[i], i == 0 ? sigfile : std::string());
    // The line end before a boundary belongs to the boundary.
    write_s(s, "\r\n");
  }
  writeln_s(s, "--" + boundary + "--");
}

}  // namespace dunrik::send
