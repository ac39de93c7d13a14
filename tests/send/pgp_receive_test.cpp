// Received PGP messages against GnuPG in a throw-away key ring: an
// encrypted private mail imported through the real buffer import arrives
// decrypted with its header restored and the sender's key kept and
// imported; signatures are flagged good or bad; the key line of a header
// is the key file in Base64 exactly as coreutils' base64 writes it; a key
// request is answered with the own key. Fake programs stand in where
// GnuPG cannot be made to answer (a decrypted text with a bad signature).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../platform/envrefs.h"
#include "../ui/keyscript.h"
#include "base/resource.h"
#include "base/uihooks.h"
#include "dosend_fixture.h"
#include "dwlib/stream.h"
#include "msgbase/upcalls.h"
#include "msgbase/extract.h"
#include "msgbase/import.h"
#include "msgformat/header.h"
#include "msgformat/upcalls.h"
#include "msgformat/nettype.h"
#include "pgp_fixture.h"
#include "send/pgp.h"
#include "send/pgpdecode.h"
#include "send/pgpkeys.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {
namespace {

std::string zcmsg(const std::vector<std::string>& lines, const std::string& body)
{
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  return r + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string crlf(const std::string& s)
{
  std::string r;
  for (char c : s) {
    if (c == '\n' && (r.empty() || r.back() != '\r')) r += '\r';
    r += c;
  }
  return r;
}

class PgpReceive : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
    fakescreen().trfehler_ = [this](int nr, int) { errors.push_back(nr); };
    fakescreen().trfehler1_ = [this](int nr, const std::string&, int) { errors.push_back(nr); };
    std::filesystem::create_directories(dir + "/LOG");
    logpath = dir + "/LOG/";
    pgpversion = "GnuPG";
    pgp_userid = "anna@example.org";
    usepgp = true;
    pgp_autopm = true;
    installpgphooks();
  }
  void TearDown() override
  {
    pgp_endsavekey();
    DoSendTest::TearDown();
  }
  bool gnupg()
  {
    const GpgRing& ring = GpgRing::get();
    if (!ring.ok) return false;
    gnupghome = std::make_unique<EnvVar>("GNUPGHOME", ring.home);
    passenv = std::make_unique<EnvVar>("DUNRIK_TEST_PASSFILE", ring.passfile);
    text("dgpg", GpgRing::script());
    text("pass", GpgRing::kPass);
    return true;
  }
  int run(const std::string& cmd) { return std::system(("cd '" + dir + "' && " + cmd).c_str()); }
  std::string gpg(const std::string& args)
  {
    return "gpg --batch --yes --quiet --trust-model always --pinentry-mode loopback --passphrase-file pass " + args +
           " 2>/dev/null";
  }
  // Imports one buffer from server ZBOX; the MSGS row of its last message
  // is current afterwards.
  void import(const std::string& data, bool ebest = false)
  {
    text("IN.ZER", data);
    ASSERT_TRUE(puffereinlesen(dir + "/IN.ZER", "ZBOX", false, false, ebest, 0));
    dbgo(mbase, dbreccount(mbase));
  }
  std::vector<int> errnums() const { return errors; }
  // Imports a private mail from sender (Anna, whose key made the test's
  // signatures) with the header lines extra and the
  // body, and runs the signature check on it: hd is its header then. The
  // stored text as it was before the check.
  std::string checksignature(const std::vector<std::string>& extra, const std::string& body, THeader& hd,
                             const std::string& sender = "anna@example.org (Anna Test)")
  {
    errors.clear();
    std::vector<std::string> l = {"EMP: anna@example.org", "ABS: " + sender, "BET: Signiert",
                                  "EDA: 20261210120000W+0"};
    l.insert(l.end(), extra.begin(), extra.end());
    import(zcmsg(l, body));
    const std::string before = stored(dbreccount(mbase));
    int32_t hds = 0;
    readheader(hd, hds, true);
    pgp_decodemessage(hd, true);
    return before;
  }
  // A key for uid made in a ring of its own (the directory name in the
  // program directory), exported to name.key; its content, or empty.
  std::string keyinring(const std::string& name, const std::string& uid)
  {
    const std::string env = "GNUPGHOME=\"$PWD/" + name + "\" ";
    const int rc = run("mkdir -m 700 " + name + " && " + env + "gpg --batch --quiet --passphrase '' --quick-gen-key '" +
                       uid + "' ed25519 sign never 2>/dev/null && " + env + "gpg --batch --export -o " + name +
                       ".key 2>/dev/null");
    return rc == 0 ? buffer(name + ".key") : std::string();
  }
  // Takes the keys of the address out of the shared ring again.
  void dropkeys(const std::string& addr)
  {
    run("for f in $(gpg --batch --with-colons --list-keys '<" + addr +
        ">' 2>/dev/null | awk -F: '/^fpr/{print $10}'); do gpg --batch --yes --delete-keys \"$f\" >/dev/null 2>&1; done");
  }
  // The header of a one-part MIME mail "Mime" from sender to Anna.
  static THeader mimeheader(const std::string& sender, const std::string& ctype, TMimeEncoding encoding)
  {
    THeader hd;
    hd.typ = "T";
    hd.netztyp = nt_zconnect;
    hd.SetFistEmpfaenger("anna@example.org");
    hd.absender = sender;
    hd.betreff = "Mime";
    hd.zdatum = "20261210120000W+0";
    hd.datum = "2612101200";
    hd.mime.ctype = ctype;
    hd.mime.encoding = encoding;
    return hd;
  }
  // A key of Bert's made in a ring of its own in the program directory.
  std::string bertkey()
  {
    const std::string env = "GNUPGHOME=\"$PWD/bert\" ";
    const int rc = run("mkdir -m 700 bert && " + env +
                       "gpg --batch --quiet --passphrase '' --quick-gen-key 'Bert Test <bert@example.org>' ed25519 "
                       "sign never 2>/dev/null && " +
                       env + "gpg --batch --export -o bert.key bert@example.org && " + env +
                       "gpgconf --kill all");
    return rc == 0 ? buffer("bert.key") : std::string();
  }

