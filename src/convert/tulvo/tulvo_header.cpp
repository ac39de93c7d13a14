/*
 * Turns the header block at the start of a ZConnect buffer into a zheader, and a zheader back into
 * such a block. makeheader walks the buffer line by line, splits each line at its first colon and
 * stores the known keys, many of them cut to a field width; lenvalue, storeabs and repeated serve
 * the keys that need more than a cut. Through size it tells the caller where the body begins, and
 * it keeps a malformed block apart from one that merely runs past the buffer. headerblock passes
 * its values through one helper, so that they cannot break the line structure.
 */
#include "convert/tulvo/tulvo_header.h"

#include <algorithm>

#include "base/datetime.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "platform/path.h"

namespace dunrik::tulvo {

namespace {

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// "LEN" must be a plain decimal number: digits, an optional sign.
bool lenvalue(const std::string& s, int32_t& v)
{
  if (s.empty()) return false;
  size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  // A lone sign is no number. Ten digits are enough for 2147483647 and keep n far from the limit
  // of int64_t; leading zeros count towards the ten.
  if (i == s.size() || s.size() - i > 10) return false;
  int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
  }
  if (s[0] == '-') n = -n;
  // 9999999999 passes the digit count and fails here. v is written only on success, so a refused
  // "LEN" leaves groesse at 0.
  if (n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int32_t>(n);
  return true;
}

void storeabs(zheader& hd, const std::string& value)
{
  // The first " (" divides the value: "a@b (Jo Doe)" gives the address "a@b" and the name "Jo
  // Doe". Without it the whole value is the address.
  const size_t p = value.find(" (");
  if (p == std::string::npos) {
    hd.absender = cut(value, 79);
    hd.realname.clear();
    return;
  }
  hd.absender = cut(value.substr(0, p), 79);
  // The name runs up to the value's last character, the ")".
  std::string name = value.substr(p + 2);
  // A value ending in " (" leaves an empty name, on which pop_back would be undefined.
  if (!name.empty()) name.pop_back();
  hd.realname = cut(trimtext(name), 40);
}

// A line that may stand once and stood before: the first one counts, as in
// the message base's reader.
bool repeated(const std::string& key, uint32_t& seen)
{
  // The index of a key is its bit in seen: "ABS" is bit 0, "LEN" bit 5. A key not listed here,
  // such as "EMP" or "BEZ", may repeat, and its last line wins.
  static const char* const kOnce[] = {"ABS", "BET", "CRYPT", "EDA", "FILE", "LEN", "MID", "PRIO", "ROT"};
  for (uint32_t i = 0; i < std::size(kOnce); ++i)
    if (key == kOnce[i]) {
      const bool before = (seen >> i) & 1;
      seen |= 1u << i;
      return before;
    }
  return false;
}

}  // namespace

void clearheader(zheader& hd) { hd = zheader(); }

void makeheader(std::string_view buf, int32_t& size, zheader& hd, bool& ok, bool* incomplete)
{
  // Clearing first lets a caller pass the same hd again after a retry with a larger buffer.
  clearheader(hd);
  hd.typ = "T";
  ok = true;
  if (incomplete) *incomplete = false;
  bool haslen = false, lenok = true;
  uint32_t seen = 0;
  size_t off = 0;
  for (;;) {
    const size_t cr = buf.find('\r', off);
    // The byte after the CR must be in the buffer too, since a line end takes two bytes; a CR as
    // the last byte therefore counts as incomplete.
    if (cr == std::string_view::npos || cr + 1 >= buf.size()) {
      // No line end within what the caller read.
      ok = false;
      if (incomplete) *incomplete = true;
      off = buf.size();
      break;
    }
    const std::string_view line = buf.substr(off, cr - off);
    // Stepping over the line end before the test for an empty line makes size include the closing
    // CR LF: "LEN: 5", CR LF, CR LF gives 10.
    off = cr + 2;
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      // More input would not mend this line, so incomplete stays false and the caller need not
      // read on.
      ok = false;
      break;
    }
    const std::string key = fnupper(line.substr(0, colon));
    // Text values (a name at the start of "ABS", a subject) keep a section
    // sign or pilcrow at their ends.
    const std::string value = trimtext(line.substr(colon + 1));
    if (repeated(key, seen)) continue;
    // A line that starts with ":" has an empty key; key[0] is then NUL, and the line matches
    // nothing below.
    if (key[0] == 'X') {
      if (key == "X-DW-NTP")
        hd.netztyp = static_cast<uint8_t>(clamp(ival(value), 0, 99));
      else if (key == "X-DW-ORGMID")
        hd.org_msgid = cut(value, 120);
      else if (key == "X-DW-ORGREF")
        hd.org_xref = cut(value, 120);
      else if (key == "X-DW-ATT")
        hd.attrib = static_cast<uint16_t>(hexval(cut(value, 4)));
      else if (key == "X-DW-FTO")
        hd.fido_to = cut(value, 36);
      else if (key == "X-CHARSET" || key == "X-DW-CHARSET")
        hd.x_charset = cut(value, 25);
      else if (key == "X-DW-CTL")
        hd.dunrikctl = ival(value);
    } else if (key == "EMP") {
      hd.empfaenger = cut(value, 79);
    } else if (key == "BET") {
      hd.betreff = cut(value, 72);
    } else if (key == "ABS") {
      storeabs(hd, value);
    } else if (key == "EDA") {
      hd.zdatum = cut(value, 17);
      hd.datum = zctozdatum(value);
    } else if (key == "ROT") {
      hd.pfad = value;
    } else if (key == "MID") {
      hd.msgid = cut(value, 120);
    } else if (key == "BEZ") {
      hd.ref = cut(value, 120);
    } else if (key == "BIN") {
      hd.typ = "B";
    } else if (key == "LEN") {
      haslen = true;
      lenok = lenvalue(value, hd.groesse);
    } else if (key == "MAILER") {
      hd.programm = value;
    } else if (key == "FILE") {
      hd.datei = cut(value, 20);
    } else if (key == "PRIO") {
      hd.prio = static_cast<uint8_t>(clamp(ival(value), 0, 20));
    } else if (key == "F-TO") {
      hd.fido_to = cut(value, 36);
    } else if (key == "CHARSET") {
      hd.charset = cut(value, 25);
    } else if (key == "CRYPT") {
      hd.pgpencode = true;
    } else if (key == "CRYPT-CONTENT-CHARSET") {
      hd.crypt_charset = cut(value, 25);
    } else if (key == "SIGNED") {
      hd.pgpsigned = fnupper(value).find("PGP") != std::string::npos;
    }
  }
  size = static_cast<int32_t>(std::min<size_t>(off, INT32_MAX));
  // Without a usable length the next message cannot be found.
  if (!haslen || !lenok || hd.groesse < 0) ok = false;
}

