// The SMTP client against aiosmtpd: AUTH LOGIN, PLAIN and CRAM-MD5, a batch
// of two mails that must arrive as two transactions equal to the batch
// after dot-unstuffing, and the texts of refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "transport/smtp.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::PyPeer;
using mailtest::TempDir;

using mailtest::haveaiosmtpd;

// Two mails as the converter writes them, with lines that need the dots.
const std::vector<std::string> batch = {
    "HELO point.example",
    "MAIL FROM:<joe@point.example>",
    "RCPT TO:<ann@box.example>",
    "DATA",
    "From: joe@point.example",
    "To: ann@box.example",
    "Subject: first",
    "",
    "..a line with one dot",
    "...two dots",
    "..",
    "end",
    ".",
    "MAIL FROM:<joe@point.example>",
    "RCPT TO:<bob@box.example>",
    "RCPT TO:<cid@box.example>",
    "DATA",
    "Subject: second",
    "",
    "\xe4\xf6\xfc 8-bit text",
    ".",
    "QUIT",
};

// Drops each CR, so a mail file compares equal whether it was stored with CRLF or with LF alone;
// "end\r\n" becomes "end\n".
std::string normalised(std::string s)
{
  std::string r;
  for (char c : s)
    if (c != '\r') r += c;
  return r;
}

// The order of the members counts: dir exists before the constructor hands its path to the
// program, and on destruction peer goes first, so the program has ended before its directory is
// removed.
struct Server {
  Server(std::vector<std::string> extra)
  {
    std::vector<std::string> args{mailtest::netcalltestdir() + "smtp_aiosmtpd.py", dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    peer = std::make_unique<PyPeer>(args);
  }
  TempDir dir;
  std::unique_ptr<PyPeer> peer;
};

// Returns "" on success, otherwise the text of the ESocketNetcall. An exception of another type
// leaves the function and fails the test. setup runs after the defaults, so it can replace the
// account or the login rule, and before connect(), where the login happens.
std::string send(Server& s, const std::function<void(TSMTP&)>& setup)
{
  TSMTP smtp("127.0.0.1", nullptr);
  smtp.setport(s.peer->port());
  smtp.escapepressed = [] { return false; };
  smtp.settimeout(20);
  smtp.fuser = "joe";
  smtp.fpassword = "pass word";
  setup(smtp);
  try {
    smtp.connect(TSMTP::getfqdomain(batch));
    smtp.postplainrfcmails(batch, "");
    smtp.disconnect();
  } catch (const ESocketNetcall& e) {
    return e.what();
  }
  return "";
}

TEST(SmtpAiosmtpd, EveryMechanismDeliversTheBatch)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  struct Case {
    const char* mechanism;
    std::vector<std::string> exclude;
    bool mandatory;
  } cases[] = {
      {"LOGIN", {"--exclude", "PLAIN", "--exclude", "CRAM-MD5"}, false},
      {"PLAIN", {"--exclude", "LOGIN", "--exclude", "CRAM-MD5"}, false},
      {"CRAM-MD5", {}, true},
  };
  // A fresh server and directory for each mechanism, so the numbering of the stored mails starts
  // again at 0001.
  for (const Case& c : cases) {
    // The same password as in send(); the name and password must match on both sides or the login
    // is refused.
    std::vector<std::string> args{"--user", "joe", "--password", "pass word"};
    args.insert(args.end(), c.exclude.begin(), c.exclude.end());
    Server s(args);
    ASSERT_GT(s.peer->port(), 0) << "aiosmtpd did not start";
    // CRAM-MD5 has no exclusions, so the mandatory secure login is what rules out the plain
    // mechanisms there.
    EXPECT_EQ(send(s, [&](TSMTP& m) { m.fsecureloginmandatory = c.mandatory; }), "") << c.mechanism;
    // The files are read after the program has ended, so none of them is still being written.
    s.peer->stop();
    EXPECT_EQ(mailtest::slurpfile(s.dir.file("0001.env")), "joe@point.example\nann@box.example\n")
        << c.mechanism;
    // One leading dot is gone from each stuffed line: "...two dots" arrives as "..two dots" and
    // ".." as ".".
    EXPECT_EQ(normalised(mailtest::slurpfile(s.dir.file("0001.eml"))),
              "From: joe@point.example\nTo: ann@box.example\nSubject: first\n\n.a line with one dot\n"
              "..two dots\n.\nend\n")
        << c.mechanism;
    EXPECT_EQ(mailtest::slurpfile(s.dir.file("0002.env")), "joe@point.example\nbob@box.example\ncid@box.example\n");
    EXPECT_EQ(normalised(mailtest::slurpfile(s.dir.file("0002.eml"))), "Subject: second\n\n\xe4\xf6\xfc 8-bit text\n");
    // A third file would mean that the batch was cut into too many transactions.
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("0003.eml")));
  }
}

TEST(SmtpAiosmtpd, Refusals)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  // Must outlive both blocks, because the expected texts are the German ones.
  const mailtest::GermanTexts texts;
  {
    // The server knows another password than send() uses, so the login itself works as a dialogue
    // but is turned down.
    Server s({"--user", "joe", "--password", "other", "--exclude", "CRAM-MD5"});
    ASSERT_GT(s.peer->port(), 0);
    EXPECT_EQ(send(s, [](TSMTP& m) { m.fsecureloginmandatory = false; }),
              "Anmeldung fehlgeschlagen: 535 5.7.8 Authentication credentials invalid");
    // Only LOGIN and PLAIN, but a secure login is mandatory: no AUTH at all.
    EXPECT_EQ(send(s, [](TSMTP&) {}), "Kein gemeinsamer sicherer Login-Mechanismus");
  }
  {
    Server s({"--refuse-sender", "joe@point.example"});
    ASSERT_GT(s.peer->port(), 0);
    // Without a password the client skips AUTH, so the refusal of the sender is the first one it
    // can meet.
    EXPECT_EQ(send(s, [](TSMTP& m) { m.fpassword.clear(); }), "Absenderfeld wurde abgelehnt");
    s.peer->stop();
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("0001.eml")));
  }
}

}  // namespace
}  // namespace dunrik
