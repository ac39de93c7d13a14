/*
 * Parses MIME header values of the form "verb; name=value; ..." into a verb and an ordered
 * parameter list, FPARAM, and writes them back on one line or folded. On the way in, sasstring
 * passes the text before the first ";" to sverb and each pair to sparamvalue. On the way out, both
 * writers first remove parameters with empty values, so producing text can change the object. The
 * media type tests all go through mimecontenttypesplit and compare in lower case. The boundary
 * generator stands apart and keeps process-wide state under a mutex.
 */
#include "msgformat/mimeheadervalue.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <random>

#include "platform/path.h"
#include "base/crc.h"
#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"

namespace dunrik {

namespace {

// Comparing the sizes first spares the lower-case copies for most unequal names.
bool sametext(std::string_view a, std::string_view b) {
  return a.size() == b.size() && fnlower(a) == fnlower(b);
}

std::string_view trimwhite(std::string_view s) {
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

bool iswhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A name or value as a token or, when it holds a blank or a special
// character, a quoted string.
std::string quote(std::string_view s) {
  // The double quote and the backslash are missing here because the loop tests them first: they
  // need an escape as well as the quotes. So a b becomes "a b", while a"b becomes "a\"b".
  static constexpr std::string_view kSpecials = " (),/:;<=>?@[]";
  bool quoted = false;
  std::string body;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || u < 32) {
      body += '\\';
      quoted = true;
    } else if (kSpecials.find(c) != std::string_view::npos) {
      quoted = true;
    }
    body += c;
  }
  // An empty text gives an empty result, not a pair of quotes; for values this does not arise, as
  // both writers drop empty ones beforehand.
  return quoted ? "\"" + body + "\"" : body;
}

// Reads a parameter value from s[pos]: quotes toggle, a backslash takes the
// next character literally, white space outside quotes shrinks to one
// blank between value characters, ";" outside quotes ends it. pos ends on
// that ";" or at the end.
std::string readparamvalue(std::string_view s, size_t& pos) {
  std::string value;
  bool inquotes = false;
  bool pendingblank = false;
  auto take = [&](char c) {
    // A blank is written only once another value character follows, so blanks at either end
    // vanish: "  a   b ;" gives "a b". Blanks inside quotes come through here as ordinary
    // characters and are all kept.
    if (pendingblank && !value.empty()) value += ' ';
    pendingblank = false;
    value += c;
  };
  for (; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      inquotes = !inquotes;
    } else if (c == '\\') {
      // A backslash at the very end is dropped and leaves pos one past the size, so callers must
      // test pos with "<", not "!=".
      if (++pos < s.size()) take(s[pos]);
    } else if (!inquotes && iswhite(c)) {
      pendingblank = true;
    } else if (!inquotes && c == ';') {
      break;
    } else {
      take(c);
    }
  }
  return value;
}

bool isoneof(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

// --- the value with parameters ----------------------------------------------------

void TMimeContentHeader_AbstractBaseClass::sasstring(std::string_view newvalue) {
  // Parameters of the previous value do not survive, even when the new value has none.
  FPARAM.clear();
  size_t semi = newvalue.find(';');
  sverb(trimwhite(newvalue.substr(0, semi)));
  // Without a ";" the scan starts at the beginning, so a lone "charset=utf-8" goes to sverb as a
  // whole and is also stored as the parameter charset.
  size_t pos = semi == std::string_view::npos ? 0 : semi + 1;
  while (pos < newvalue.size()) {
    size_t eq = newvalue.find('=', pos);
    if (eq == std::string_view::npos) break;  // text without "=" is ignored
    std::string_view name = trimwhite(newvalue.substr(pos, eq - pos));
    pos = eq + 1;
    std::string value = readparamvalue(newvalue, pos);
    // A repeated name overwrites the earlier value but keeps its place in the list, so the last
    // one wins.
    sparamvalue(name, value);
    ++pos;  // behind the ";"
  }
}

void TMimeContentHeader_AbstractBaseClass::dropemptyparams() {
  std::erase_if(FPARAM, [](const auto& p) { return p.second.VALUE.empty(); });
}

// Writes values as stored, without folding or RFC 2231 encoding; asfoldedstring does both.
std::string TMimeContentHeader_AbstractBaseClass::gasstring() {
  dropemptyparams();
  std::string r = gverb();
  for (const auto& [name, param] : FPARAM) r += "; " + quote(name) + "=" + quote(param.VALUE);
  return r;
}

namespace {

// A value with bytes a header cannot carry as they are.
bool needs2231(std::string_view v) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and fail
  // the first test.
  return std::any_of(v.begin(), v.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b < 0x20 && b != '\t');
  });
}

