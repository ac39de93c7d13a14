// The send procedure with GnuPG: a user who asks for PGP gets the buffer's
// copy encrypted, and a message signed as PGP/MIME on an RFC server
// verifies once Python's email package has split it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/resource.h"
#include "base/strings.h"
#include "dosend_fixture.h"
#include "pgp_fixture.h"
#include "send/mimewrite.h"

namespace dunrik::send::test {
namespace {

class PgpSend : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    const GpgRing& ring = GpgRing::get();
    if (!ring.ok) GTEST_SKIP() << "gpg missing or failing";
    gnupghome = std::make_unique<EnvVar>("GNUPGHOME", ring.home);
    passenv = std::make_unique<EnvVar>("DUNRIK_TEST_PASSFILE", ring.passfile);
    text("dgpg", GpgRing::script());
    text("pass", GpgRing::kPass);
    pgpversion = "GnuPG";
    pgp_userid = "anna@example.org";
    usepgp = true;
  }
  int run(const std::string& cmd) { return std::system(("cd '" + dir + "' && " + cmd).c_str()); }
  // The one message of UBOX.PP is multipart/signed: Python's email package
  // splits it into "part" and "sig.asc", and the signature verifies.
  void verifysigned()
  {
    const auto msgs = readbuffer(buffer("UBOX.PP"));
    ASSERT_EQ(msgs.size(), 1u);
    std::string ctype;
    for (const auto& [k, v] : msgs[0].lines)
      if (lower437(k) == "u-content-type" || lower437(k) == "mime-type") ctype = v;
    ASSERT_NE(ctype.find("multipart/signed"), std::string::npos) << ctype;
    text("signed.eml", "From: hans@example.org\r\nMIME-Version: 1.0\r\nContent-Type: " + ctype + "\r\n\r\n" + msgs[0].body);
    ASSERT_EQ(run(std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/pgpmime_check.py' signed signed.eml part sig.asc"), 0);
    EXPECT_EQ(run("gpg --batch --quiet --verify sig.asc part 2>/dev/null"), 0);
  }

  // A ring of its own in the program directory ("ring"), used from now on:
  // a key without pass phrase for each user id, made in this order, those
  // marked with encr with an encryption subkey. Their fingerprints by
  // address; empty when gpg failed.
  std::map<std::string, std::string> ownring(const std::vector<std::pair<std::string, bool>>& uids)
  {
    std::map<std::string, std::string> fprs;
    if (run("mkdir -m 700 ring") != 0) return {};
    // The shared ring's guard goes first: it puts back what it found.
    gnupghome.reset();
    gnupghome = std::make_unique<EnvVar>("GNUPGHOME", dir + "/ring");
    const std::string g = "gpg --batch --quiet --pinentry-mode loopback --passphrase '' ";
    for (const auto& [uid, encr] : uids) {
      const std::string addr = uid.substr(uid.find('<') + 1, uid.find('>') - uid.find('<') - 1);
      if (run(g + "--quick-gen-key '" + uid + "' ed25519 sign,cert never 2>/dev/null") != 0) return {};
      if (run("gpg --batch --with-colons --list-keys '<" + addr + ">' | awk -F: '/^fpr/{print $10; exit}' > fpr") != 0)
        return {};
      std::string fpr = buffer("fpr");
      while (!fpr.empty() && fpr.back() == '\n') fpr.pop_back();
      if (encr && run(g + "--quick-add-key " + fpr + " cv25519 encr never 2>/dev/null") != 0) return {};
      fprs[addr] = fpr;
    }
    return fprs;
  }
  // The fingerprint of the primary key that made the good signature of
  // the file signed (with the signed data when given); empty when none.
  std::string signerof(const std::string& signedfile, const std::string& data = "")
  {
    run("gpg --batch --status-fd 1 --verify " + signedfile + " " + data +
        " 2>/dev/null | awk '$2==\"VALIDSIG\"{print $NF}' > signer");
    std::string f = buffer("signer");
    while (!f.empty() && f.back() == '\n') f.pop_back();
    return f;
  }
  void TearDown() override
  {
    if (gnupghome) run("gpgconf --kill all >/dev/null 2>&1");
    DoSendTest::TearDown();
  }

  std::unique_ptr<EnvVar> gnupghome, passenv;
};

TEST_F(PgpSend, UserWithPgpGetsTheBufferCopyEncrypted)
{
  adduser("anna@example.org", "ZBOX", 1 | 2, 9);
  const std::string body = "Hallo Anna,\r\nnur fuer dich.\r\n";
  ASSERT_TRUE(dosend(args(true, text("a.txt", body), "anna@example.org", "Geheim")));
  EXPECT_TRUE(errors.empty());
  const auto msgs = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].get("CRYPT"), "PGP");
  EXPECT_EQ(msgs[0].body.substr(0, 27), "-----BEGIN PGP MESSAGE-----");
  text("msg.asc", msgs[0].body);
  ASSERT_EQ(run("gpg --batch --quiet --pinentry-mode loopback --passphrase-file pass -o plain --decrypt msg.asc 2>/dev/null"), 0);
  EXPECT_EQ(buffer("plain"), body);
  // The stored copy is readable and marked as sent encrypted.
  dbgo(mbase, dbreccount(mbase));
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt), 1 | 4);
  EXPECT_EQ(readbuffer(stored(dbreccount(mbase)))[0].body, body);
  // The own key was exported for the key lines of the header.
  EXPECT_FALSE(buffer("PGP-KEY.BIN").empty());
}