  std::unique_ptr<EnvVar> gnupghome, passenv;
};

TEST_F(PgpReceive, KeyLinesAreTheKeyFileInBase64)
{
  struct Case {
    std::size_t size;
    std::size_t chars;
    std::string tail;
  };
  for (const Case& c : {Case{0, 0, ""}, Case{31, 44, "=="}, Case{60, 80, ""}, Case{62, 84, "="}}) {
    std::string key;
    for (std::size_t i = 0; i < c.size; ++i) key += static_cast<char>((i * 37 + 11) & 0xFF);
    text("k.bin", key);
    const std::string line = pgpkeyline(key);
    EXPECT_EQ(line.size(), c.chars) << c.size;
    EXPECT_EQ(line.substr(line.size() - c.tail.size()), c.tail) << c.size;
    ASSERT_EQ(run("base64 -w0 k.bin > k.b64"), 0);
    EXPECT_EQ(line, buffer("k.b64")) << c.size;
    // Read back, the key line's name in any case, from a raw message.
    for (const char* name : {"PGP-PUBLIC-KEY: ", "pgp-public-key:", "Pgp-Public-Key:   "}) {
      const auto back = pgp_decodekeytext("ABS: x@y\r\n" + std::string(name) + line + "  \r\nLEN: 0\r\n\r\n");
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(*back, key) << name;
    }
  }
  // A group cut short at the end is dropped; no key line, no key.
  EXPECT_EQ(pgp_decodekeytext("PGP-PUBLIC-KEY: QUJD" "RE"), std::string("ABC"));
  EXPECT_FALSE(pgp_decodekeytext("ABS: x@y\r\nBET: PGP-PUBLIC-KEY\r\n").has_value());
  pgp_decodekey(dir + "/missing", dir + "/out.key");
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.key"));
}

TEST_F(PgpReceive, HeaderCarriesTheExportedOwnKey)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  THeader hd;
  hd.SetFistEmpfaenger("bert@example.org");
  hd.absender = "anna@example.org";
  hd.pgpflags = fPGP_haskey;
  hd.netztyp = nt_zconnect;
  TMemoryStream m;
  hd.WriteToStream(m);
  ASSERT_EQ(run("base64 -w0 PGP-KEY.BIN > key.b64"), 0);
  const std::string b64 = buffer("key.b64");
  ASSERT_FALSE(b64.empty());
  EXPECT_NE(m.data().find("\r\nPGP-PUBLIC-KEY: " + b64 + "\r\n"), std::string::npos) << m.data();
  // Without a key file no line at all.
  std::filesystem::remove(dir + "/PGP-KEY.BIN");
  usepgp = false;
  TMemoryStream n;
  hd.WriteToStream(n);
  EXPECT_EQ(n.data().find("PGP-PUBLIC-KEY"), std::string::npos);
}

