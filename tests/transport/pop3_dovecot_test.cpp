// The POP3 client against dovecot (APOP and USER/PASS on a passwd-file
// account, started by the test in its own directory): known unique ids are
// skipped, new mails fetched, the size limit holds at exactly its bound,
// and deleted mails are gone after the session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "transport/pop3.h"
#include "dovecot_peer.h"

namespace dunrik {
namespace {

using mailtest::DovecotMailbox;
using mailtest::linesof;

// A mail whose size on the POP3 line (lines ended by CR LF) is exactly size
// bytes: the header, then body lines of x.
std::string mailofsize(const std::string& subject, std::size_t size)
{
  std::string head = "Subject: " + subject + "\n\n";
  std::size_t used = head.size() + 2;  // every LF becomes CR LF on the line
  std::string body;
  while (used + 80 < size) {
    body += std::string(78, 'x') + "\n";
    used += 80;
  }
  body += std::string(size - used - 2, 'y') + "\n";
  return head + body;
}

class Pop3Dovecot : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  }
  void addmail(const std::string& name, const std::string& text) { box.addmail(name, text); }
  void start() { ASSERT_GT(box.start("joe", "pa55word"), 0) << "dovecot did not start"; }
  std::unique_ptr<TPOP3> client(bool apop)
  {
    auto p = std::make_unique<TPOP3>("127.0.0.1", nullptr);
    p->setport(box.port());
    p->escapepressed = [] { return false; };
    p->settimeout(20);
    p->fuser = "joe";
    p->fpassword = "pa55word";
    p->fuseapop = apop;
    return p;
  }
  DovecotMailbox box{"pop3"};
};

TEST_F(Pop3Dovecot, FetchesNewMailsOnceWithinTheSizeLimitAndDeletes)
{
  const std::string small = "Subject: small\n\n.a dotted line\n..two\nend\n";
  const std::string exact = mailofsize("exact", 10240);
  const std::string over = mailofsize("over", 10241);
  addmail("1000000001.M1P1.test", small);
  addmail("1000000002.M2P1.test", exact);
  addmail("1000000003.M3P1.test", over);
  start();

  // First netcall, APOP: everything is new; the mail one byte above 10 KiB
  // is skipped but becomes known.
  std::vector<std::string> known;
  {
    auto p = client(true);
    p->fmaxmailsize = 10;
    ASSERT_NO_THROW(p->connect());
    ASSERT_TRUE(p->stat());
    EXPECT_EQ(p->fmailcount, 3);
    ASSERT_EQ(p->snewmailcount(), 3);
    std::vector<std::vector<std::string>> got(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p->retr(p->slastread() + 1 + i, got[i]));
    EXPECT_EQ(got[0], linesof(small));
    EXPECT_EQ(got[1], linesof(exact));
    EXPECT_TRUE(got[2].empty());
    known = p->uidls;
    EXPECT_EQ(known.size(), 3u);
    p->disconnect();
  }

  // Second netcall, USER/PASS: one new mail besides the known ones and a
  // stale id; only the new one is offered, fetched and deleted.
  const std::string fresh = "Subject: fresh\n\nnew text\n";
  addmail("1000000004.M4P1.test", fresh);
  {
    auto p = client(false);
    p->uidls = known;
    p->uidls.push_back("stale-id");
    ASSERT_NO_THROW(p->connect());
    ASSERT_TRUE(p->stat());
    EXPECT_EQ(p->fmailcount, 4);
    ASSERT_EQ(p->snewmailcount(), 1);
    std::vector<std::string> m;
    EXPECT_TRUE(p->retr(1, m));
    EXPECT_EQ(m, linesof(fresh));
    EXPECT_TRUE(p->dele(1));
    EXPECT_EQ(p->uidls.size(), 4u);
    EXPECT_EQ(std::count(p->uidls.begin(), p->uidls.end(), "stale-id"), 0);
    p->disconnect();
  }
  EXPECT_EQ(box.mailcount(), 3u);

  // A wrong password.
  auto p = client(false);
  p->fpassword = "wrong";
  const mailtest::GermanTexts texts;
  try {
    p->connect();
    ADD_FAILURE() << "login with a wrong password succeeded";
  } catch (const EPOP3& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Anmeldung fehlgeschlagen: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace dunrik