// A copy recipient who asks for PGP gets a message of their own, encrypted
// for their key alone, whether among the copies or as the main recipient of
// a reply to all; everyone else gets the text in clear.
TEST_F(PgpSend, ARecipientWithPgpIsNeverGroupedWithOthers)
{
  adduser("anna@example.org", "ZBOX", 1 | 2, 9);
  for (const char* u : {"berta@example.org", "carl@example.org"}) adduser(u, "ZBOX");
  const std::string body = "An alle.\r\n";
  const struct {
    const char* name;
    std::string empf;
    std::vector<std::string> copies;
    std::size_t messages;
  } cases[] = {
      {"among the copies", "berta@example.org", {"anna@example.org", "carl@example.org"}, 3},
      {"as the main recipient", "anna@example.org", {"berta@example.org", "carl@example.org"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto msgs = sendwithcopies(c.empf, c.copies, body);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(msgs.size(), c.messages);
    std::set<std::string> reached;
    int encrypted = 0;
    for (const BufferMsg& m : msgs) {
      std::vector<std::string> emp;
      for (const std::string& e : m.all("EMP")) emp.push_back(lower437(e));
      reached.insert(emp.begin(), emp.end());
      if (std::find(emp.begin(), emp.end(), "anna@example.org") == emp.end()) {
        EXPECT_EQ(m.get("CRYPT"), "");
        EXPECT_EQ(m.body, body);
        continue;
      }
      ++encrypted;
      EXPECT_EQ(emp, std::vector<std::string>{"anna@example.org"});
      EXPECT_EQ(m.get("CRYPT"), "PGP");
      text("msg.asc", m.body);
      ASSERT_EQ(run("gpg --batch --quiet --pinentry-mode loopback --passphrase-file pass -o plain --yes --decrypt msg.asc 2>/dev/null"), 0);
      EXPECT_EQ(buffer("plain"), body);
      // Encrypted to one key only.
      ASSERT_EQ(run("gpg --batch --list-only --list-packets msg.asc 2>/dev/null | grep -c '^:pubkey enc packet:' > n; true"), 0);
      EXPECT_EQ(buffer("n"), "1\n");
    }
    EXPECT_EQ(encrypted, 1);
    EXPECT_EQ(reached, (std::set<std::string>{"anna@example.org", "berta@example.org", "carl@example.org"}));
  }
}

TEST_F(PgpSend, MimeSignedMailVerifies)
{
  pgp_mime = true;
  next.forcebox = "UBOX";
  SendRequest a = args(true, text("s.txt", "Gr\x81\xE1" "e,\r\nHans\r\n"), "bert@example.com", "Signiert");
  a.sendflags = 0x400;
  ASSERT_TRUE(dosend(a));
  EXPECT_TRUE(errors.empty());
  verifysigned();
  dbgo(mbase, dbreccount(mbase));
  EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, 0x4000);
}

// An attached text file with LF line ends, signed as PGP/MIME: the signed
// entity is sent in canonical CR LF form, so the signature still holds
// when the RFC converter has written the mail with LF and a receiver has
// made its lines CR LF again.
TEST_F(PgpSend, SignedLfAttachmentVerifiesAfterTheConverter)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  if (bin == nullptr) GTEST_SKIP() << "DUNRIK_BIN not set";
  pgp_mime = true;
  const std::string notes = text("notes.txt", "first line\nsecond line\nthird line\n");
  steps.onsenddialog = [&](SendRunView& r) -> std::int8_t {
    addfilepart(r.parts, notes, false, PartContext{});
    return 1;
  };
  next.forcebox = "UBOX";
  SendRequest a = args(true, text("m.txt", "The notes.\r\n"), "bert@example.com", "Notes");
  a.sendbox = true;
  a.sendflags = 0x400;
  ASSERT_TRUE(dosend(a));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(run("mkdir spool && '" + std::string(bin) + "' Torvik -zu UBOX.PP spool mypoint uucpserver >/dev/null 2>&1"), 0);
  ASSERT_EQ(run("f=$(grep -l 'multipart/signed' spool/* | head -1) && [ -n \"$f\" ] && python3 '" +
                std::string(DUNRIK_SOURCE_DIR) + "/tests/send/pgpmime_check.py' received \"$f\" part sig.asc"),
            0);
  EXPECT_NE(buffer("part").find("first line\r\nsecond line\r\nthird line"), std::string::npos) << buffer("part");
  EXPECT_EQ(run("gpg --batch --quiet --verify sig.asc part 2>/dev/null"), 0);
}