TEST_F(PgpReceive, EncryptedPrivateMailArrivesDecryptedWithTheSendersKey)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  const std::string bert = bertkey();
  ASSERT_FALSE(bert.empty());
  const std::string plain = "Hallo Anna,\r\nGr\xFC\xDF" "e aus K\xF6ln.\r\n";
  text("plain", plain);
  ASSERT_EQ(run(gpg("-a -r anna@example.org -o enc.asc -e plain")), 0);
  const std::string keyline = "PGP-PUBLIC-KEY: " + pgpkeyline(bert);
  import(zcmsg({"EMP: anna@example.org", "ABS: bert@example.org (Bert Test)", "BET: Geheim",
                "EDA: 20261210120000W+0", "MID: enc1@example.org", "ROT: zbox", "CRYPT: PGP",
                "Crypt-Content-Charset: ISO-8859-1", keyline},
               crlf(buffer("enc.asc"))));
  EXPECT_TRUE(errors.empty()) << errnums().size();
  const auto msgs = readbuffer(stored(dbreccount(mbase)));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, plain);
  EXPECT_EQ(msgs[0].get("CRYPT"), "");
  EXPECT_EQ(msgs[0].get("CHARSET"), "ISO1");
  EXPECT_EQ(msgs[0].get("BET"), "Geheim");
  // The sender's key, not the own one, stays in the rewritten header.
  EXPECT_EQ("PGP-PUBLIC-KEY: " + msgs[0].get("PGP-PUBLIC-KEY"), keyline);
  EXPECT_EQ(dbreadintn(mbase, mb_typ), 'T');
  EXPECT_EQ(dbreadintn(mbase, mb_groesse), static_cast<int32_t>(plain.size()));
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt) & 4, 4);
  EXPECT_TRUE(savedkeyfile().empty());
  // The key went into the ring, and both steps are in the log.
  EXPECT_EQ(run("gpg --batch --list-keys bert@example.org >/dev/null 2>&1"), 0);
  run("fpr=$(GNUPGHOME=\"$PWD/bert\" gpg --batch --with-colons --list-keys bert@example.org | awk -F: "
      "'/^fpr/{print $10; exit}') && gpg --batch --yes --delete-keys \"$fpr\" >/dev/null 2>&1");
  const std::string log = buffer("LOG/PGP.LOG");
  EXPECT_NE(log.find(getreps2(3002, 2, "bert@example.org")), std::string::npos) << log;
  EXPECT_NE(log.find(reps(getreps2(3002, 3, "<enc1@example.org>"), "bert@example.org")), std::string::npos) << log;
  EXPECT_FALSE(workdirsleft());
}

TEST_F(PgpReceive, MimeEncryptedMailArrivesAsItsInnerPart)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  THeader hd = mimeheader("bert@example.org", "text/plain; charset=iso-8859-1", TMimeEncoding::MimeEncodingQuotedPrintable);
  hd.typ = "M";
  const std::string inner = "Gr=FC=DFe\r\n";
  std::unique_ptr<TStream> data = stream(inner);
  PgpMarks marks;
  ASSERT_TRUE(pgp_mimeencodestream(data, hd, "", marks));
  const std::string body = content(*data);
  hd.groesse = static_cast<int32_t>(body.size());
  TMemoryStream m;
  hd.WriteToStream(m);
  import(m.data() + body);
  EXPECT_TRUE(errors.empty()) << errnums().size();
  const auto msgs = readbuffer(stored(dbreccount(mbase)));
  ASSERT_EQ(msgs.size(), 1u);
  // One part is stored decoded, in the charset its type names.
  const std::string decoded = "Gr\xFC\xDF" "e\r\n";
  EXPECT_EQ(msgs[0].body, decoded);
  EXPECT_EQ(msgs[0].get("CRYPT"), "");
  EXPECT_EQ(dbreadnstr(mbase, mb_mimetyp), "text/plain");
  THeader back;
  int32_t hds = 0;
  readheader(back, hds, true);
  EXPECT_EQ(back.mime.ctype, "text/plain; charset=iso-8859-1");
  EXPECT_EQ(back.typ, "T");
  EXPECT_EQ(back.groesse, static_cast<int32_t>(decoded.size()));
}

// A PGP/MIME encrypted mail (made with Python's email package and gpg)
// through `dunrik Torvik -uz` carries the CRYPT line as the inline form
// does, so the import decrypts it; the inner part keeps its charset.
TEST_F(PgpReceive, MimeEncryptedMailThroughTheConverterArrivesDecrypted)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  if (bin == nullptr) GTEST_SKIP() << "DUNRIK_BIN not set";
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  const std::string inner = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                            "Gr=C3=BC=C3=9Fe aus K=C3=B6ln\r\n";
  text("inner", inner);
  ASSERT_EQ(run(gpg("-a -r anna@example.org -o inner.asc -e inner")), 0);
  ASSERT_EQ(run("mkdir sp && python3 - <<'PY'\n"
                "import email.message, email.policy\n"
                "m = email.message.EmailMessage(policy=email.policy.SMTP)\n"
                "m['From'] = 'Bert Test <bert@example.org>'\nm['To'] = 'anna@example.org'\n"
                "m['Subject'] = 'Geheim'\nm['Message-ID'] = '<pgpmime1@example.org>'\n"
                "m['Date'] = 'Thu, 10 Dec 2026 12:00:00 +0000'\n"
                "m.set_type('multipart/encrypted')\nm.set_param('protocol', 'application/pgp-encrypted')\n"
                "v = email.message.EmailMessage()\nv.set_content(b'Version: 1\\n', 'application', 'pgp-encrypted', cte='7bit')\n"
                "del v['MIME-Version']\n"
                "e = email.message.EmailMessage()\n"
                "e.set_content(open('inner.asc', 'rb').read(), 'application', 'octet-stream', cte='7bit')\n"
                "del e['MIME-Version']\n"
                "m.attach(v)\nm.attach(e)\n"
                "open('sp/m.mail', 'wb').write(m.as_bytes())\n"
                "PY\n"),
            0);
  ASSERT_EQ(run("'" + std::string(bin) + "' Torvik -uz 'sp/*' in.zc my.site >uz.log 2>&1"), 0) << buffer("uz.log");
  const auto conv = readbuffer(buffer("in.zc"));
  ASSERT_EQ(conv.size(), 1u);
  EXPECT_EQ(conv[0].get("CRYPT"), "PGP");
  import(buffer("in.zc"));
  EXPECT_TRUE(errors.empty()) << errnums().size();
  const auto msgs = readbuffer(stored(dbreccount(mbase)));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].get("CRYPT"), "");
  EXPECT_EQ(msgs[0].body, "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n");
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt) & 4, 4);
  THeader back;
  int32_t hds = 0;
  readheader(back, hds, true);
  EXPECT_EQ(back.mime.ctype, "text/plain; charset=utf-8");
  EXPECT_EQ(back.typ, "T");
  // What the reader shows: the text in the screen's code page.
  const std::string out = dir + "/shown.txt";
  extract_msg(xmText, "", out, false, xdNone);
  EXPECT_NE(buffer("shown.txt").find("Gr\x81\xE1" "e aus K\x94" "ln"), std::string::npos) << buffer("shown.txt");
  EXPECT_FALSE(workdirsleft());
}

