// The IMAP client against dovecot (started by the test in its own
// directory, a password with a blank and a double quote): of seven mails
// the three unseen ones are fetched, written to their spool files as they
// arrive (byte for byte, a body line "* OK x" included) and only then
// flagged, and after EXPUNGE exactly those are gone; of forty mails with
// ten unseen ones spread among them, exactly those ten are fetched; bodies
// of lines like the server's own arrive whole, and a refused STORE is a
// failure the session goes on after.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "dovecot_peer.h"
#include "transport/imap.h"

namespace dunrik {
namespace {

using mailtest::DovecotMailbox;

const char* const password = "pa ss\"word";

std::string mailtext(int i)
{
  std::string body = i == 6 ? "first\n* OK x\na1004 OK fake\n.\n..\n" + std::string(5000, 'z') + "\nlast\n"
                            : "text of mail " + std::to_string(i) + "\n";
  return "From: ann@box.example\nSubject: mail " + std::to_string(i) + "\n\n" + body;
}

std::string crlf(const std::string& s)
{
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// The client set up for the test's account on the server's port.
void account(TIMAP& imap, int port)
{
  imap.setport(port);
  imap.escapepressed = [] { return false; };
  imap.settimeout(20);
  imap.fuser = "joe";
  imap.fpassword = password;
}

TEST(ImapDovecot, FetchesTheUnseenMailsIntoSpoolFilesAndDeletesExactlyThose)
{
  DovecotMailbox box("imap");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  for (int i = 1; i <= 7; ++i)
    box.addmail(std::to_string(1000000000 + i) + ".M" + std::to_string(i) + "P1.test", mailtext(i), i <= 4);
  ASSERT_GT(box.start("joe", password), 0) << "dovecot did not start";

  TIMAP imap("127.0.0.1", nullptr);
  account(imap, box.port());
  ASSERT_NO_THROW(imap.connect());
  ASSERT_TRUE(imap.stat());
  EXPECT_EQ(imap.fmailcount, 7);
  ASSERT_EQ(imap.slastread(), 1);
  ASSERT_EQ(imap.snewmailcount(), 3);

  // As a netcall does it: each mail into its spool file (CR LF line ends)
  // as it arrives, flagged only once the file is written whole.
  for (int32_t i = imap.slastread(); i < imap.slastread() + imap.snewmailcount(); ++i) {
    std::string spool = box.dir().file(std::to_string(i) + ".mail");
    TSpoolFile f(spool);
    ASSERT_TRUE(imap.retr(i, f));
    ASSERT_NO_THROW(f.close());
    EXPECT_EQ(mailtest::slurpfile(spool), crlf(mailtext(imap.mapnew(i)))) << i;
    EXPECT_TRUE(imap.dele(i));
  }
  EXPECT_TRUE(imap.expunge());
  imap.disconnect();

  std::vector<std::string> left = box.mails();
  ASSERT_EQ(left.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(left[static_cast<std::size_t>(i)], mailtext(i + 1));

  // A wrong password is refused with the server's text.
  TIMAP wrong("127.0.0.1", nullptr);
  wrong.setport(box.port());
  wrong.settimeout(20);
  wrong.fuser = "joe";
  wrong.fpassword = "pa ss";
  const mailtest::GermanTexts texts;
  try {
    wrong.connect();
    ADD_FAILURE() << "login with a wrong password succeeded";
  } catch (const EIMAP& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Anmeldung fehlgeschlagen: NO", 0), 0u) << e.what();
  }
}

// Ten unseen mails among forty, spread over the mailbox: exactly those ten
// are fetched, in the server's order, and afterwards none is unseen.
TEST(ImapDovecot, FetchesExactlyTheUnseenMailsWhereverTheyLie)
{
  DovecotMailbox box("imap");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  auto text = [](int i) { return "From: ann@box.example\nSubject: mail " + std::to_string(i) + "\n\nbody\n"; };
  std::set<std::string> unseen;
  for (int i = 1; i <= 40; ++i) {
    const bool seen = i % 4 != 2;  // 2, 6, 10, ..., 38 unseen
    box.addmail(std::to_string(1000000000 + i) + ".M" + std::to_string(i) + "P1.test", text(i), seen);
    if (!seen) unseen.insert(text(i));
  }
  ASSERT_EQ(unseen.size(), 10u);
  ASSERT_GT(box.start("joe", password), 0) << "dovecot did not start";

  auto connect = [&](TIMAP& imap) {
    account(imap, box.port());
    imap.connect();
  };
  TIMAP imap("127.0.0.1", nullptr);
  ASSERT_NO_THROW(connect(imap));
  ASSERT_TRUE(imap.stat());
  EXPECT_EQ(imap.fmailcount, 40);
  ASSERT_EQ(imap.snewmailcount(), 10);
  std::set<std::string> fetched;
  int32_t previous = 0;
  for (int32_t i = imap.slastread(); i < imap.slastread() + imap.snewmailcount(); ++i) {
    EXPECT_GT(imap.mapnew(i), previous) << i;
    previous = imap.mapnew(i);
    std::vector<std::string> lines;
    ASSERT_TRUE(imap.retr(i, lines));
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    fetched.insert(t);
  }
  imap.disconnect();
  EXPECT_EQ(fetched, unseen);

  TIMAP again("127.0.0.1", nullptr);
  ASSERT_NO_THROW(connect(again));
  ASSERT_TRUE(again.stat());
  EXPECT_EQ(again.snewmailcount(), 0);
  EXPECT_EQ(again.slastread(), -1);
}

// The server refuses a STORE (here for a message it does not hold):
// dele() and markseen() say so with the server's text, and the session
// goes on, each later command getting its own answer.
TEST(ImapDovecot, ServerLikeBodyLinesArriveWholeAndARefusedStoreFails)
{
  DovecotMailbox box("imap");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  const std::vector<std::string> texts = {
      "From: ann@box.example\nSubject: a\n\n* OK [ALERT] not the server\n* BYE not either\n* 1 EXPUNGE\n",
      "From: ann@box.example\nSubject: b\n\n* 2 FETCH (RFC822 {3}\nabc)\na3 NO fake\n)\n",
  };
  for (std::size_t i = 0; i < texts.size(); ++i)
    box.addmail(std::to_string(1000000001 + i) + ".M" + std::to_string(i) + "P1.test", texts[i]);
  ASSERT_GT(box.start("joe", password), 0) << "dovecot did not start";

  TIMAP imap("127.0.0.1", nullptr);
  account(imap, box.port());
  imap.fonlynew = false;
  ASSERT_NO_THROW(imap.connect());
  ASSERT_TRUE(imap.stat());
  ASSERT_EQ(imap.fmailcount, 2);
  for (int32_t i = 1; i <= 2; ++i) {
    std::vector<std::string> lines;
    ASSERT_TRUE(imap.retr(i, lines));
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    EXPECT_EQ(t, texts[static_cast<std::size_t>(i) - 1]) << i;
    imap.errormsg.clear();
    EXPECT_FALSE(imap.dele(i + 2)) << i;
    EXPECT_FALSE(imap.errormsg.empty());
    imap.errormsg.clear();
    EXPECT_FALSE(imap.markseen(i + 2)) << i;
    EXPECT_FALSE(imap.errormsg.empty());
  }
  EXPECT_TRUE(imap.markseen(1));
  EXPECT_TRUE(imap.dele(2));
  EXPECT_TRUE(imap.expunge());
  imap.disconnect();
  ASSERT_EQ(box.mails().size(), 1u);
  EXPECT_EQ(box.mails()[0], texts[0]);
}

}  // namespace
}  // namespace dunrik
