/*
 * Turns PGP public keys into header lines and back, and passes received keys to the external PGP
 * program. Outgoing, a key file becomes one Base64 line; incoming, that line or the extracted
 * message text becomes a file in a work directory, which the program then imports. The saved key's
 * path is the state these functions share: while it is set and its file exists, header lines carry
 * that key and not the own one. Saving and importing work on the message base's current record, so
 * callers position it first. The message base and the header writer get in through two hook
 * objects, installed at the end.
 */
#include "send/pgpkeys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "dwlib/stream.h"
#include "msgbase/boxnettype.h"
#include "msgbase/control.h"
#include "msgbase/extract.h"
#include "msgbase/boards.h"
#include "msgbase/upcalls.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgformat/header.h"
#include "msgformat/upcalls.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "platform/system.h"
#include "send/copylist.h"
#include "send/dosend.h"
#include "send/pgp.h"
#include "send/pgpdecode.h"
#include "send/pgpwork.h"
#include "send/msgbasecomposer.h"
#include "send/sendforms.h"
#include "send/upcalls.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dw_pgp";
constexpr int kKeyMsg = 3000, kRequest = 3001, kLog = 3002;
constexpr int kErrNoPgpNet = 3003, kErrNoKey = 3005;
constexpr int kRequestHelp = 93;

std::string savekey;  // the saved key's file, or empty

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned b64value(char c)
{
  // The length 64 leaves out the closing NUL of the alphabet. Otherwise a NUL byte in the input
  // would count as 64 and spill into the neighbouring six bits.
  const char* p = std::char_traits<char>::find(kAlphabet, 64, c);
  return p ? static_cast<unsigned>(p - kAlphabet) : 0;
}

std::string ownkeyfile() { return dospathnew(ownpath + "PGP-KEY.BIN"); }

// A file of the private temporary directory holding data (0600, made
// exclusively); its path, or empty.
std::string privatefile(const std::string& data)
{
  // mkstemp replaces the X characters in place, so tmpl holds the real file name afterwards.
  std::string tmpl = privatetempdir() + "keyXXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return {};
  bool ok = ::fchmod(fd, 0600) == 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty data
  // skips the loop and gives an empty file, which counts as success.
  for (std::size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // A write error may only show up at close, so a failed close discards the file as well.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return {};
  }
  return tmpl;
}

// The stored message (header and body) as it stands in its store.
std::string rawmessage()
{
  TMemoryStream m;
  xreads(0, m);
  return streamtext(m);
}

// A text file for the send procedure: the lines with CR LF.
std::string textof(std::initializer_list<std::string> lines)
{
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

bool sendtext(const PgpWorkDir& wd, const std::string& to, const std::string& subject, const std::string& text,
              uint16_t sendflags, const SendRequest& route)
{
  const std::string fn = wd.create("PGP_TXT", text);
  if (fn.empty()) return false;
  // route is copied first and then partly overwritten: the fields set below always win, and only
  // the others reach the send procedure. The text file belongs to wd, which must outlive the call.
  SendRequest a = route;
  a.pm = true;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = to;
  a.betreff = subject;
  a.dwid = true;
  a.sendflags = sendflags;
  return dosend(a);
}

void runrow(PgpOp op, const std::string& keyfile)
{
  const PgpVersion v = pgpversionof(pgpversion);
  PgpArgs a;
  a.in = keyfile;
  const std::optional<PgpCommand> c = pgpcommand(v, op, a);
  if (!c) {
    debuglog(kBadge, "user id not usable on a command line, nothing run", 2);
    return;
  }
  runpgpcommand(v, *c);
}

// The request dialog's test of its field: a user address (boards are no
// key owners); a user not yet known is taken as typed, not created.
bool requesttest(std::string& s)
{
  s = trim(s);
  if (s.empty()) {
    errsound();
    return false;
  }
  // An address with '@' that is already a known user passes at once; an unknown one only has to be
  // well formed. Names without '@' go on to the general recipient test, with boards barred for
  // just that call.
  if (s.find('@') != std::string::npos) {
    if (!seekuser(s)) return sendlists->testmailstring(s, 255);
  }
  const bool old = ccstate.ccte_nobrett;
  ccstate.ccte_nobrett = true;
  const bool ok = cc_testempf(s);
  ccstate.ccte_nobrett = old;
  return ok;
}

}  // namespace

std::string pgpkeyline(std::string_view key)
{
  std::string r;
  r.reserve(key.size() / 3 * 4 + 4);
  // 30 is a multiple of 3, so each full block gives 40 characters without padding and the joined
  // blocks read as one Base64 text. A key of 32 bytes gives 40 + 4 = 44 characters, with '=' only
  // at the end.
  for (std::size_t i = 0; i < key.size(); i += 30) {
    const std::size_t n = std::min<std::size_t>(30, key.size() - i);
    r += encodebase64(key.data() + i, static_cast<uint16_t>(n));
  }
  return r;
}