TEST_F(PgpReceive, SignaturesAreFlaggedGoodOrBad)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  text("plain", "Gruss an alle\r\n");
  ASSERT_EQ(run(gpg("-u anna@example.org --clearsign -o cs.asc plain")), 0);
  const std::string good = crlf(buffer("cs.asc"));
  std::string bad = good;
  bad.replace(bad.find("Gruss"), 5, "Gross");
  struct Case {
    std::string body;
    int32_t flags;        // bits of "Flags"
    int32_t netztyp;      // bit 0x4000 of "Netztyp"
    std::vector<int> errors;
    uint16_t pgpflags;
  };
  // Text outside the signed block is covered by nothing: the message is
  // only partly signed, never "signature OK". Two signed texts in one body
  // GnuPG refuses to check: not checked, which is no bad signature.
  for (const Case& c : {Case{good, 1, 0x4000, {}, fPGP_sigok}, Case{bad, 2, 0, {3007}, fPGP_sigerr},
                        Case{"unsigned text\r\n", 0, 0, {3006}, 0},
                        Case{good + "\r\n \r\n", 1, 0x4000, {}, fPGP_sigok},
                        Case{good + "PS: pay to account 4711\r\n", 0x800, 0, {3008}, 0},
                        Case{"Read this first.\r\n" + good, 0x800, 0, {3008}, 0},
                        Case{good + good, 0x4000, 0, {3006}, 0}}) {
    THeader hd;
    const std::string before = checksignature({"SIGNED: PGPCLEAR"}, c.body, hd);
    EXPECT_EQ(errnums(), c.errors);
    EXPECT_EQ(dbreadintn(mbase, mb_flags) & (3 | 0x800 | 0x4000), c.flags);
    EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, c.netztyp);
    EXPECT_EQ(hd.pgpflags & (fPGP_sigok | fPGP_sigerr), c.pgpflags);
    EXPECT_EQ(stored(dbreccount(mbase)), before);  // the message itself stays
  }
  EXPECT_FALSE(workdirsleft());
}

// A PGP/MIME signature: the first part is checked against the detached
// signature in the second, byte for byte as it was signed.
TEST_F(PgpReceive, MimeSignaturesAreCheckedAgainstTheFirstPart)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  const std::string part = "Content-Type: text/plain; charset=us-ascii\r\n\r\nGruss an alle\r\n";
  text("part", part);
  ASSERT_EQ(run(gpg("-u anna@example.org -a --detach-sign -o part.asc part")), 0);
  const std::string sig = crlf(buffer("part.asc"));
  auto body = [&](const std::string& first, bool withsig) {
    std::string b = "This is a signed message.\r\n--b1\r\n" + first + "\r\n--b1\r\n";
    if (withsig) b += "Content-Type: application/pgp-signature; name=\"signature.asc\"\r\n\r\n" + sig + "\r\n--b1\r\n";
    b.resize(b.size() - 2);
    return b + "--\r\n";
  };
  std::string changed = part;
  changed.replace(changed.find("Gruss"), 5, "Gross");
  struct Case {
    std::string body;
    int32_t flags;
    std::vector<int> errors;
  };
  for (const Case& c : {Case{body(part, true), 1, {}}, Case{body(changed, true), 2, {3007}},
                        Case{body(part, false), 0, {3006}}}) {
    THeader hd;
    checksignature({"MIME-Version: 1.0",
                    "MIME-Type: multipart/signed; micalg=pgp-sha256; protocol=\"application/pgp-signature\"; "
                    "boundary=\"b1\""},
                   c.body, hd);
    EXPECT_EQ(errnums(), c.errors);
    EXPECT_EQ(dbreadintn(mbase, mb_flags) & (3 | 0x800), c.flags);
  }
  EXPECT_FALSE(workdirsleft());
}