// A signed mail with an attachment: lines too long for a mail, in the text
// and in the attached file, go out quoted-printable inside the signed part.
TEST_F(PgpSend, MimeSignedMultipartCarriesNoOverlongLine)
{
  pgp_mime = true;
  const std::string att = text("long.txt", "a\n" + std::string(1500, 'y') + "\nb\n");
  steps.onsenddialog = [&](SendRunView& r) -> std::int8_t {
    addfilepart(r.parts, att, false, PartContext{});
    std::rotate(r.parts.begin(), r.parts.begin() + 1, r.parts.end());
    return 1;
  };
  next.forcebox = "UBOX";
  SendRequest a = args(true, text("s.txt", std::string(1200, 'x') + "\r\n"), "bert@example.com", "Lang");
  a.sendflags = 0x400;
  a.sendbox = true;
  ASSERT_TRUE(dosend(a));
  verifysigned();
  EXPECT_NE(buffer("part").find("multipart/mixed"), std::string::npos);  // both parts are signed
}

}  // namespace
}  // namespace dunrik::send::test

namespace dunrik::send::test {
namespace {

// Keys are picked by the whole address: the ring holds the key of
// nina@example.org, whose address holds "ina@example.org", and none of
// Ina's. Mail to Ina, whose entry asks for PGP by default, is refused with
// a box that names her, as main recipient, as a copy and with an
// attachment (PGP/MIME); it is never encrypted to Nina.
TEST_F(PgpSend, EncryptionOnlyForTheRecipientsOwnKey)
{
  ASSERT_FALSE(ownring({{"Nina Test <nina@example.org>", true}, {"Anna Test <anna@example.org>", true}}).empty());
  adduser("ina@example.org", "UBOX", 1 | 2, 9);
  adduser("berta@example.org", "UBOX");
  const std::string body = "Nur fuer Ina.\r\n";
  const std::string att = text("att.txt", "Anhang fuer Ina.\n");
  const struct {
    const char* name;
    std::string empf;
    std::vector<std::string> copies;
    bool attachment;
    std::size_t plain;  // messages in clear (to Berta)
  } cases[] = {
      {"as the main recipient", "ina@example.org", {}, false, 0},
      {"as a copy", "berta@example.org", {"ina@example.org"}, false, 1},
      {"with an attachment", "ina@example.org", {}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/UBOX.PP");
    errors.clear();
    errortexts.clear();
    steps.onsenddialog = [&](SendRunView& r) -> std::int8_t {
      if (c.attachment) addfilepart(r.parts, att, false, PartContext{});
      return 1;
    };
    next.sendempflist = c.copies;
    SendRequest a = args(true, text("m.txt", body), c.empf, "Geheim");
    a.sendbox = c.attachment;
    ASSERT_TRUE(dosend(a));
    EXPECT_EQ(errors, std::vector<int>{3014});
    EXPECT_EQ(errortexts, std::vector<std::string>{"ina@example.org"});
    const auto msgs = readbuffer(buffer("UBOX.PP"));
    ASSERT_EQ(msgs.size(), c.plain);
    for (const BufferMsg& m : msgs) {
      EXPECT_EQ(m.all("EMP"), std::vector<std::string>{"berta@example.org"});
      EXPECT_EQ(m.get("CRYPT"), "");
    }
    // Ina's copy stays stored and unsent.
    dbgo(mbase, dbreccount(mbase));
    EXPECT_EQ(dbreadintn(mbase, mb_unversandt) & 5, 1);
  }
}

// The own key is picked by the whole address of PGP-UserID: the first
// secret key of the ring, Super User's, holds "user@example.org" in its
// address, but inline and PGP/MIME signatures are made by User's key.
TEST_F(PgpSend, SignedByTheOwnKeyAlone)
{
  const auto fprs = ownring({{"Super User <superuser@example.org>", false}, {"User Test <user@example.org>", false}});
  ASSERT_FALSE(fprs.empty());
  pgp_userid = "user@example.org";
  for (const bool mime : {false, true}) {
    SCOPED_TRACE(mime ? "PGP/MIME" : "inline");
    std::filesystem::remove(dir + "/UBOX.PP");
    errors.clear();
    pgp_mime = mime;
    next.forcebox = "UBOX";
    SendRequest a = args(true, text("s.txt", "Gruss, User\r\n"), "bert@example.com", "Signiert");
    a.sendflags = 0x400;
    ASSERT_TRUE(dosend(a));
    EXPECT_TRUE(errors.empty());
    if (mime) {
      verifysigned();
      EXPECT_EQ(signerof("sig.asc", "part"), fprs.at("user@example.org"));
    } else {
      const auto msgs = readbuffer(buffer("UBOX.PP"));
      ASSERT_EQ(msgs.size(), 1u);
      text("cs.asc", msgs[0].body);
      EXPECT_EQ(signerof("cs.asc"), fprs.at("user@example.org"));
    }
  }
}

// Signing that fails (no secret key for PGP-UserID) shows its box and then
// asks whether to send the mail unsigned, No by default: with No the mail
// stays stored and unsent, with Yes it goes out unsigned. Inline and
// PGP/MIME alike.
TEST_F(PgpSend, FailedSigningAsksBeforeSendingUnsigned)
{
  pgp_userid = "nobody@example.org";
  const std::string body = "Bitte signieren.\r\n";
  for (const bool mime : {false, true}) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(mime ? "PGP/MIME, " : "inline, ") + (yes ? "Yes" : "Enter"));
      std::filesystem::remove(dir + "/UBOX.PP");
      errors.clear();
      pgp_mime = mime;
      bool asked = false;
      play({yes ? taste("y") : keycr}, [&] { asked = asked || rowof(getres(3101)) != 0; });
      next.forcebox = "UBOX";
      SendRequest a = args(true, text("s.txt", body), "bert@example.com", "Signiert");
      a.sendflags = 0x400;
      ASSERT_TRUE(dosend(a));
      EXPECT_TRUE(asked);
      EXPECT_EQ(errors, std::vector<int>{3002});
      const auto msgs = readbuffer(buffer("UBOX.PP"));
      ASSERT_EQ(msgs.size(), yes ? 1u : 0u);
      // The stored copy does not claim a signature.
      dbgo(mbase, dbreccount(mbase));
      EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, 0);
      if (yes) {
        EXPECT_EQ(msgs[0].body, body);
        EXPECT_EQ(msgs[0].get("SIGNED"), "");
      }
    }
  }
}

