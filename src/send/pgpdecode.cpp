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
constexpr int kErrSeconds = 30;

// The flag bits of the MSGS field "Flags" for the signature result: good,
// bad, and good but covering only part of the text.
constexpr int32_t kFlagSigOk = 1, kFlagSigBad = 2, kFlagSigPartly = 0x800;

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

// Decryption with output: the header describes the plain body, and the
// message is rewritten with it. False when the store refused the text.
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
  if (badsig) {
    trfehler(kErrBadSig, kErrSeconds);
    hd.pgpflags |= fPGP_sigerr;
    orflag(mb_flags, kFlagSigBad);
  }
  std::optional<std::string> plain = PgpWorkDir::read(out);
  if (plain && lower437(hd.mime.ctype).starts_with("multipart/encrypted") && takeinnerentity(hd, *plain)) {
    // A MIME body: its type and transfer encoding stay in the header.
    hd.groesse = static_cast<int32_t>(plain->size());
    hd.typ = "M";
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

// The result of a signature check goes into the record: good (only when
// the signature covers the whole text), good for part of it, or bad;
// any other exit code is a check that could not be made.
void recordverdict(THeader& hd, PgpVersion v, long rc, bool partly)
{
  if (rc == 0 && partly) {
    trfehler(kErrPartlySigned, kErrSeconds);
    orflag(mb_flags, kFlagSigPartly);
  } else if (rc == 0) {
    hd.pgpflags |= fPGP_sigok;
    orflag(mb_flags, kFlagSigOk);
    orflag(mb_netztyp, 0x4000);
  } else {
    const bool bad = badsignature(v, rc);
    trfehler(bad ? kErrBadSig : kErrSigCheck, kErrSeconds);
    hd.pgpflags |= fPGP_sigerr;
    orflag(mb_flags, kFlagSigBad);
  }
  dbflush(mbase);
}

// A PGP/MIME signature: the first part is checked against the detached
// signature of the second, as the receiving side of the format does it.
void checkmimesignature(THeader& hd, PgpVersion v, const std::string& body)
{
  std::string boundary = TMimeContentType(hd.mime.ctype).gboundary();
  if (boundary.empty()) boundary = hd.boundary;
  std::string data, sig;
  PgpWorkDir wd;
  PgpArgs a;
  if (wd.ok() && signedparts(body, boundary, data, sig)) {
    a.in = wd.create("PGP_IN.tmp", data);
    a.sig = wd.create("PGP_SIG.asc", sig);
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
    const KeepBool wait(pgp_waitkey, true);
    rc = runpgpcommand(v, *c);
  }
  debuglog(kBadge, "PGP/MIME signature check, exit code " + std::to_string(rc), 4);
  recordverdict(hd, v, rc, false);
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
  PgpWorkDir wd;
  if (!wd.ok()) {
    trfehler(sigtest ? kErrSigCheck : kErrNoDecrypt, kErrSeconds);
    return;
  }
  const std::string body = storedbody();
  if (sigtest && lower437(hd.mime.ctype).starts_with("multipart/signed")) {
    checkmimesignature(hd, v, body);
    return;
  }
  PgpArgs a;
  a.in = wd.create(v == PgpVersion::other ? "PGP_IN.asc" : "PGP_IN.tmp", body);
  a.out = wd.path("PGP_OUT");
  a.passphrase = !sigtest && !getenv("PASSPHRASE").empty();
  long rc = -1;
  std::string outfile = a.out;
  if (!a.in.empty()) {
    const std::optional<PgpCommand> c = pgpcommand(v, PgpOp::decrypt, a);
    if (c) {
      outfile = c->outfile;
      const KeepBool wait(pgp_waitkey, sigtest || pgp_waitkey);
      rc = runpgpcommand(v, *c);
    }
  }
  std::error_code ec;
  if (sigtest) std::filesystem::remove(a.in, ec);
  const bool bad = badsignature(v, rc);
  debuglog(kBadge, std::string(sigtest ? "signature check" : "decryption") + ", exit code " + std::to_string(rc), 4);
  if (!existf(outfile)) {
    if (!sigtest) {
      trfehler(kErrNoDecrypt, kErrSeconds);
    } else {
      trfehler(bad ? kErrBadSig : kErrSigCheck, kErrSeconds);
      if (bad) {
        orflag(mb_flags, kFlagSigBad);
        dbflush(mbase);
      }
    }
    return;
  }
  if (!sigtest) {
    storedecrypted(hd, wd, outfile, bad);
    return;
  }
  recordverdict(hd, v, rc, textoutsidearmor(body));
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