void writepgpkey_header(TStream& output)
{
  updatekeyfile();
  // If the saved file has vanished, the own key is used instead.
  const std::string fn = !savekey.empty() && existf(savekey) ? savekey : ownkeyfile();
  const std::optional<std::string> key = PgpWorkDir::read(fn);
  if (!key) return;
  const std::string line = "PGP-PUBLIC-KEY: " + pgpkeyline(*key) + "\r\n";
  output.writebuffer(line.data(), static_cast<int32_t>(line.size()));
}

std::optional<std::string> pgp_decodekeytext(std::string_view text)
{
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t e = text.find('\n', pos);
    if (e == std::string_view::npos) e = text.size();
    std::string_view line = text.substr(pos, e - pos);
    pos = e + 1;
    if (line.size() < 15 || lower437(line.substr(0, 15)) != "pgp-public-key:") continue;
    // The groups of four are counted from the first character, so leading blanks must go. A CR
    // left at the end would only start an incomplete group, which the loop drops.
    const std::string b64 = trim(line.substr(15));
    std::string key;
    key.reserve(b64.size() / 4 * 3);
    for (std::size_t i = 0; i + 4 <= b64.size(); i += 4) {
      unsigned v = 0;
      int bytes = 3;
      // Four characters make 24 bits, and each '=' takes one byte off the output. "TWE=" has the
      // values 19, 22, 4 and 0, so v is 0x4D6100 and the two bytes 0x4D 0x61 ("Ma") are kept.
      for (std::size_t k = 0; k < 4; ++k) {
        const char c = b64[i + k];
        if (c == '=') --bytes;
        v = v << 6 | b64value(c);
      }
      for (int k = 0; k < bytes; ++k) key += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    }
    // The first key line decides, even with nothing after its colon: the result is then an empty
    // key, not nullopt.
    return key;
  }
  return std::nullopt;
}

void pgp_decodekey(const std::string& source, const std::string& dest)
{
  const std::optional<std::string> text = PgpWorkDir::read(source);
  if (!text) return;
  const std::optional<std::string> key = pgp_decodekeytext(*text);
  // Leaving before the open keeps dest from being created, and pgp_importkey relies on this when
  // it tests whether the file exists.
  if (!key) return;
  const int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t n = ::write(fd, key->data(), key->size());
  (void)n;
  ::close(fd);
}

void pgp_beginsavekey()
{
  // Drops a key saved earlier, so its file is not left behind and a message without a key cannot
  // inherit it.
  pgp_endsavekey();
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds <= 1 || !(hd.pgpflags & fPGP_haskey)) return;
  const std::optional<std::string> key = pgp_decodekeytext(rawmessage());
  // If the file cannot be made, savekey stays empty, which means the same as no saved key.
  if (key) savekey = privatefile(*key);
}

void pgp_endsavekey()
{
  if (savekey.empty()) return;
  std::error_code ec;
  // The error_code form does not throw when the file is already gone. The name is cleared in
  // either case, so a repeated call does nothing.
  std::filesystem::remove(savekey, ec);
  savekey.clear();
}

// This refers to the live variable: its content changes with the next begin or end, so copy it to
// keep it longer.
const std::string& savedkeyfile() { return savekey; }

bool pgp_sendkey(const std::string& recipient, const SendRequest& route)
{
  updatekeyfile();
  if (!existf(ownkeyfile())) return false;
  PgpWorkDir wd;
  const std::string text = textof({"", getres2(kKeyMsg, 2), getres2(kKeyMsg, 3), ""});
  if (!sendtext(wd, recipient, getres2(kKeyMsg, 1), text, 0x100, route)) return false;
  // Logged only after the send succeeded.
  logpgp(getreps2(kLog, 1, recipient));
  return true;
}

void pgp_requestkey(const std::string& preset)
{
  std::string user = preset;
  // user keeps what was typed, so after an error the dialog opens again with that entry.
  for (;;) {
    int x = 0, y = 0;
    dialog(58, 3, getres2(kRequest, 1), x, y);
    maddstring(3, 2, "", user, 52, 80, "");
    mhnr(kRequestHelp);
    mappcustomsel(picker(auto_empfsel), false);
    msetvfunc(requesttest);
    bool brk = false;
    const bool oldauto = ccstate._userautocreate;
    ccstate._userautocreate = true;
    readmask(brk);
    // Restored before brk is looked at, so that cancelling does not leave the setting switched on.
    ccstate._userautocreate = oldauto;
    closemask();
    closebox();
    if (brk) return;
    // An unknown user has no record to take a pollbox from, so the network check is skipped and
    // the request goes out.
    if (!seekuser(user)) break;
    const uint8_t nt = ntboxnetztyp(dbreadstrn(ubase, ub_pollbox));
    if (ntpgp(nt)) break;
    rfehler1(kErrNoPgpNet, ntname(nt));
  }
  PgpWorkDir wd;
  const std::string text = textof({"", getres2(kRequest, 3), getres2(kRequest, 4), getres2(kRequest, 5), "",
                                   getres2(kRequest, 6), ""});
  // The empty route marks a fresh message: a request does not answer another one.
  sendtext(wd, user, getres2(kRequest, 2), text, 0x200, SendRequest{});
}