// GnuPG itself (no stand-in script) never reads the terminal: every run
// is in batch mode without input. A signed entity inside a mixed body is
// checked against its own signature and covers only part of the message;
// a bare detached signature has nothing to check against and is reported
// so, without a run.
TEST_F(PgpReceive, ACheckNeverAsksOnTheTerminal)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  std::filesystem::remove(dir + "/dgpg");
  const std::string part = "Content-Type: text/plain; charset=us-ascii\r\n\r\nGruss an alle\r\n";
  text("part", part);
  ASSERT_EQ(run(gpg("-u anna@example.org -a --detach-sign -o part.asc part")), 0);
  const std::string sig = crlf(buffer("part.asc"));
  const std::string nested = "--m1\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n--m1\r\n"
                             "Content-Type: multipart/signed; micalg=pgp-sha256;\r\n"
                             " protocol=\"application/pgp-signature\"; boundary=\"b1\"\r\n\r\n"
                             "--b1\r\n" + part + "\r\n--b1\r\nContent-Type: application/pgp-signature\r\n\r\n" + sig +
                             "\r\n--b1--\r\n\r\n--m1--\r\n";
  std::vector<std::string> lines;
  routines.onrunpgp = [&](const std::string& l) {
    lines.push_back(dunrik::test::withvalues(l));
    return routines.SendRoutines::runpgp(l);
  };
  THeader hd;
  checksignature({"MIME-Version: 1.0", "MIME-Type: multipart/mixed; boundary=\"m1\""}, nested, hd);
  EXPECT_EQ(errnums(), std::vector<int>{3008});
  EXPECT_EQ(dbreadintn(mbase, mb_flags) & (3 | 0x800), 0x800);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gpg] --batch --no-tty "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" </dev/null")) << lines[0];

  lines.clear();
  checksignature({}, "Gruss an alle\r\n" + sig, hd);
  EXPECT_EQ(errnums(), std::vector<int>{3006});
  EXPECT_EQ(dbreadintn(mbase, mb_flags) & (3 | 0x800), 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(workdirsleft());
}

// "signature OK" only for a good signature by a key that carries the
// sender's address and that GnuPG rates valid: Anna's own key signing a
// mail "from" Carl is not Carl's key, and a key that merely claims Carl's
// address (in the ring, but certified by nobody) is not certified.
TEST_F(PgpReceive, SignatureOkOnlyForTheSendersCertifiedKey)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  text("plain", "Zahlung an Konto 666\r\n");
  ASSERT_EQ(run(gpg("-u anna@example.org --clearsign -o anna.asc plain")), 0);
  ASSERT_FALSE(keyinring("mallory", "Carl Fake <carl@example.org>").empty());
  ASSERT_EQ(run("GNUPGHOME=\"$PWD/mallory\" gpg --batch --quiet --clearsign -o mallory.asc plain 2>/dev/null && "
                "GNUPGHOME=\"$PWD/mallory\" gpgconf --kill all && gpg --batch --quiet --import mallory.key 2>/dev/null"),
            0);
  struct Case {
    const char* name;
    std::string sender, file;
    std::vector<int> errors;
    int32_t flags;
  };
  for (const Case& c : {Case{"the sender's own key", "anna@example.org (Anna Test)", "anna.asc", {}, 1},
                        Case{"another person's key", "Carl <carl@example.org>", "anna.asc", {3009}, 0x1000},
                        Case{"a key nobody certified", "carl@example.org (Carl)", "mallory.asc", {3010}, 0x2000}}) {
    SCOPED_TRACE(c.name);
    THeader hd;
    checksignature({"SIGNED: PGPCLEAR"}, crlf(buffer(c.file)), hd, c.sender);
    EXPECT_EQ(errnums(), c.errors);
    EXPECT_EQ(dbreadintn(mbase, mb_flags) & (1 | 2 | 0x800 | 0x1000 | 0x2000), c.flags);
    EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, c.flags == 1 ? 0x4000 : 0);
    EXPECT_EQ((hd.pgpflags & fPGP_sigok) != 0, c.flags == 1);
  }
  dropkeys("carl@example.org");
  EXPECT_FALSE(workdirsleft());
}

