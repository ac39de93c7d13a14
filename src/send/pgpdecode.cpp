#include "send/pgpdecode.h"

#include <filesystem>
#include <string_view>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/stream.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/mimeheadervalue.h"
#include "platform/system.h"
#include "send/pgp.h"
#include "send/pgpkeys.h"
#include "send/pgpwork.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dw_pgp";
constexpr int kErrNoDecrypt = 3004;
constexpr int kErrSigCheck = 3006;
constexpr int kErrBadSig = 3007;
constexpr int kErrPartlySigned = 3008;
constexpr int kErrNotSendersKey = 3009;
constexpr int kErrNotCertified = 3010;
constexpr int kErrKeyRevoked = 3011;
constexpr int kErrKeyExpired = 3012;
constexpr int kErrNoSignerKey = 3013;
constexpr int kErrSeconds = 30;

// The flag bits of the MSGS field "Flags" for the signature result: good,
// bad, and good but covering only part of the text.
constexpr int32_t kFlagSigOk = 1, kFlagSigBad = 2, kFlagSigPartly = 0x800;
// Good, but made by a key that is not the sender's, or by one whose
// owner GnuPG does not vouch for, or by the sender's key that is revoked
// or has expired; and a signature that could not be checked.
constexpr int32_t kFlagSigOther = 0x1000, kFlagSigUncertified = 0x2000;
constexpr int32_t kFlagSigUnchecked = 0x4000, kFlagSigRevoked = 0x8000, kFlagSigExpired = 0x10000;
constexpr int32_t kFlagsVerdict = kFlagSigOk | kFlagSigBad | kFlagSigPartly | kFlagSigOther | kFlagSigUncertified |
                                  kFlagSigUnchecked | kFlagSigRevoked | kFlagSigExpired;

void orflag(int field, int32_t bits) { dbwritenint(mbase, field, dbreadintn(mbase, field) | bits); }

// The program's verdict "bad signature": PGP 2.6 says so with exit code
// 18; GnuPG with 1 (2 and above are other failures).
bool badsignature(PgpVersion v, long rc) { return v == PgpVersion::gnupg ? rc == 1 : rc == 18; }

// Keeps the key of the message's header while it is rewritten.
struct SavedKey {
  SavedKey() { pgp_beginsavekey(); }
  ~SavedKey() { pgp_endsavekey(); }
  SavedKey(const SavedKey&) = delete;
  SavedKey& operator=(const SavedKey&) = delete;
};

// The stored text from the end of the header on.
std::string storedbody()
{
  const int32_t msgsize = dbreadintn(mbase, mb_msgsize);
  const int32_t groesse = dbreadintn(mbase, mb_groesse);
  TMemoryStream m;
  xreads(std::max<int32_t>(0, msgsize - groesse), m);
  return streamtext(m);
}

// Where the header block of a MIME entity ends (npos: it has none), and in
// skip the length of the empty line that ends it.
std::size_t headerend(std::string_view s, std::size_t& skip)
{
  std::size_t end = s.find("\r\n\r\n");
  skip = 4;
  if (end == std::string_view::npos || s.find("\n\n") < end) {
    end = s.find("\n\n");
    skip = 2;
  }
  return end;
}

// A PGP/MIME body decrypts to a whole MIME entity: its header lines go
// into the header, the rest is the new body. False when the text holds no
// header block.
bool takeinnerentity(THeader& hd, std::string& plain)
{
  std::size_t skip = 0;
  const std::size_t end = headerend(plain, skip);
  if (end == std::string::npos) return false;
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < end;) {
    std::size_t e = plain.find('\n', pos);
    if (e == std::string::npos || e > end) e = end;
    std::string line = plain.substr(pos, e - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = e + 1;
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
      lines.back() += line;
    else
      lines.push_back(line);
  }
  mimedata mime;
  for (const std::string& l : lines) {
    const std::size_t c = l.find(':');
    if (c == std::string::npos) return false;
    const std::string name = lower437(trim(l.substr(0, c))), value = trim(l.substr(c + 1));
    if (name == "content-type") mime.ctype = value;
    else if (name == "content-transfer-encoding") mime.encoding = mimegetencodingfromname(value);
    else if (name == "content-disposition") mime.disposition = value;
    else if (name == "content-description") mime.description = value;
  }
  if (mime.ctype.empty()) mime.ctype = "text/plain";
  hd.mime.ctype = mime.ctype;
  hd.mime.encoding = mime.encoding;
  hd.mime.disposition = mime.disposition;
  hd.mime.description = mime.description;
  hd.boundary = TMimeContentType(mime.ctype).gboundary();
  plain.erase(0, end + skip);
  return true;
}