std::string headerblock(const zheader& hd, const std::vector<std::string>& via)
{
  std::string out;
  auto wr = [&out](std::string_view key, std::string_view value) {
    out += key;
    // A CR or LF inside a value would end the line early and turn the rest into a header line of
    // its own.
    for (char c : value) out += textcontrol(c) ? '_' : c;
    out += "\r\n";
  };
  wr("EMP: ", hd.empfaenger);
  wr("ABS: ", hd.realname.empty() ? hd.absender : hd.absender + " (" + hd.realname + ")");
  wr("BET: ", hd.betreff);
  wr("ROT: ", hd.pfad);
  wr("MID: ", hd.msgid);
  wr("EDA: ", ztozcdatumntz(hd.datum));
  // The number is written as the caller set it. A reader finds the next message by it, so it must
  // equal the byte count of the body that follows.
  wr("LEN: ", std::to_string(hd.groesse));
  if (hd.typ == "B") wr("TYP: BIN", "");
  if (!hd.datei.empty()) wr("FILE: ", hd.datei);
  if (!hd.ref.empty()) wr("BEZ: ", hd.ref);
  if (!hd.programm.empty()) wr("MAILER: ", hd.programm);
  if (hd.prio != 0) wr("PRIO: ", std::to_string(hd.prio));
  if (hd.pgpencode) wr("CRYPT: PGP", "");
  if (hd.pgpencode && !hd.crypt_charset.empty()) wr("Crypt-Content-Charset: ", hd.crypt_charset);
  if (hd.pgpsigned) wr("SIGNED: PGPCLEAR", "");
  for (const std::string& v : via) wr("F-Via: ", v);
  wr("X_C:", "");
  wr("X-DW-NTP: ", std::to_string(hd.netztyp));
  if (hd.attrib != 0) wr("X-DW-ATT: ", hex(hd.attrib, 4));
  if (!hd.fido_to.empty()) wr("F-TO: ", hd.fido_to);
  if (!hd.fido_flags.empty()) wr("X-Fido-Flags: ", hd.fido_flags);
  if (!hd.x_charset.empty()) wr("X-DW-Charset: ", hd.x_charset);
  if (!hd.org_msgid.empty()) wr("X-DW-ORGMID: ", hd.org_msgid);
  if (!hd.org_xref.empty()) wr("X-DW-ORGREF: ", hd.org_xref);
  if (hd.dunrikctl != 0) wr("X-DW-CTL: ", std::to_string(hd.dunrikctl));
  out += "\r\n";
  // A missing message ID is only logged; the block is returned all the same.
  if (hd.msgid.empty())
    debuglog("zftools", "No msgid: " + hd.empfaenger + " " + hd.absender + " " + hd.betreff, 2);
  return out;
}

}  // namespace dunrik::tulvo