namespace {

// A key that came with a received message joins the ring unasked only
// when every user id of it names the message's sender, and the ring holds
// no other key for that address (an update of the same key is fine).
// Anything else stays in its message, for the user to import by hand.
// Only GnuPG can show a key file without importing it.
bool mayimportunasked(const std::string& keyfile, const std::string& absender)
{
  const std::string sender = mailaddressof(absender);
  const std::vector<GpgKey> keys = gpgfilekeys(keyfile);
  // An address that cannot be looked up in the ring is not taken.
  if (keys.empty() || sender.empty() || sender.find('"') != std::string::npos) return false;
  // One unsuitable key refuses the whole file, since the program would be given all of it.
  for (const GpgKey& k : keys) {
    if (k.fpr.empty() || k.uids.empty()) return false;
    for (const GpgKey::Uid& u : k.uids)
      if (mailaddressof(u.text) != sender) return false;
    // An empty result from the ring passes: the sender has no key there yet. Otherwise each
    // fingerprint found must equal the new one, compared in upper case so that the case of the hex
    // digits does not matter.
    for (const GpgKey& known : gpgringkeys("<" + sender + ">"))
      if (upper437(known.fpr) != upper437(k.fpr)) return false;
  }
  return true;
}

}  // namespace

void pgp_importkey(bool automatic)
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  if (hds <= 1) return;
  PgpWorkDir wd;
  // Only the name is needed here. Either branch below may leave the file missing, and the
  // existence test turns that into the error message.
  const std::string importfile = wd.path("PGP_KEY");
  if (hd.pgpflags & fPGP_haskey) {
    const std::string raw = wd.create("PGP_RAW", rawmessage());
    if (!raw.empty()) pgp_decodekey(raw, importfile);
    std::error_code ec;
    std::filesystem::remove(raw, ec);
  } else {
    extract_msg(xmText, "", importfile, false, xdNone);
  }
  if (!existf(importfile)) {
    rfehler(kErrNoKey);
    return;
  }
  // Must come before the program runs, as the import itself changes the ring. An import by hand
  // skips this test.
  if (automatic && !mayimportunasked(importfile, hd.absender)) {
    logpgp(reps(getreps2(kLog, 4, "<" + hd.msgid + ">"), hd.absender));
    return;
  }
  if (automatic) logpgp(reps(getreps2(kLog, 3, "<" + hd.msgid + ">"), hd.absender));
  // An import by hand always waits for a key; an automatic one gets the current value back, so the
  // setting stays as it is.
  const KeepBool wait(pgp_waitkey, automatic ? pgp_waitkey : true);
  runrow(PgpOp::importkey, importfile);
}

void pgp_editkey()
{
  // The editor asks the user questions, so batch mode has to be off before the command is built
  // and run.
  const KeepBool batch(pgpbatchmode, false);
  runrow(PgpOp::editkey, "");
}

void pgp_removeid()
{
  const KeepBool batch(pgpbatchmode, false);
  runrow(PgpOp::removeuid, "");
}

namespace {

// The composer as the message base reaches it.
class SendMsgbaseComposer final : public MsgbaseComposer {
 public:
  // The send:: prefix is needed here and below: without it the name would find this member, which
  // would call itself without end.
  bool dosend(const SendRequest& a) override { return send::dosend(a); }
  void pgp_sendkey(const std::string& to, const SendRequest& route) override { send::pgp_sendkey(to, route); }
  void pgp_importkey(bool automatic) override { send::pgp_importkey(automatic); }
  // The import decrypts a just-stored private mail: logged first.
  void pgp_decodemessage(THeader& hd, bool sigtest) override
  {
    if (!sigtest) logpgp(getreps2(kLog, 2, hd.absender));
    send::pgp_decodemessage(hd, sigtest);
  }
  void pgp_beginsavekey() override { send::pgp_beginsavekey(); }
  void pgp_endsavekey() override { send::pgp_endsavekey(); }
};

// The hook is given this object's address, so it must live as long as the program.
SendMsgbaseComposer composer;

// The header writer's key lines.
class SendMsgformatComposer final : public MsgformatComposer {
 public:
  void pgpkeyheader(TStream& s) override { send::writepgpkey_header(s); }
};

SendMsgformatComposer keywriter;

}  // namespace

// Sets only the message base's hook; key lines in headers also need installpgphooks.
void installmsgbasecomposer() { mbcomposer.set(&composer); }

void installpgphooks()
{
  mfcomposer.set(&keywriter);
  installmsgbasecomposer();
}

}  // namespace dunrik::send