// The body of a single MIME part decoded from its transfer encoding; the
// header says text or data, and in which charset.
void storesinglepart(THeader& hd, std::string& body)
{
  const TMimeEncoding enc = hd.mime.encoding;
  if (enc == TMimeEncoding::MimeEncodingQuotedPrintable || enc == TMimeEncoding::MimeEncodingBase64) {
    std::string out;
    for (std::size_t pos = 0; pos < body.size();) {
      std::size_t e = body.find('\n', pos);
      const std::size_t next = e == std::string::npos ? body.size() : e + 1;
      if (e == std::string::npos) e = body.size();
      std::string_view line(body.data() + pos, e - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (enc == TMimeEncoding::MimeEncodingBase64)
        decodebase64append(out, trim(line));
      else
        decodequotedprintableappend(out, line);
      pos = next;
    }
    body.swap(out);
  }
  TMimeContentType ct(hd.mime.ctype);
  const bool text = mimecontenttypeneedcharset(hd.mime.ctype);
  hd.typ = text ? "T" : "B";
  hd.mime.encoding = text ? TMimeEncoding::MimeEncoding8Bit : TMimeEncoding::MimeEncodingBinary;
  if (text && !ct.gcharset().empty()) {
    hd.x_charset = ct.gcharset();
    hd.charset = mimecharsettozc(hd.x_charset);
  }
}

// Decryption with output: the header describes the plain body, and the
// message is rewritten with it (badsig: its header marks the signature
// bad). False when the store refused the text.
bool storedecrypted(THeader& hd, const PgpWorkDir& wd, const std::string& out, bool badsig)
{
  const SavedKey key;
  const int32_t oldgroesse = hd.groesse;
  std::error_code ec;
  hd.groesse = static_cast<int32_t>(std::filesystem::file_size(out, ec));
  hd.komlen = hd.crypt.komlen;
  hd.crypt.komlen = 0;
  hd.typ = isbinaryfile(out) ? "B" : "T";
  hd.crypt.typ.clear();
  // The method goes too: the header writer would announce an encrypted
  // body again.
  hd.crypt.method.clear();
  hd.pgpflags &= static_cast<uint16_t>(~(fPGP_encoded | fPGP_signed | fPGP_clearsig));
  if (!hd.crypt.charset.empty()) {
    hd.charset = upper437(hd.crypt.charset);
    hd.crypt.charset.clear();
  }
  if (badsig) hd.pgpflags |= fPGP_sigerr;
  std::optional<std::string> plain = PgpWorkDir::read(out);
  if (plain && lower437(hd.mime.ctype).starts_with("multipart/encrypted") && takeinnerentity(hd, *plain)) {
    if (lower437(hd.mime.ctype).starts_with("multipart/")) {
      // A MIME body: its type and transfer encoding stay in the header.
      hd.typ = "M";
    } else {
      // One part is stored as an incoming mail of that type is: decoded,
      // typed, and in the charset its type names.
      storesinglepart(hd, *plain);
    }
    hd.groesse = static_cast<int32_t>(plain->size());
  }
  TMemoryStream head;
  hd.WriteToStream(head);
  bool stored = false;
  if (plain) {
    const std::string msg = wd.create("PGP_MSG", head.data() + *plain);
    std::filesystem::remove(out, ec);
    if (!msg.empty() && xwrite(msg)) {
      wrkilled();
      dbwritenint(mbase, mb_typ, static_cast<uint8_t>(hd.typ == "M" ? 'T' : hd.typ[0]));
      dbwritenstr(mbase, mb_mimetyp, lower437(trim(hd.mime.ctype.substr(0, hd.mime.ctype.find(';')))));
      dbwritenint(mbase, mb_groesse, hd.groesse);
      orflag(mb_unversandt, 4);
      stored = true;
    }
  }
  dbflush(mbase);
  hd.groesse = oldgroesse;
  return stored;
}

// The lines of a text with the offset each begins at; a line ends at LF
// (a CR before it is no part of the line).
struct Line {
  std::size_t begin, end, next;  // text [begin, end), next line at next
  std::string_view text;
};
std::vector<Line> linesof(std::string_view s)
{
  std::vector<Line> r;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t lf = s.find('\n', pos);
    const std::size_t next = lf == std::string_view::npos ? s.size() : lf + 1;
    if (lf == std::string_view::npos) lf = s.size();
    const std::size_t end = lf > pos && s[lf - 1] == '\r' ? lf - 1 : lf;
    r.push_back({pos, end, next, s.substr(pos, end - pos)});
    pos = next;
  }
  return r;
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Whether the body holds text outside its armored block, before it or
// behind it: such text is not covered by the signature found inside. A
// body without an armor line has nothing outside.
bool textoutsidearmor(std::string_view body)
{
  const std::vector<Line> lines = linesof(body);
  std::size_t first = lines.size();
  for (std::size_t i = 0; i < lines.size() && first == lines.size(); ++i)
    if (lines[i].text.starts_with("-----BEGIN PGP ")) first = i;
  if (first == lines.size()) return false;
  std::string_view kind = lines[first].text.substr(15);
  kind = kind.substr(0, kind.find("-----"));
  const std::string end =
      "-----END PGP " + std::string(kind == "SIGNED MESSAGE" ? "SIGNATURE" : kind) + "-----";
  for (std::size_t i = first + 1; i < lines.size(); ++i)
    if (lines[i].text.starts_with(end))
      return !blank(body.substr(0, lines[first].begin)) || !blank(body.substr(lines[i].next));
  return true;  // a block that never ends covers nothing behind its start
}

// Whether the text holds a clear-signed or a signed (or encrypted) block.
bool hassignedblock(std::string_view body)
{
  for (const Line& l : linesof(body))
    if (l.text.starts_with("-----BEGIN PGP SIGNED MESSAGE-----") || l.text.starts_with("-----BEGIN PGP MESSAGE-----"))
      return true;
  return false;
}

// A PGP/MIME signed body: the first part as it stands (the line break
// before the next delimiter belongs to the delimiter) and the armored
// signature of the second. False when the body is not two parts of which
// the second is an "application/pgp-signature".
bool signedparts(std::string_view body, const std::string& boundary, std::string& data, std::string& sig)
{
  if (boundary.empty()) return false;
  const std::string delim = "--" + boundary;
  std::vector<std::string_view> parts;
  std::size_t start = std::string_view::npos;
  bool closed = false;
  for (const Line& l : linesof(body)) {
    if (!l.text.starts_with(delim)) continue;
    const std::string_view rest = l.text.substr(delim.size());
    const bool close = rest.starts_with("--");
    if (!blank(close ? rest.substr(2) : rest)) continue;
    if (start != std::string_view::npos) {
      std::size_t e = l.begin;
      if (e > start && body[e - 1] == '\n') --e;
      if (e > start && body[e - 1] == '\r') --e;
      parts.push_back(body.substr(start, e - start));
    }
    if (close) {
      closed = true;
      break;
    }
    start = l.next;
  }
  if (!closed || parts.size() != 2) return false;
  const std::string_view second = parts[1];
  std::size_t skip = 0;
  const std::size_t hdrend = headerend(second, skip);
  if (hdrend == std::string_view::npos) return false;
  if (lower437(std::string(second.substr(0, hdrend))).find("application/pgp-signature") == std::string::npos)
    return false;
  data = std::string(parts[0]);
  sig = std::string(second.substr(hdrend + skip));
  return true;
}

// What GnuPG's status lines say of the signatures it met: none, a good
// one (also one whose key is revoked or expired, which GnuPG counts good),
// a bad one, or one it could not check (nokey: the key is not in the
// ring). The user id the good signature names and the primary key's
// fingerprint.
struct SigStatus {
  enum class Kind { none, good, bad, error } kind = Kind::none;
  bool revoked = false, expired = false, nokey = false;
  std::string uid, fpr;
};
SigStatus sigstatusof(const std::string& statusfile)
{
  SigStatus r;
  const std::optional<std::string> st = PgpWorkDir::read(statusfile);
  if (!st) return r;
  using K = SigStatus::Kind;
  // A bad signature outweighs everything; one that could not be checked
  // outweighs a good one beside it.
  auto worse = [&r](K k) {
    if (k == K::bad || (k == K::error && r.kind != K::bad) || r.kind == K::none) r.kind = k;
  };
  for (const Line& l : linesof(*st)) {
    std::string_view t = l.text;
    if (!t.starts_with("[GNUPG:] ")) continue;
    t.remove_prefix(9);
    const std::size_t sp = t.find(' ');
    const std::string_view word = t.substr(0, sp), rest = sp == std::string_view::npos ? "" : t.substr(sp + 1);
    if (word == "GOODSIG" || word == "EXPSIG" || word == "EXPKEYSIG" || word == "REVKEYSIG") {
      worse(K::good);
      r.revoked = r.revoked || word == "REVKEYSIG";
      r.expired = r.expired || word == "EXPSIG" || word == "EXPKEYSIG";
      const std::size_t idend = rest.find(' ');
      if (idend != std::string_view::npos) r.uid = std::string(rest.substr(idend + 1));
    } else if (word == "VALIDSIG") {
      // The primary key's fingerprint stands last (the signing key's first).
      const std::vector<std::string_view> f = fieldsof(rest, ' ');
      r.fpr = std::string(f.size() >= 10 ? f[9] : f[0]);
    } else if (word == "BADSIG") {
      worse(K::bad);
    } else if (word == "ERRSIG") {
      worse(K::error);
    } else if (word == "NO_PUBKEY") {
      r.nokey = true;
    }
  }
  return r;
}

// "signature OK" only for a key of the sender whose user id with the
// sender's address GnuPG rates marginal or better; what else is true
// otherwise: another person's key, the sender's key revoked or expired,
// or not certified.
enum class SignerVerdict { ok, notsender, uncertified, revoked, expired };
SignerVerdict judgesigner(const THeader& hd, const SigStatus& s)
{
  if (s.fpr.empty()) return SignerVerdict::uncertified;
  const std::string sender = mailaddressof(hd.absender);
  bool carries = false, valid = false, revoked = s.revoked, expired = s.expired;
  for (const GpgKey& k : gpgringkeys(s.fpr)) {
    if (upper437(k.fpr) != upper437(s.fpr)) continue;
    for (const GpgKey::Uid& u : k.uids) {
      if (sender.empty() || mailaddressof(u.text) != sender) continue;
      carries = true;
      revoked = revoked || k.validity == 'r' || u.validity == 'r';
      expired = expired || k.validity == 'e' || u.validity == 'e';
      valid = valid || u.validity == 'm' || u.validity == 'f' || u.validity == 'u';
    }
  }
  if (!carries) return SignerVerdict::notsender;
  if (revoked) return SignerVerdict::revoked;
  if (expired) return SignerVerdict::expired;
  return valid ? SignerVerdict::ok : SignerVerdict::uncertified;
}

// The result of a signature check goes into the record, in place of an
// earlier one: good (only when the signature covers the whole text and
// was made by the sender's valid key), good for part of it, good but by
// another key, a revoked, an expired or an uncertified one, bad, or not
// checked (the program could not tell, for one because the signer's key
// is not in the ring): that is no bad signature. GnuPG's status lines
// decide; for the other versions the exit code (18: bad).
void recordverdict(THeader& hd, PgpVersion v, long rc, bool partly, const std::string& status)
{
  dbwritenint(mbase, mb_flags, dbreadintn(mbase, mb_flags) & ~kFlagsVerdict);
  hd.pgpflags &= static_cast<uint16_t>(~(fPGP_sigok | fPGP_sigerr));
  using K = SigStatus::Kind;
  SigStatus st = v == PgpVersion::gnupg ? sigstatusof(status) : SigStatus{};
  if (st.kind == K::none) st.kind = rc == 0 ? K::good : badsignature(v, rc) ? K::bad : K::error;
  // A run that failed after a good signature checked nothing for certain.
  if (st.kind == K::good && rc != 0) st.kind = K::error;
  if (st.kind == K::good && partly) {
    trfehler(kErrPartlySigned, kErrSeconds);
    orflag(mb_flags, kFlagSigPartly);
  } else if (st.kind == K::good) {
    switch (judgesigner(hd, st)) {
      case SignerVerdict::ok:
        hd.pgpflags |= fPGP_sigok;
        orflag(mb_flags, kFlagSigOk);
        orflag(mb_netztyp, 0x4000);
        break;
      case SignerVerdict::notsender:
        trfehler1(kErrNotSendersKey, recodecharset(st.uid, csUTF8, csCP437), kErrSeconds);
        orflag(mb_flags, kFlagSigOther);
        break;
      case SignerVerdict::uncertified:
        trfehler(kErrNotCertified, kErrSeconds);
        orflag(mb_flags, kFlagSigUncertified);
        break;
      case SignerVerdict::revoked:
        trfehler(kErrKeyRevoked, kErrSeconds);
        orflag(mb_flags, kFlagSigRevoked);
        break;
      case SignerVerdict::expired:
        trfehler(kErrKeyExpired, kErrSeconds);
        orflag(mb_flags, kFlagSigExpired);
        break;
    }
  } else if (st.kind == K::bad) {
    trfehler(kErrBadSig, kErrSeconds);
    hd.pgpflags |= fPGP_sigerr;
    orflag(mb_flags, kFlagSigBad);
  } else {
    trfehler(st.nokey ? kErrNoSignerKey : kErrSigCheck, kErrSeconds);
    orflag(mb_flags, kFlagSigUnchecked);
  }
  dbflush(mbase);
}

// The first multipart/signed entity inside a MIME body: its boundary and
// its body (up to the end of the text). False when there is none.
bool nestedsigned(std::string_view body, std::string& boundary, std::string_view& inner)
{
  const std::vector<Line> lines = linesof(body);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lower437(std::string(lines[i].text)).starts_with("content-type:")) continue;
    // The header line with its continuation lines.
    std::string value(lines[i].text.substr(13));
    std::size_t j = i + 1;
    for (; j < lines.size() && !lines[j].text.empty() && (lines[j].text[0] == ' ' || lines[j].text[0] == '\t'); ++j)
      value += lines[j].text;
    TMimeContentType ct(trim(value));
    if (lower437(ct.gasstring()).rfind("multipart/signed", 0) != 0) continue;
    while (j < lines.size() && !lines[j].text.empty()) ++j;  // the rest of its header block
    if (j >= lines.size()) return false;
    boundary = ct.gboundary();
    inner = body.substr(lines[j].next);
    return !boundary.empty();
  }
  return false;
}