// A good signature by the sender's certified key that is revoked or has
// expired says so, never "not certified"; a signature whose key is not in
// the ring could not be checked, which is no bad signature. A ring of its
// own: Rita's key revoked, Xaver's made ten days ago for one day, and
// Bert's key only in a ring of his.
TEST_F(PgpReceive, VerdictsNameTheirReason)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  ASSERT_EQ(run("mkdir -m 700 ring"), 0);
  const EnvVar ring("GNUPGHOME", dir + "/ring");
  const std::string g = "gpg --batch --quiet --yes --pinentry-mode loopback --passphrase '' ";
  const std::string past = "--faked-system-time $(($(date +%s) - 864000)) ";
  text("plain", "Zahlung an Konto 4711\r\n");
  ASSERT_EQ(run(g + "--quick-gen-key 'Rita Test <rita@example.org>' ed25519 sign,cert never 2>/dev/null && " + g +
                "-u '<rita@example.org>' --clearsign -o rita.asc plain && "
                "fpr=$(gpg --batch --with-colons --list-keys '<rita@example.org>' | awk -F: '/^fpr/{print $10; exit}') "
                "&& sed 's/^:-----/-----/' \"$GNUPGHOME/openpgp-revocs.d/$fpr.rev\" > rev.asc && " + g +
                "--import rev.asc 2>/dev/null"),
            0);
  ASSERT_EQ(run(g + past + "--quick-gen-key 'Xaver Test <xaver@example.org>' ed25519 sign,cert 1d 2>/dev/null && " +
                g + past + "-u '<xaver@example.org>' --clearsign -o xaver.asc plain 2>/dev/null"),
            0);
  ASSERT_FALSE(bertkey().empty());
  ASSERT_EQ(run("GNUPGHOME=\"$PWD/bert\" gpg --batch --quiet --clearsign -o bert.asc plain 2>/dev/null; "
                "GNUPGHOME=\"$PWD/bert\" gpgconf --kill all"),
            0);
  struct Case {
    const char* name;
    std::string sender, file;
    int error;
    int32_t flags;
  };
  for (const Case& c : {Case{"a revoked key", "rita@example.org (Rita Test)", "rita.asc", 3011, 0x8000},
                        Case{"an expired key", "xaver@example.org (Xaver Test)", "xaver.asc", 3012, 0x10000},
                        Case{"a key not in the ring", "bert@example.org (Bert Test)", "bert.asc", 3013, 0x4000}}) {
    SCOPED_TRACE(c.name);
    THeader hd;
    checksignature({"SIGNED: PGPCLEAR"}, crlf(buffer(c.file)), hd, c.sender);
    EXPECT_EQ(errnums(), std::vector<int>{c.error});
    EXPECT_EQ(dbreadintn(mbase, mb_flags) & (1 | 2 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000), c.flags);
    EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, 0);
    EXPECT_EQ(hd.pgpflags & (fPGP_sigok | fPGP_sigerr), 0);
  }
  run("gpgconf --kill all");
  EXPECT_FALSE(workdirsleft());
}

// A signed and encrypted mail decrypted at import gets the verdict of its
// signature as a signed one does: inline (GnuPG checks while it
// decrypts) and PGP/MIME (the signed entity inside), good by Anna's key,
// and not checked for Bert's key, which the ring does not hold.
TEST_F(PgpReceive, SignedAndEncryptedMailIsCheckedAtImport)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  ASSERT_FALSE(bertkey().empty());
  const std::string plain = "Treffen um zwoelf.\r\n";
  text("plain", plain);
  ASSERT_EQ(run(gpg("-u anna@example.org -r anna@example.org -a -o anna.asc -se plain")), 0);
  ASSERT_EQ(run("gpg --batch --export -a -o anna.pub anna@example.org && GNUPGHOME=\"$PWD/bert\" gpg --batch --quiet "
                "--import anna.pub 2>/dev/null && GNUPGHOME=\"$PWD/bert\" gpg --batch --quiet --trust-model always "
                "-u bert@example.org -r anna@example.org -a -o bert.asc -se plain 2>/dev/null; "
                "GNUPGHOME=\"$PWD/bert\" gpgconf --kill all"),
            0);
  // Anna's PGP/MIME mail to herself, signed and then encrypted as the send
  // procedure does it.
  THeader mh = mimeheader("anna@example.org", "text/plain; charset=us-ascii", TMimeEncoding::MimeEncoding7Bit);
  std::unique_ptr<TStream> data = stream(plain);
  PgpMarks marks;
  ASSERT_TRUE(pgp_mimesignstream(data, mh, marks));
  ASSERT_TRUE(pgp_mimeencodestream(data, mh, "", marks));
  const std::string mimebody = content(*data);
  mh.groesse = static_cast<int32_t>(mimebody.size());
  TMemoryStream mimemsg;
  mh.WriteToStream(mimemsg);
  struct Case {
    const char* name;
    std::string message;
    std::vector<int> errors;
    int32_t flags;
  };
  auto inlinemsg = [&](const std::string& sender, const std::string& file) {
    return zcmsg({"EMP: anna@example.org", "ABS: " + sender, "BET: Geheim", "EDA: 20261210120000W+0", "CRYPT: PGP"},
                 crlf(buffer(file)));
  };
  for (const Case& c : {Case{"inline, Anna's key", inlinemsg("anna@example.org (Anna Test)", "anna.asc"), {}, 1},
                        Case{"inline, Bert's key", inlinemsg("bert@example.org (Bert Test)", "bert.asc"), {3013}, 0x4000},
                        Case{"PGP/MIME, Anna's key", mimemsg.data() + mimebody, {}, 1}}) {
    SCOPED_TRACE(c.name);
    errors.clear();
    import(c.message);
    EXPECT_EQ(errnums(), c.errors);
    EXPECT_EQ(dbreadintn(mbase, mb_unversandt) & 4, 4);  // decrypted
    EXPECT_EQ(dbreadintn(mbase, mb_flags) & (1 | 2 | 0x800 | 0x1000 | 0x2000 | 0x4000), c.flags);
    EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, c.flags == 1 ? 0x4000 : 0);
    EXPECT_NE(stored(dbreccount(mbase)).find("Treffen um zwoelf."), std::string::npos);
  }
  EXPECT_FALSE(workdirsleft());
}

