// The NNTP client against a news server started by the test on its own
// spool (nntp_server.py, with a login): forty new articles of a local group
// fetched fifteen requests at a time arrive dot-unstuffed and byte for
// byte, and a posted batch appears in the group.
#include <gtest/gtest.h>

#include <filesystem>

#include "transport/nntp.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::PyPeer;
using mailtest::TempDir;
using L = std::vector<std::string>;
namespace fs = std::filesystem;

std::string article(int n)
{
  std::string s = "From: ann@box.example\nNewsgroups: local.test\nSubject: article " + std::to_string(n) +
                  "\nMessage-ID: <" + std::to_string(n) + "@box.example>\n\n";
  s += "line one\n.\n..two dots\n.starts with a dot\n";
  s += std::string(static_cast<std::size_t>(n * 37 % 900), 'q') + "\nend\n";
  return s;
}

// An rnews batch of the given articles (LF line ends).
std::string batchtext(const L& list)
{
  std::string s;
  for (const auto& l : list) s += l + "\n";
  return s;
}

TEST(NntpServer, FetchesFortyArticlesPipelinedAndPostsABatch)
{
  TempDir spool;
  fs::create_directories(spool.file("local.test"));
  for (int i = 1; i <= 40; ++i) mailtest::spitfile(spool.file("local.test/") + std::to_string(i), article(i));
  PyPeer server({mailtest::netcalltestdir() + "nntp_server.py", spool.path(), "--user", "joe", "--password",
                 "pa ss", "--lifetime", "60"});
  ASSERT_GT(server.port(), 0) << "news server did not start";

  TNNTP n("127.0.0.1", nullptr);
  n.setport(server.port());
  n.escapepressed = [] { return false; };
  n.settimeout(20);
  n.fuser = "joe";
  n.fpassword = "pa ss";
  ASSERT_TRUE(n.connect());
  EXPECT_FALSE(n.freadonly);
  ASSERT_NO_THROW(n.selectgroup("local.test"));
  EXPECT_EQ(n.firstnr, 1);
  EXPECT_EQ(n.lastnr, 40);

  L list;
  for (int32_t first = n.firstnr; first <= n.lastnr; first += 15)
    ASSERT_EQ(n.getmessage(first, std::min(15, n.lastnr - first + 1), list, false), 0);
  std::string expected;
  for (int i = 1; i <= 40; ++i) {
    std::string a = article(i);
    expected += "#! rnews " + std::to_string(a.size()) + "\n" + a;
  }
  EXPECT_EQ(batchtext(list), expected);

  // Two new articles posted as a batch land in the group.
  L batch{"#! rnews 0", "Newsgroups: local.test", "Subject: posted 1", "", ".dot line", "body",
          "#! rnews 0", "Newsgroups: local.test", "Subject: posted 2", "", "more"};
  EXPECT_EQ(n.postplainrfcmessages(batch), 0);
  n.disconnect();
  EXPECT_EQ(mailtest::slurpfile(spool.file("local.test/41")),
            "Newsgroups: local.test\nSubject: posted 1\n\n.dot line\nbody\n");
  EXPECT_EQ(mailtest::slurpfile(spool.file("local.test/42")), "Newsgroups: local.test\nSubject: posted 2\n\nmore\n");
}

}  // namespace
}  // namespace dunrik