// A PGP/MIME signature: the first part is checked against the detached
// signature of the second, as the receiving side of the format does it.
// A signed entity inside another multipart body is checked the same way;
// its signature covers only part of the message.
void checkmimesignature(THeader& hd, PgpVersion v, const std::string& whole, bool wait)
{
  std::string boundary = TMimeContentType(hd.mime.ctype).gboundary();
  if (boundary.empty()) boundary = hd.boundary;
  std::string_view body = whole;
  const bool partly = !lower437(hd.mime.ctype).starts_with("multipart/signed");
  if (partly && !nestedsigned(whole, boundary, body)) boundary.clear();
  std::string data, sig;
  PgpWorkDir wd;
  PgpArgs a;
  if (wd.ok() && signedparts(body, boundary, data, sig)) {
    a.in = wd.create("PGP_IN.tmp", data);
    a.sig = wd.create("PGP_SIG.asc", sig);
    a.status = wd.path("PGP_STATUS");
  }
  std::optional<PgpCommand> c;
  if (!a.in.empty() && !a.sig.empty()) c = pgpcommand(v, PgpOp::verifydetached, a);
  if (!c) {
    debuglog(kBadge, "PGP/MIME signature not checked: no two parts, or no command for this version", 3);
    trfehler(kErrSigCheck, kErrSeconds);
    return;
  }
  long rc = -1;
  {
    const KeepBool keep(pgp_waitkey, wait);
    rc = runpgpcommand(v, *c);
  }
  debuglog(kBadge, "PGP/MIME signature check, exit code " + std::to_string(rc), 4);
  recordverdict(hd, v, rc, partly, a.status);
}