// A key in a received header joins the ring unasked only when it names
// the sender alone and the ring holds no other key for that address; a
// stranger's key claiming a known address and a third person's key stay
// in their messages, and the log says so.
TEST_F(PgpReceive, AReceivedKeyJoinsTheRingOnlyForItsSender)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  const std::string fake = keyinring("fake", "Anna Fake <anna@example.org>");
  const std::string dora = keyinring("dora", "Dora <dora@example.org>");
  const std::string erik = keyinring("erik", "Erik <erik@example.org>");
  ASSERT_FALSE(fake.empty() || dora.empty() || erik.empty());
  for (const char* d : {"fake", "dora", "erik"}) run(std::string("GNUPGHOME=\"$PWD/") + d + "\" gpgconf --kill all");
  struct Case {
    const char* name;
    std::string sender, key, addr;
    bool imported;
  };
  int n = 0;
  for (const Case& c : {Case{"a stranger's key claiming a known address", "anna@example.org", fake, "anna@example.org", false},
                        Case{"a third person's key", "carl@example.org", dora, "dora@example.org", false},
                        Case{"the sender's own new key", "erik@example.org", erik, "erik@example.org", true}}) {
    SCOPED_TRACE(c.name);
    const std::string mid = "key" + std::to_string(++n) + "@example.org";
    import(zcmsg({"EMP: anna@example.org", "ABS: " + c.sender, "BET: Mein Schluessel", "EDA: 20261210120000W+0",
                  "MID: " + mid, "PGP-PUBLIC-KEY: " + pgpkeyline(c.key)},
                 "Text.\r\n"));
    ASSERT_EQ(run("gpg --batch --with-colons --list-keys '<" + c.addr + ">' 2>/dev/null | grep -c '^pub' > n; true"), 0);
    EXPECT_EQ(buffer("n"), c.addr == "anna@example.org" ? "1\n" : c.imported ? "1\n" : "0\n");
    const std::string log = buffer("LOG/PGP.LOG");
    EXPECT_EQ(log.find(reps(getreps2(3002, c.imported ? 3 : 4, "<" + mid + ">"), c.sender)) != std::string::npos, true)
        << log;
  }
  dropkeys("erik@example.org");
  dropkeys("dora@example.org");
  EXPECT_FALSE(workdirsleft());
}

TEST_F(PgpReceive, DecryptionResultsOfTheProgram)
{
  // A stand-in for gpg: "... -o OUT IN"; writes what the case says and
  // exits with its code. Type and charset follow the decrypted data.
  struct Case {
    std::string out;  // empty: no output file
    int rc;
    std::vector<int> errors;
    bool decrypted;
    int32_t flags;
    char typ;
  };
  const std::string bin = std::string("\x01\x02\x03\x00zz", 6);
  for (const Case& c : {Case{"Klartext\r\n\tmit Tab\r\n", 0, {}, true, 0, 'T'}, Case{"Klartext\r\n", 1, {3007}, true, 2, 'T'},
                        Case{bin, 0, {}, true, 0, 'B'}, Case{"", 2, {3004}, false, 0, 'T'}}) {
    errors.clear();
    text("result", c.out);
    text("dgpg", (c.out.empty() ? std::string()
                                 : "while [ \"$1\" != -o ]; do shift; done; cp \"" + dir + "/result\" \"$2\"\n") +
                     "exit " + std::to_string(c.rc) + "\n");
    import(zcmsg({"EMP: anna@example.org", "ABS: bert@example.org", "BET: Geheim", "EDA: 20261210120000W+0",
                  "CRYPT: PGP", "Crypt-Content-Charset: iso-8859-15", "SIGNED: PGP"},
                 "-----BEGIN PGP MESSAGE-----\r\n\r\nxx\r\n-----END PGP MESSAGE-----\r\n"));
    EXPECT_EQ(errnums(), c.errors);
    const auto msgs = readbuffer(stored(dbreccount(mbase)));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].body == c.out, c.decrypted);
    EXPECT_EQ(msgs[0].get("CRYPT").empty(), c.decrypted);
    EXPECT_EQ(msgs[0].get("SIGNED").empty(), c.decrypted);
    EXPECT_EQ(dbreadintn(mbase, mb_flags) & 3, c.flags);
    EXPECT_EQ(dbreadintn(mbase, mb_typ), c.typ);
    if (c.decrypted) {
      if (c.typ == 'T') {
        EXPECT_EQ(msgs[0].get("CHARSET"), "ISO-8859-15");
      }
      EXPECT_EQ(msgs[0].get("X-DW-PGP").empty(), c.flags == 0);
      EXPECT_EQ(dbreadintn(mbase, mb_unversandt) & 4, 4);
    }
  }
  EXPECT_FALSE(workdirsleft());
}

