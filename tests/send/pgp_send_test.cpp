// The send procedure with GnuPG: a user who asks for PGP gets the buffer's
// copy encrypted, and a message signed as PGP/MIME on an RFC server
// verifies once Python's email package has split it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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