// One run of the decrypt row over body in the working directory: the exit
// code (-1 when nothing ran), the file the output is to be in, and the
// file of GnuPG's status lines. The input is gone afterwards; wait: the
// program's output on the screen waits for a key.
struct DecryptRun {
  long rc = -1;
  std::string outfile, status;
};
DecryptRun rundecrypt(PgpVersion v, const PgpWorkDir& wd, const std::string& body, bool passphrase, bool wait)
{
  PgpArgs a;
  a.in = wd.create(v == PgpVersion::other ? "PGP_IN.asc" : "PGP_IN.tmp", body);
  a.out = wd.path("PGP_OUT");
  a.status = wd.path("PGP_STATUS");
  a.passphrase = passphrase;
  DecryptRun r;
  r.outfile = a.out;
  r.status = a.status;
  if (!a.in.empty()) {
    const std::optional<PgpCommand> c = pgpcommand(v, PgpOp::decrypt, a);
    if (c) {
      r.outfile = c->outfile;
      const KeepBool keep(pgp_waitkey, wait);
      r.rc = runpgpcommand(v, *c);
    }
  }
  std::error_code ec;
  std::filesystem::remove(a.in, ec);
  return r;
}

// Whether a message carries a signature to check: a PGP/MIME signed
// entity, as a whole or inside, or a signed block in its text.
bool carriessignature(const THeader& hd, const std::string& body)
{
  const std::string ctype = lower437(hd.mime.ctype);
  if (ctype.starts_with("multipart/signed")) return true;
  std::string boundary;
  std::string_view inner;
  if (ctype.starts_with("multipart/")) return nestedsigned(body, boundary, inner);
  return hassignedblock(body);
}

