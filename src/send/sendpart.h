// One part of a message being composed: a file that holds its data and the
// MIME description it is sent under (type and charset, transfer encoding,
// description, disposition with file name and dates), and the analysis
// that settles that description from the data.
//
// A part owns its analyser and, while istemp is set, its file: the file
// is deleted when the part is destroyed, so a part list that goes out of
// scope on any path leaves no temporary files behind. Parts are not
// copyable; a part list holds them by unique_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "msgformat/mimeanalyzer.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"

namespace dunrik::send {

class TSendAttach_Part {
 public:
  TSendAttach_Part();
  ~TSendAttach_Part();
  TSendAttach_Part(const TSendAttach_Part&) = delete;
  TSendAttach_Part& operator=(const TSendAttach_Part&) = delete;

  std::string filename;  // the file holding the data
  int64_t filesize = 0;  // its size as stored (still encoded per fileencoding)
  bool istemp = false;   // the file belongs to the part
  bool isfile = false;   // an attached file, not a text written here
  bool isextract = false;  // taken out of a message edited again
  std::string filecharset;  // charset of the text in the file; empty: unknown
  TMimeEOL fileeol = TMimeEOL::MimeEolNone;
  TMimeEncoding fileencoding = TMimeEncoding::MimeEncodingBinary;
  TMimeContentType contenttype;
  TMimeEncoding contentencoding = TMimeEncoding::MimeEncodingBinary;
  std::string contentdescription;
  TMimeDisposition contentdisposition;
  TMimeAnalyzer analyzed;  // the findings of the last analysis

  // The "charset" parameter of the content type.
  std::string contentcharset() const { return contenttype.gcharset(); }
  void setcontentcharset(const std::string& cs) { contenttype.scharset(cs); }
  // The message text itself: no file name to announce, inline, text/plain.
  bool ismessage() const;
  // The file name announced to the recipient ("filename" parameter; its
  // charset is code page 437).
  std::string filenameo() const { return contentdisposition.gparamvalue("filename"); }
  void setfilenameo(const std::string& name);

  // The file dates; nullopt is unknown. Setting one writes its disposition
  // parameter as an RFC 2822 date, or empties it.
  const std::optional<DateTime>& filecreate() const { return filecreate_; }
  const std::optional<DateTime>& filemodify() const { return filemodify_; }
  const std::optional<DateTime>& fileaccess() const { return fileaccess_; }
  void setfilecreate(const std::optional<DateTime>& d);
  void setfilemodify(const std::optional<DateTime>& d);
  void setfileaccess(const std::optional<DateTime>& d);

 private:
  std::optional<DateTime> filecreate_, filemodify_, fileaccess_;
};

using TSendPartList = std::vector<std::unique_ptr<TSendAttach_Part>>;

// The media type the MIMETYP table gives for the file's extension (through
// sendroutines->mimetypforext); empty when there is none or the main type is a
// wildcard ("*/*"; "image/*" is kept).
std::string guesscontenttypefromfilename(const std::string& filename);

// The charset a text part is sent in, by the charset of its file (any
// spelling), whether the net's native code page is the DOS one, whether
// ISO charsets are allowed ("ZC-MIME" on a net that offers them), whether
// the text has 8-bit bytes and whether they all lie in the Latin-1 part of
// code page 437.
std::string textcontentcharset(const std::string& filecharset, bool dosnet, bool isoallowed, bool is8bit,
                               bool latin1dos);

// Analyses the part's file (and the signature that will follow it) and
// sets type, charsets, line ends and encodings. newfile: the encoding is
// chosen afresh. docode 8 (PGP/MIME) keeps the data 7-bit clean. A missing
// file changes nothing; read errors raise.
void sendattach_analyze(TSendAttach_Part& part, bool newfile, const std::string& sigfile, uint8_t netztyp,
                        uint8_t docode);

}  // namespace dunrik::send
