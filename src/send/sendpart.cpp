/*
 * Settles how one part of a message is described and encoded, from the bytes of its file.
 * sendattach_analyze streams the file, and the signature behind it, through the part's analyser
 * and then derives type, charsets, line ends and transfer encoding from the findings. Attached
 * files are described by extension and content; texts written here get their charset from
 * textcontentcharset, which weighs the file's charset against what the net allows. The part also
 * keeps its file dates in step with the disposition parameters and deletes a temporary file at its
 * end.
 */
#include "send/sendpart.h"

#include "base/appservices.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/filterstream.h"
#include "msgformat/nettype.h"
#include "send/upcalls.h"

namespace dunrik::send {

namespace {

void setdateparam(TMimeDisposition& d, const char* name, const std::optional<DateTime>& dt)
{
  d.sparamvalue(name, dt ? datetimetorfcdatetime(*dt) : std::string());
}

}  // namespace

TSendAttach_Part::TSendAttach_Part() : contenttype(""), contentdisposition("")
{
  // An empty value parses to no disposition at all; a new part is inline.
  contentdisposition.FDISPO = TMimeDispositionType::MimeDispositionInline;
}

// Whoever takes the file over from the part must clear istemp first, or the file is gone with the
// part.
TSendAttach_Part::~TSendAttach_Part()
{
  if (istemp && !filename.empty() && existf(filename)) _era(filename);
}

bool TSendAttach_Part::ismessage() const
{
  return filenameo().empty() && contentdisposition.FDISPO == TMimeDispositionType::MimeDispositionInline &&
         upper437(contenttype.gverb()) == "TEXT/PLAIN";
}

void TSendAttach_Part::setfilenameo(const std::string& name)
{
  contentdisposition.sparamvalue("filename", name);
  contentdisposition.gparam("filename").CHARSET = "IBM437";
}

// The date is held twice, as a member and as a header parameter, so it may be changed only through
// this setter; the two below follow the same rule.
void TSendAttach_Part::setfilecreate(const std::optional<DateTime>& d)
{
  filecreate_ = d;
  setdateparam(contentdisposition, "creation-date", d);
}

void TSendAttach_Part::setfilemodify(const std::optional<DateTime>& d)
{
  filemodify_ = d;
  setdateparam(contentdisposition, "modification-date", d);
}

void TSendAttach_Part::setfileaccess(const std::optional<DateTime>& d)
{
  fileaccess_ = d;
  setdateparam(contentdisposition, "read-date", d);
}

std::string guesscontenttypefromfilename(const std::string& filename)
{
  std::string dir, name, ext;
  fsplit(filename, dir, name, ext);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty()) return {};
  std::string t = sendroutines->mimetypforext(upper437(ext));
  // A wildcard main type is no guess; a wildcard subtype still is.
  const size_t stop = t.find_first_of("/;");
  const size_t star = t.find('*');
  if (star != std::string::npos && (stop == std::string::npos || star < stop)) return {};
  return t;
}

// Pure 7-bit text in code page 437, Latin-1 or UTF-8 goes out as US-ASCII. An 8-bit text in code
// page 437 on a net that is not DOS-based becomes ISO-8859-1 if latin1dos holds, else UTF-8. An
// unknown file charset counts as code page 437.
std::string textcontentcharset(const std::string& filecharset, bool dosnet, bool isoallowed, bool is8bit,
                               bool latin1dos)
{
  const std::string fc = mimecharsetcanonicalname(filecharset);
  if (fc.empty() || fc == "IBM437") {
    if (!is8bit) return "US-ASCII";
    if (dosnet) return isoallowed && latin1dos ? "ISO-8859-1" : "IBM437";
    return latin1dos ? "ISO-8859-1" : "UTF-8";
  }
  if (fc == "ISO-8859-1") {
    if (!is8bit) return "US-ASCII";
    return !dosnet || isoallowed ? "ISO-8859-1" : "IBM437";
  }
  if (fc == "UTF-8") {
    if (!is8bit) return "US-ASCII";
    return dosnet ? "IBM437" : "UTF-8";
  }
  if (dosnet && !isoallowed) return "IBM437";
  return fc;
}