// The signature check of the current message whose stored body is body;
// wait: the program's verdict on the screen waits for a key.
void checksignature(THeader& hd, PgpVersion v, const std::string& body, bool wait)
{
  if (lower437(hd.mime.ctype).starts_with("multipart/")) {
    checkmimesignature(hd, v, body, wait);
    return;
  }
  if (!hassignedblock(body)) {
    // A bare detached signature would make the program look for its data
    // elsewhere: there is nothing it could check here.
    debuglog(kBadge, "no signed block in the text, nothing checked", 3);
    trfehler(kErrSigCheck, kErrSeconds);
    return;
  }
  PgpWorkDir wd;
  if (!wd.ok()) {
    trfehler(kErrSigCheck, kErrSeconds);
    return;
  }
  const DecryptRun r = rundecrypt(v, wd, body, false, wait);
  debuglog(kBadge, "signature check, exit code " + std::to_string(r.rc), 4);
  // Without its output the program vouched for nothing.
  if (!existf(r.outfile))
    recordverdict(hd, v, r.rc == 0 ? -1 : r.rc, false, r.status);
  else
    recordverdict(hd, v, r.rc, textoutsidearmor(body), r.status);
}

}  // namespace

bool isbinaryfile(const std::string& fn)
{
  std::ifstream f(fn, std::ios::binary);
  char buf[2048];
  while (f) {
    f.read(buf, sizeof buf);
    const auto n = static_cast<std::size_t>(f.gcount());
    if (n == 0) break;
    if (testbin(buf, n)) return true;
  }
  return false;
}

