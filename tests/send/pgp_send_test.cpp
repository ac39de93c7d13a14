// The send procedure with GnuPG: a user who asks for PGP gets the buffer's
// copy encrypted, and a message signed as PGP/MIME on an RFC server
// verifies once Python's email package has split it.
#include <gtest/gtest.h>

#include "dosend_fixture.h"
#include "pgp_fixture.h"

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

TEST_F(PgpSend, MimeSignedMailVerifies)
{
  pgp_mime = true;
  sendstate.forcebox = "UBOX";
  SendArgs a = args(true, text("s.txt", "Gr\x81\xE1" "e,\r\nHans\r\n"), "bert@example.com", "Signiert");
  a.sendflags = 0x400;
  ASSERT_TRUE(dosend(a));
  EXPECT_TRUE(errors.empty());
  const auto msgs = readbuffer(buffer("UBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  std::string ctype;
  for (const auto& [k, v] : msgs[0].lines)
    if (lower437(k) == "u-content-type" || lower437(k) == "mime-type") ctype = v;
  ASSERT_NE(ctype.find("multipart/signed"), std::string::npos) << ctype;
  text("signed.eml", "From: hans@example.org\r\nMIME-Version: 1.0\r\nContent-Type: " + ctype + "\r\n\r\n" + msgs[0].body);
  ASSERT_EQ(run(std::string("python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/pgpmime_check.py' signed signed.eml part sig.asc"), 0);
  EXPECT_EQ(run("gpg --batch --quiet --verify sig.asc part 2>/dev/null"), 0);
  dbgo(mbase, dbreccount(mbase));
  EXPECT_EQ(dbreadintn(mbase, mb_netztyp) & 0x4000, 0x4000);
}

}  // namespace
}  // namespace dunrik::send::test