void sendattach_analyze(TSendAttach_Part& part, bool newfile, const std::string& sigfile, uint8_t netztyp,
                        uint8_t docode)
{
  using E = TMimeEncoding;
  // A temporary file's own name says nothing about its content, so the announced name is used for
  // it.
  const std::string guess = guesscontenttypefromfilename(part.istemp ? part.filenameo() : part.filename);
  if (!existf(part.filename)) return;

  TMimeAnalyzer& an = part.analyzed;
  // eol: the line ends the data goes out with (a converter in front).
  auto analyse = [&](TMimeEOL eol) {
    // The analyser is emptied first because this may run twice for one part; findings of the first
    // pass must not mix with the second.
    an.setsize(0);
    auto file = std::make_unique<TFileStream>(part.filename, fmOpenRead);
    part.filesize = file->size();
    std::unique_ptr<TStream> in = std::move(file);
    // A file stored encoded is decoded on the way in, so that its real content is judged; filesize
    // above remains the stored size.
    if (part.fileencoding == E::MimeEncodingQuotedPrintable || part.fileencoding == E::MimeEncodingBase64)
      connectstream(in, mimecreatedecoder(part.fileencoding));
    std::unique_ptr<TStream> out = std::make_unique<TNullCoDecStream>(&an);
    if (eol == TMimeEOL::MimeEolCR) connectstream(out, mimecreateeolconverter(eol));
    copystream(*in, *out);
    while (!dynamic_cast<TNullCoDecStream*>(out.get())) unconnectstream(out);
    // The signature counts as part of the text: a single 8-bit character in it makes the whole
    // part 8-bit.
    if (!sigfile.empty() && existf(sigfile)) {
      TFileStream sig(sigfile, fmOpenRead);
      copystream(sig, an);
    }
  };
  // With CR LF no converter is connected, so this pass sees the line ends as they are stored.
  analyse(TMimeEOL::MimeEolCRLF);

  if (part.isfile) {
    if (!guess.empty())
      part.contenttype.sasstring(guess);
    else
      part.contenttype.sasstring(an.HASBINARY ? "application/octet-stream" : "text/plain");
    // Has to be read before the second pass, which replaces the findings it comes from.
    part.fileeol = an.guesseol();
    // A bare CR is no line end in a mail: a text file with CR line ends goes
    // out with CR LF (mimewritecontent), and is judged in that form.
    if (part.fileeol == TMimeEOL::MimeEolCR && part.contenttype.gneedcharset()) analyse(part.fileeol);
    // A file that is already encoded keeps that encoding for sending.
    if (part.fileencoding == E::MimeEncodingQuotedPrintable || part.fileencoding == E::MimeEncodingBase64)
      part.contentencoding = part.fileencoding;
    else
      part.contentencoding = an.gpreferredencoding();
    part.setcontentcharset(an.gpreferredcharset());
    part.filecharset = an.guesscharset();
  } else {
    // An existing encoding is kept as long as the analysed data still permits it. Otherwise 8-bit
    // text goes as 8bit, or quoted-printable when mimeqp is set or 8bit is not allowed.
    if (newfile || !an.gencodingallowed(part.contentencoding)) {
      if (an.gis8bit())
        part.contentencoding = !mimeqp && an.gencodingallowed(E::MimeEncoding8Bit) ? E::MimeEncoding8Bit
                                                                                   : E::MimeEncodingQuotedPrintable;
      else
        part.contentencoding =
            an.gencodingallowed(E::MimeEncoding7Bit) ? E::MimeEncoding7Bit : E::MimeEncodingQuotedPrintable;
    }
    part.filecharset = mimecharsetcanonicalname(part.filecharset);
    part.setcontentcharset(textcontentcharset(part.filecharset, ntibm(netztyp), zc_mime && ntoptiso(netztyp),
                                              an.gis8bit(), an.gislatin1dos()));
    part.fileeol = TMimeEOL::MimeEolCRLF;
    part.fileencoding = E::MimeEncodingBinary;
  }

  if (docode == 8) {
    if (part.contentencoding == E::MimeEncoding8Bit) part.contentencoding = E::MimeEncoding7Bit;
    if (part.contentencoding == E::MimeEncodingBinary) part.contentencoding = E::MimeEncodingBase64;
  }
}

}  // namespace dunrik::send