// Inline PGP for a text with umlauts: the RFC mail that `dunrik Torvik
// -zu` writes names the charset of the encrypted text (ISO-8859-1), not
// US-ASCII, and decrypted with gpg the text reads as it was written; the
// converter's way back keeps the charset with the message, and the import
// decrypts it into that charset.
TEST_F(PgpSend, InlinePgpCarriesTheCharsetOfItsText)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  if (bin == nullptr) GTEST_SKIP() << "DUNRIK_BIN not set";
  adduser("anna@example.org", "UBOX", 1 | 2, 9);
  // An answer to a mail of the RFC server: the text goes in ISO-8859-1.
  next.sdata.emplace();
  next.sdata->onetztyp = 40;
  ASSERT_TRUE(dosend(args(true, text("u.txt", "Gr\x81\xE1" "e aus K\x94ln\r\n"), "anna@example.org", "Umlaute")));
  EXPECT_TRUE(errors.empty());
  const auto msgs = readbuffer(buffer("UBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].get("CRYPT"), "PGP");
  EXPECT_EQ(msgs[0].get("Crypt-Content-Charset"), "ISO1");
  ASSERT_EQ(run("mkdir spool && '" + std::string(bin) + "' Torvik -zu UBOX.PP spool mypoint uucpserver >/dev/null 2>&1"), 0);
  ASSERT_EQ(run("PYTHONPATH='" + std::string(DUNRIK_SOURCE_DIR) + "/tests/e2e' python3 - <<'PY'\n"
                "from spool import mails\n"
                "m = mails('spool', 'Umlaute')[0]\n"
                "open('ctype', 'w').write(m.get_content_type() + ';' + str(m.get_content_charset()))\n"
                "open('mail.asc', 'wb').write(m.get_payload(decode=True))\n"
                "open('in.mail', 'wb').write(m.as_bytes())\n"
                "PY\n"),
            0);
  EXPECT_EQ(buffer("ctype"), "text/plain;iso-8859-1");
  ASSERT_EQ(run("gpg --batch --quiet --pinentry-mode loopback --passphrase-file pass -o plain --decrypt mail.asc 2>/dev/null"), 0);
  EXPECT_EQ(buffer("plain"), "Gr\xFC\xDF" "e aus K\xF6ln\r\n");
  // Back: the converter keeps the charset with the encrypted message.
  ASSERT_EQ(run("mkdir sp && mv in.mail sp/ && '" + std::string(bin) + "' Torvik -uz 'sp/*' in.zc my.site >/dev/null 2>&1"), 0);
  const auto back = readbuffer(buffer("in.zc"));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].get("CRYPT"), "PGP");
  EXPECT_EQ(back[0].get("Crypt-Content-Charset"), "ISO1");
}

}  // namespace
}  // namespace dunrik::send::test