// The parameter as RFC 2231 pieces ("name*=UTF-8''..." or, when that is
// longer than room, "name*0*=UTF-8''...", "name*1*=..."): the value recoded
// from its charset (code page 437 when none is set) to UTF-8 and
// percent-encoded; a piece never splits an escape.
std::vector<std::string> rfc2231pieces(const std::string& name, const TMimeParam& param, size_t room) {
  const std::string cs = param.CHARSET.empty() || !isknowncharset(param.CHARSET) ? "IBM437" : param.CHARSET;
  const std::string value = rfc2231encode(recodecharset(param.VALUE, mimegetcharsetfromname(cs), csUTF8));
  // The 2 counts the "*=" between name and value.
  if (name.size() + 2 + value.size() <= room) return {name + "*=" + value};
  std::vector<std::string> pieces;
  size_t k = 0;
  for (int n = 0; k < value.size(); ++n) {
    std::string piece = name + "*" + std::to_string(n) + "*=";
    const size_t head = piece.size();
    while (k < value.size()) {
      // A "%" in value always starts an escape of three characters, because rfc2231encode also
      // escapes a literal "%".
      const size_t unit = value[k] == '%' ? 3 : 1;
      // The first condition lets every piece take at least one unit even if the name alone fills
      // the room; without it the outer loop would never end. Example: name "filename", room 74, 20
      // escapes. Piece 0 has a head of 12, then "UTF-8''" (7) and 18 escapes (54), 73 in all;
      // piece 1 takes the other two.
      if (piece.size() > head && piece.size() + unit > room) break;
      piece.append(value, k, unit);
      k += unit;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace

// Expects text that is already UTF-8, since the label is written without a check. Blanks, "*", "'"
// and "%" are among the characters escaped, as the last three have a meaning in the syntax: "a b"
// gives UTF-8''a%20b.
std::string rfc2231encode(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "UTF-8''";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        std::string_view("!#$&+-.^_`|~").find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string TMimeContentHeader_AbstractBaseClass::asfoldedstring(int32_t maxfirstlen, int32_t maxlen,
                                                                 std::string_view eol, bool userfc2231) {
  dropemptyparams();
  std::string r = gverb();
  size_t linestart = 0;
  // The first line has its own limit because r holds only the value, not the header name that
  // stands before it.
  int64_t limit = maxfirstlen;
  for (const auto& [name, param] : FPARAM) {
    std::vector<std::string> texts;
    // Only encoded parameters can be split into pieces; a quoted one stays whole however long it
    // is. The floor of 20 keeps room positive when maxlen is tiny.
    if (userfc2231 && needs2231(param.VALUE) && mayencodeparam(name))
      texts = rfc2231pieces(fnlower(name), param, static_cast<size_t>(std::max(maxlen - 4, 20)));
    else
      texts.push_back(quote(name) + "=" + quote(param.VALUE));
    for (const std::string& text : texts) {
      // The 3 stands for "; " before the text and a ";" that may follow it. With "text/plain" (10)
      // and a text of 21 the sum is 34: a limit of 34 folds, a limit of 35 keeps one line. After a
      // fold the text is added without a further test, so an overlong one gets a line that exceeds
      // the limit.
      if (static_cast<int64_t>(r.size() - linestart + text.size() + 3) >= limit) {
        r += ";";
        r += eol;
        r += " ";
        linestart = r.size() - 1;  // the blank is the line's first character
        limit = maxlen;
      } else {
        r += "; ";
      }
      r += text;
    }
  }
  return r;
}

// Adds an empty parameter when the name is not found, so it must not be used just to look; an
// entry left empty disappears at the next output. Use the reference before FPARAM changes again.
TMimeParam& TMimeContentHeader_AbstractBaseClass::gparam(std::string_view name) {
  for (auto& [n, param] : FPARAM)
    if (sametext(n, name)) return param;
  return FPARAM.emplace_back(std::string(name), TMimeParam()).second;
}

// Adds nothing, and gives an empty string both for a missing parameter and for an empty one.
std::string TMimeContentHeader_AbstractBaseClass::gparamvalue(std::string_view name) const {
  for (const auto& [n, param] : FPARAM)
    if (sametext(n, name)) return param.VALUE;
  return {};
}

void TMimeContentHeader_AbstractBaseClass::sparamvalue(std::string_view name, std::string_view newvalue) {
  // Replaces the whole record, so a CHARSET set earlier for this parameter is not carried over.
  gparam(name) = TMimeParam(std::string(newvalue));
}

// --- Content-Type ------------------------------------------------------------------

bool TMimeContentType::mayencodeparam(std::string_view name) const {
  // These two are needed literally to split and decode the body, so asfoldedstring writes them
  // plain even if they hold 8-bit bytes.
  return !isoneof(fnlower(name), {"boundary", "charset"});
}

void TMimeContentType::sverb(std::string_view value) { mimecontenttypesplit(value, FMAINTYPE, FSUBTYPE); }

bool TMimeContentType::gneedcharset() const { return mimecontenttypeneedcharset(gverb()); }
bool TMimeContentType::gisencodeable() const { return mimecontenttypeisencodeable(gverb()); }
bool TMimeContentType::giscomposed() const { return mimecontenttypeiscomposed(gverb()); }

// --- Content-Disposition -------------------------------------------------------------

bool TMimeDisposition::mayencodeparam(std::string_view name) const {
  return !isoneof(fnlower(name), {"creation-date", "modification-date", "read-date", "size"});
}

std::string TMimeDisposition::gverb() const {
  // MimeDispositionNone is written as "inline" too, so an unknown word read by sverb does not come
  // back in the output.
  return FDISPO == TMimeDispositionType::MimeDispositionAttach ? "attachment" : "inline";
}

void TMimeDisposition::sverb(std::string_view value) {
  std::string v = fnlower(value);
  FDISPO = v == "inline"       ? TMimeDispositionType::MimeDispositionInline
           : v == "attachment" ? TMimeDispositionType::MimeDispositionAttach
                               : TMimeDispositionType::MimeDispositionNone;
}

// --- media types ---------------------------------------------------------------------

void mimecontenttypesplit(std::string_view ctype, std::string& main, std::string& sub) {
  // Both results are cleared before ctype is read, so ctype must not point into main or sub. An
  // empty ctype leaves both empty.
  main.clear();
  sub.clear();
  if (ctype.empty()) return;
  std::string_view head = ctype.substr(0, ctype.find(';'));
  size_t slash = head.find('/');
  if (slash != std::string_view::npos) {
    // The case is kept here: "Text/HTML; charset=x" gives "Text" and "HTML". Callers that compare
    // use splitlower.
    main = trimwhite(head.substr(0, slash));
    sub = trimwhite(head.substr(slash + 1));
    return;
  }
  // A bare word, as older software writes it.
  std::string lower = fnlower(ctype);
  std::string bare(head);
  if (lower == "tex" || lower == "troff") {
    main = "text";
    sub = "x-" + bare;
  } else if (lower == "postscript" || lower == "sgml" || lower.starts_with("x-")) {
    // These words need no prefix: "postscript" gives application/postscript and "x-foo" stays as
    // it is, while "zip" falls through to application/x-zip.
    main = "application";
    sub = bare;
  } else {
    main = "application";
    sub = "x-" + bare;
  }
}

namespace {

// Main and subtype in lower case.
std::pair<std::string, std::string> splitlower(std::string_view ctype) {
  std::string main, sub;
  mimecontenttypesplit(ctype, main, sub);
  return {fnlower(main), fnlower(sub)};
}

}  // namespace

bool mimecontenttypeneedcharset(std::string_view ctype) {
  // Entries in both lists must be lower case, since they are compared with the lowered subtype.
  // This list holds exceptions to a yes, the next one exceptions to a no.
  static const std::initializer_list<std::string_view> kTextWithout = {
      "parityfec", "rfc822-headers",      "rtf",         "t140", "vnd.dmclientscript", "vnd.fly", "vnd.latex-z",
      "vnd.ms-mediapackage", "vnd.motorola.reflex", "prs.lines.tag"};
  static const std::initializer_list<std::string_view> kApplicationWith = {
      "edi-consent",
      "edi-x12",
      "edifact",
      "prs.alvestrand.titrax-sheet",
      "sgml-open-catalog",
      "vnd.commerce-battelle",
      "vnd.dpgraph",
      "vnd.mozilla.xul+xml",
      "vnd.msign",
      "vnd.uplanet.alert",
      "vnd.uplanet.alert-wbxml",
      "vnd.uplanet.bearer-choice-wbxml",
      "vnd.uplanet.bearer-choice",
      "vnd.uplanet.cacheop",
      "vnd.uplanet.cacheop-wbxml",
      "vnd.uplanet.channel",
      "vnd.uplanet.channel-wbxml",
      "vnd.uplanet.list",
      "vnd.uplanet.list-wbxml",
      "vnd.uplanet.listcmd",
      "vnd.uplanet.listcmd-wbxml",
      "vnd.vnd.wap.sic",
      "vnd.vnd.wap.slc",
      "vnd.wap.wbxml",
      "vnd.wap.wmlc",
      "vnd.wap.wmlscriptc",
      "beep+xml",
      "iotp",
      "xml",
      "xml-external-parsed-entity",
      "xml-dtd"};
  auto [main, sub] = splitlower(ctype);
  if (main == "text") return !isoneof(sub, kTextWithout);
  if (main == "application") return isoneof(sub, kApplicationWith);
  return main == "image" && sub == "vnd.wap.wbmp";
}

bool mimecontenttypeisencodeable(std::string_view ctype) {
  auto [main, sub] = splitlower(ctype);
  // RFC 2045 allows no base64 or quoted-printable on composite types; BinHex data, tested next, is
  // already encoded as text.
  if (main == "message" || main == "multipart") return false;
  return !(main == "application" && sub == "mac-binhex40");
}

bool mimecontenttypeiscomposed(std::string_view ctype) {
  auto [main, sub] = splitlower(ctype);
  // Other message subtypes, such as message/delivery-status, do not count as composed.
  return main == "multipart" || (main == "message" && sub == "rfc822");
}

// --- boundaries ----------------------------------------------------------------------

std::string mimecreatemultipartboundary(std::string_view seed) {
  static std::mutex lock;
  static std::mt19937 random{std::random_device{}()};
  static uint16_t counter = 0;
  // Guards both the generator and the counter, so it must be held before either is touched.
  std::lock_guard<std::mutex> guard(lock);

  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // Packs the day into 16 bits: 32 slots per month, 384 per year. 5 March 2024 gives 4 + 2 * 32 +
  // 44 * 384 = 16964; the largest value, 63358, still fits.
  uint32_t date = static_cast<uint16_t>((today.tm_mday - 1) + today.tm_mon * 32 + ((today.tm_year + 1900) % 165) * 384);
  ++counter;  // wraps from 65535 to 0
  auto below = [](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };

  std::string r = "=_";
  // 16 bits of date and the upper 14 bits of the counter make 30 bits.
  r += b30((date << 14) + (counter >> 2u));
  // Again 30 bits: the counter's low two on top, 12 random ones, then the checksum of seed. The
  // counter restarts with each process, so the random bits are what separates two processes on the
  // same day.
  r += b30((uint32_t{counter} & 3u) << 28 | below(4096) << 16 | crc16strdw(seed));
  while (r.size() < 55) r += b30(below(32768) << 15 | below(32768));
  // A boundary takes digits, letters and a few marks only: "$" becomes
  // "_", which the alphabet lacks, so boundaries stay distinct.
  std::replace(r.begin(), r.end(), '$', '_');
  return r;
}

}  // namespace dunrik
