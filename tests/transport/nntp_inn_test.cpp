// Posting an rnews batch to a real news server: INN 2 in a private
// directory where it can run here, else the Python news server (the test
// says which). Articles are split by the counts of the batch's own lines,
// so an article whose body holds a line "#! rnews 1234" arrives whole, as
// does one behind it; read back through the client, both bodies are as
// posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include "inn_peer.h"
#include "transport/nntp.h"
#include "socketnetcall_peer.h"

namespace dunrik {
namespace {

using mailtest::InnServer;
using mailtest::PyPeer;
using mailtest::TempDir;
using L = std::vector<std::string>;

// A batch of the articles (each a list of lines), every one behind its
// "#! rnews" line with its byte count.
L batchof(const std::vector<L>& articles)
{
  L batch;
  for (const L& a : articles) {
    std::size_t n = 0;
    for (const auto& l : a) n += l.size() + 1;
    batch.push_back("#! rnews " + std::to_string(n));
    batch.insert(batch.end(), a.begin(), a.end());
  }
  return batch;
}

// The body of a fetched article: the lines behind the first empty one.
L bodyof(const L& fetched)
{
  auto blank = std::find(fetched.begin(), fetched.end(), "");
  return blank == fetched.end() ? L{} : L(blank + 1, fetched.end());
}

TEST(NntpPeer, APostedBodyLineLikeABatchLineStaysInItsArticle)
{
  const L body1{"first line", "#! rnews 1234", ".dot line", "#! rnews", "last line"};
  const L body2{"second article", "#! rnews 5"};
  auto article = [](const char* subject, const L& body) {
    L a{"From: ann@box.example", "Newsgroups: local.test", std::string("Subject: ") + subject, ""};
    a.insert(a.end(), body.begin(), body.end());
    return a;
  };

  // INN where it runs here; else the Python server on a spool of its own.
  std::unique_ptr<InnServer> inn;
  std::unique_ptr<PyPeer> py;
  TempDir spool;
  int port = 0;
  const std::string why = InnServer::why();
  if (why.empty()) {
    inn = std::make_unique<InnServer>(L{"local.test"});
    port = inn->port();
    ASSERT_GT(port, 0) << "innd did not start: " << inn->errlog();
  } else {
    std::cout << why << ": the Python news server stands in\n";
    std::filesystem::create_directories(spool.file("local.test"));
    py = std::make_unique<PyPeer>(
        std::vector<std::string>{mailtest::netcalltestdir() + "nntp_server.py", spool.path(), "--lifetime", "60"});
    port = py->port();
    ASSERT_GT(port, 0) << "news server did not start";
  }

  auto connect = [&](TNNTP& n) {
    n.setport(port);
    n.escapepressed = [] { return false; };
    n.settimeout(20);
    return n.connect();
  };
  TNNTP poster("127.0.0.1", nullptr);
  ASSERT_TRUE(connect(poster)) << poster.errormsg;
  EXPECT_EQ(poster.postplainrfcmessages(batchof({article("one", body1), article("two", body2)})), 0)
      << poster.errormsg;
  poster.disconnect();

  // Read back (INN files a posting at once; its headers gain a few lines).
  TNNTP reader("127.0.0.1", nullptr);
  ASSERT_TRUE(connect(reader));
  ASSERT_NO_THROW(reader.selectgroup("local.test"));
  ASSERT_EQ(reader.lastnr - reader.firstnr + 1, 2) << reader.errormsg;
  std::vector<L> bodies;
  for (int32_t nr = reader.firstnr; nr <= reader.lastnr; ++nr) {
    L fetched;
    ASSERT_EQ(reader.getmessage(nr, 1, fetched, false), 0);
    bodies.push_back(bodyof(fetched));
  }
  reader.disconnect();
  EXPECT_EQ(bodies, (std::vector<L>{body1, body2}));
}

}  // namespace
}  // namespace dunrik