void pgp_decodemessage(THeader& hd, bool sigtest)
{
  const PgpVersion v = pgpversionof(pgpversion);
  if (sigtest) {
    checksignature(hd, v, storedbody(), true);
    return;
  }
  PgpWorkDir wd;
  if (!wd.ok()) {
    trfehler(kErrNoDecrypt, kErrSeconds);
    return;
  }
  const DecryptRun r = rundecrypt(v, wd, storedbody(), !getenv("PASSPHRASE").empty(), pgp_waitkey);
  const long rc = r.rc;
  debuglog(kBadge, "decryption, exit code " + std::to_string(rc), 4);
  if (!existf(r.outfile)) {
    trfehler(kErrNoDecrypt, kErrSeconds);
    return;
  }
  // A signature inside the encrypted text is checked as that of a signed
  // message: GnuPG checks one of the encrypted data while it decrypts; a
  // signed text or PGP/MIME signed entity is checked on the decrypted
  // message.
  const SigStatus st = v == PgpVersion::gnupg ? sigstatusof(r.status) : SigStatus{};
  const bool signedinside = st.kind != SigStatus::Kind::none || badsignature(v, rc);
  const bool bad = st.kind == SigStatus::Kind::bad || (st.kind == SigStatus::Kind::none && badsignature(v, rc));
  if (!storedecrypted(hd, wd, r.outfile, bad)) return;
  if (signedinside) {
    recordverdict(hd, v, rc, false, r.status);
  } else {
    const std::string plain = storedbody();
    if (carriessignature(hd, plain)) checksignature(hd, v, plain, pgp_waitkey);
  }
}

void pgp_decodemsg(bool sigtest)
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  if (hds > 1) pgp_decodemessage(hd, sigtest);
  aufbau = true;
}

}  // namespace dunrik::send