TEST_F(PgpReceive, KeyRequestIsAnsweredWithTheOwnKey)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  import(zcmsg({"EMP: anna@example.org", "ABS: bert@example.org (Bert Test)", "BET: Schluessel?",
                "EDA: 20261210120000W+0", "MID: req1@example.org", "ROT: zbox", "PGP: REQUEST"},
               "\r\nbitte\r\n"),
         true);
  const auto out = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get("EMP"), "bert@example.org");
  EXPECT_EQ(out[0].get("BET"), getres2(3000, 1));
  EXPECT_EQ(out[0].get("BEZ"), "req1@example.org");
  ASSERT_EQ(run("base64 -w0 PGP-KEY.BIN > key.b64"), 0);
  EXPECT_EQ(out[0].get("PGP-PUBLIC-KEY"), buffer("key.b64"));
  EXPECT_NE(out[0].body.find(getres2(3000, 2)), std::string::npos);
  EXPECT_NE(buffer("LOG/PGP.LOG").find(getreps2(3002, 1, "bert@example.org")), std::string::npos);
}

TEST_F(PgpReceive, ManualImportOfAnArmoredKeyInTheText)
{
  if (!gnupg()) GTEST_SKIP() << "gpg missing or failing";
  ASSERT_FALSE(bertkey().empty());
  ASSERT_EQ(run("GNUPGHOME=\"$PWD/bert\" gpg --batch -a --export -o bert.asc bert@example.org"), 0);
  run("GNUPGHOME=\"$PWD/bert\" gpgconf --kill all");
  usepgp = false;  // stored as it came
  import(zcmsg({"EMP: anna@example.org", "ABS: bert@example.org", "BET: Mein Schluessel", "EDA: 20261210120000W+0"},
               "Hier ist er:\r\n\r\n" + crlf(buffer("bert.asc"))));
  std::vector<bool> waits;
  routines.onrunpgp = [&](const std::string& cmd) {
    waits.push_back(pgp_waitkey);
    return sysshell(cmd);
  };
  pgp_waitkey = false;
  pgp_importkey(false);
  EXPECT_EQ(waits, std::vector<bool>{true});
  EXPECT_FALSE(pgp_waitkey);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(run("gpg --batch --list-keys bert@example.org >/dev/null 2>&1"), 0);
  run("fpr=$(GNUPGHOME=\"$PWD/bert\" gpg --batch --with-colons --list-keys bert@example.org | awk -F: "
      "'/^fpr/{print $10; exit}') && gpg --batch --yes --delete-keys \"$fpr\" >/dev/null 2>&1");
  EXPECT_FALSE(workdirsleft());
}

TEST_F(PgpReceive, KeyRequestFromTheDialog)
{
  // Typed in and sent; a user of a server without PGP is refused first.
  addbox("MBOX", 20);  // MausTausch: no PGP
  adduser("fido@example.org", "MBOX");
  std::vector<taste> keys = dunrik::test::chars("fido@example.org");
  keys.push_back(keycr);
  for (int i = 0; i < 16; ++i) keys.push_back(keybs);
  for (const taste& k : dunrik::test::chars("bert@example.org")) keys.push_back(k);
  keys.push_back(keycr);
  play(keys);
  pgp_requestkey("");
  EXPECT_EQ(errors, std::vector<int>{3003});
  const auto out = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get("EMP"), "bert@example.org");
  EXPECT_EQ(out[0].get("BET"), getres2(3001, 2));
  EXPECT_EQ(out[0].get("PGP"), "REQUEST");
  EXPECT_NE(out[0].body.find(getres2(3001, 3)), std::string::npos);
  // Esc sends nothing.
  play({keyesc});
  pgp_requestkey("carl@example.org");
  EXPECT_EQ(readbuffer(buffer("ZBOX.PP")).size(), 1u);
}

TEST_F(PgpReceive, KeyRingCommandsAskTheirQuestions)
{
  std::vector<std::pair<std::string, bool>> runs;
  routines.onrunpgp = [&](const std::string& cmd) {
    runs.push_back({dunrik::test::withvalues(cmd.substr(cmd.find(' ') + 1)), pgpbatchmode});
    return 0L;
  };
  text("dgpg", "exit 0\n");
  pgpbatchmode = true;
  pgp_editkey();
  pgp_removeid();
  EXPECT_TRUE(pgpbatchmode);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(std::string("[" + dir + "/dgpg] --edit-key [<anna@example.org>]"), false));
  EXPECT_EQ(runs[1], std::make_pair(std::string("[" + dir + "/dgpg] --delete-key [<anna@example.org>]"), false));
}

}  // namespace
}  // namespace dunrik::send::test
