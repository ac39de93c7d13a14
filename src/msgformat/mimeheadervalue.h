// Structured MIME header values with parameters (RFC 2045): the value of a
// Content-Type line (media type, subtype, parameters such as charset,
// boundary and name) and of a Content-Disposition line (inline or
// attachment, parameters such as filename and the file dates).
//
// Use:
//   TMimeContentType ct("text/plain; charset=\"iso-8859-1\"");
//   ct.FMAINTYPE == "text"; ct.gcharset() == "iso-8859-1";
//   ct.sparamvalue("format", "flowed");
//   ct.gasstring()            -> text/plain; charset=iso-8859-1; format=flowed
//   ct.asfoldedstring(62, 76, "\r\n")   for a "Content-Type: " header line
//
// Parsing never fails: text that is not a valid value yields whatever verb
// and parameters the rules give (a type without "/" becomes an
// "application" type, an unknown disposition MimeDispositionNone). No
// RFC 2047 or RFC 2231 decoding is done; encoded words and parameter names
// with a star stay as they are. Parameter names compare without case and
// keep the order of insertion. Printing drops parameters whose value is
// empty (so it changes the object).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dunrik {

// One parameter value, without quotes or escapes. CHARSET and LANGUAGE are
// set by callers that know them (a file name); printing does not write them.
class TMimeParam {
 public:
  explicit TMimeParam(std::string nvalue = "", std::string ncharset = "", std::string nlanguage = "")
      : VALUE(std::move(nvalue)), CHARSET(std::move(ncharset)), LANGUAGE(std::move(nlanguage)) {}

  std::string VALUE;
  std::string CHARSET;
  std::string LANGUAGE;
};

// A value with parameters: the verb (leading token) and the parameter list.
class TMimeContentHeader_AbstractBaseClass {
 public:
  using ParamList = std::vector<std::pair<std::string, TMimeParam>>;

  virtual ~TMimeContentHeader_AbstractBaseClass() = default;

  // Replaces verb and parameters by the parse of newvalue.
  void sasstring(std::string_view newvalue);
  // The value on one line: verb, then "; " name "=" value per parameter,
  // both quoted where they need it.
  std::string gasstring();
  // The same folded: the first line at most about maxfirstlen characters,
  // the next ones (each starting with one blank) maxlen; a parameter that
  // does not fit moves to a new line after ";" and eol, and is never split.
  // With userfc2231 a value with 8-bit or control bytes goes out in RFC 2231
  // form as UTF-8 (from the parameter's charset, code page 437 when it has
  // none), continued over several lines where it is long.
  std::string asfoldedstring(int32_t maxfirstlen, int32_t maxlen, std::string_view eol, bool userfc2231 = false);

  // The parameter, appended with empty fields when the name is new. The
  // reference lives until the parameter list changes.
  TMimeParam& gparam(std::string_view name);
  // Its value; empty when there is no such parameter.
  std::string gparamvalue(std::string_view name) const;
  // Sets the value and clears the parameter's charset and language.
  void sparamvalue(std::string_view name, std::string_view newvalue);
  const ParamList& params() const { return FPARAM; }

  // Whether the parameter may carry an encoded value.
  virtual bool mayencodeparam(std::string_view name) const = 0;
  virtual std::string gverb() const = 0;
  virtual void sverb(std::string_view value) = 0;

 protected:
  TMimeContentHeader_AbstractBaseClass() = default;

  ParamList FPARAM;

 private:
  void dropemptyparams();
};

// The extended value (RFC 2231) of UTF-8 text: "UTF-8''" and the text with
// every byte that is no attribute character percent-encoded
// ("UTF-8''Gr%C3%BC%C3%9Fe").
std::string rfc2231encode(std::string_view utf8);

using TMimeContentHeader = TMimeContentHeader_AbstractBaseClass;

class TMimeContentType : public TMimeContentHeader {
 public:
  explicit TMimeContentType(std::string_view ctype = "") { sasstring(ctype); }

  // "boundary" and "charset" may not be encoded.
  bool mayencodeparam(std::string_view name) const override;
  // FMAINTYPE "/" FSUBTYPE ("/" for an empty value).
  std::string gverb() const override { return FMAINTYPE + "/" + FSUBTYPE; }
  void sverb(std::string_view value) override;

  std::string gcharset() const { return gparamvalue("charset"); }
  void scharset(std::string_view cs) { sparamvalue("charset", cs); }
  std::string gboundary() const { return gparamvalue("boundary"); }
  void sboundary(std::string_view b) { sparamvalue("boundary", b); }
  bool gneedcharset() const;
  bool gisencodeable() const;
  bool giscomposed() const;

  std::string FMAINTYPE;  // as parsed: trimmed, case kept
  std::string FSUBTYPE;
};

enum class TMimeDispositionType : uint8_t {
  MimeDispositionInline = 0,
  MimeDispositionAttach = 1,
  MimeDispositionMeta = 2,
  MimeDispositionNone = 3,
};

class TMimeDisposition : public TMimeContentHeader {
 public:
  explicit TMimeDisposition(std::string_view cdisp = "") { sasstring(cdisp); }

  // The file dates and "size" may not be encoded.
  bool mayencodeparam(std::string_view name) const override;
  // "attachment" for Attach, "inline" for everything else.
  std::string gverb() const override;
  // "inline" and "attachment" in any case; anything else is None.
  void sverb(std::string_view value) override;

  TMimeDispositionType FDISPO = TMimeDispositionType::MimeDispositionNone;
};

// Main and subtype of a media type (only the text before the first ";"
// counts), trimmed. A bare word without "/" is mapped: "tex" and "troff"
// to text/x-..., "postscript", "sgml" and "x-..." to application/...,
// anything else to application/x-....
void mimecontenttypesplit(std::string_view ctype, std::string& main, std::string& sub);
// Whether the media type takes a charset parameter (text types and a few
// application types).
bool mimecontenttypeneedcharset(std::string_view ctype);
// False for message/*, multipart/* and application/mac-binhex40, which may
// only be sent unencoded.
bool mimecontenttypeisencodeable(std::string_view ctype);
// True for multipart/* and message/rfc822.
bool mimecontenttypeiscomposed(std::string_view ctype);

// A new multipart boundary: "=_" and eleven groups of five characters
// (digits, letters, "_", "+"), 57 characters in all, from today's date, a
// checksum of seed, a counter of this run and random numbers. Two
// boundaries of one run always differ.
std::string mimecreatemultipartboundary(std::string_view seed);

}  // namespace dunrik
