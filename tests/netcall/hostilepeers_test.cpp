// Whole netcalls against broken and hostile servers (hostile_peer.py on
// loopback): a call ends soon, says why in the user's language (progress
// window, ERRORS.LOG, netcall report), sends nothing more on a connection
// that is out of step, and the next good call brings every message once.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "../transport/dovecot_peer.h"
#include "../transport/socketnetcall_peer.h"
#include "app/boxes.h"
#include "base/debug.h"
#include "base/settings.h"
#include "msgformat/nettype.h"
#include "netcall/mailnetcall.h"
#include "netcall/netcalldriver.h"
#include "netcall/nntpnetcall.h"
#include "netcall_fixture.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "transport/socketnetcall.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using mailtest::DovecotMailbox;
using mailtest::PyPeer;
using mailtest::TempDir;

// A mail, or with news an article of local.test.
std::string mail(int n, bool news = false)
{
  return "From: ann@peer.example\n" + std::string(news ? "Newsgroups: local.test" : "To: me@box.de") +
         "\nSubject: Mail " + std::to_string(n) +
         "\nDate: Thu, 10 Dec 2026 11:00:00 +0000\nMessage-ID: <h" + std::to_string(n) +
         "@peer.example>\n\nText " + std::to_string(n) + "\n";
}

// A loopback port nothing listens on.
int closedport()
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class Hostile : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    fs::create_directories(path("SPOOL"));
    fs::create_directories(path("BAD"));
    installmailfrontends();
    installnntpfrontend();
    recordreports();
    setloglevel("DEFAULT", 1);
    setloglevel("netcall", 3);
    netcmdtimeout = 20;
  }
  void TearDown() override
  {
    peer.reset();
    resetdebuglog();
    netcmdtimeout = 600;
    NetcallFixture::TearDown();
  }
  // The peer for proto with the mails 1..count, serving the plan.
  void serve(const std::string& proto, int count, const std::string& plan, std::vector<std::string> extra = {})
  {
    for (int i = 1; i <= count; ++i) mailtest::spitfile(box.file("m" + std::to_string(i)), mail(i, proto == "nntp"));
    std::vector<std::string> args{std::string(DUNRIK_SOURCE_DIR) + "/tests/netcall/hostile_peer.py", proto,
                                  box.path(), plan};
    args.insert(args.end(), extra.begin(), extra.end());
    peer = std::make_unique<PyPeer>(args);
    ASSERT_GT(peer->port(), 0);
  }
  void server(int nt, int port, const std::function<void(BoxRec&)>& set = {}, const std::string& name = "MAIL")
  {
    addbox(name, name, nt, [&](BoxRec& b) {
      b.username = "me";
      b.pop3_ip = b.imap_ip = b.smtp_ip = b.nntp_ip = "";
      if (nt == nt_pop3) b.pop3_ip = "127.0.0.1", b.pop3_port = port, b.pop3_onlynew = true;
      if (nt == nt_imap) b.imap_ip = "127.0.0.1", b.imap_port = port, b.imap_onlynew = true;
      if (nt == nt_nntp) b.nntp_ip = "127.0.0.1", b.nntp_port = port, b.nntp_initialnewscount = 100;
      b.pop3_id = b.imap_id = "me";
      b.pop3_pwd = b.imap_pwd = "secret";
      b.pop3_apop = false;
      if (set) set(b);
    });
  }
  bool call(const std::string& name = "MAIL") { return netcall(true, name, false, false, false); }
  std::vector<std::string> subjects()
  {
    std::vector<std::string> r;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if ((dbreadintn(mbase, mb_unversandt) & 1) == 0) r.push_back(dbreadstrn(mbase, mb_betreff));
    std::sort(r.begin(), r.end());
    return r;
  }
  static std::vector<std::string> mails(int count)
  {
    std::vector<std::string> r;
    for (int i = 1; i <= count; ++i) r.push_back("Mail " + std::to_string(i));
    return r;
  }
  // The reason reached the progress window, ERRORS.LOG and a report.
  void toldeverywhere(const std::string& reason)
  {
    bool shown = false;
    for (const std::string& l : lastlogmessages()) shown = shown || l.find("Output mcError: " + reason) != std::string::npos;
    EXPECT_TRUE(shown) << reason;
    EXPECT_NE(slurp(dospath(errorlogname())).find(reason), std::string::npos) << reason;
    bool reported = false;
    for (const std::string& r : reports) reported = reported || r.find(reason) != std::string::npos;
    EXPECT_TRUE(reported) << reason;
  }
  // The last lines of the debug log, for a failure's message.
  static std::string lastlog()
  {
    std::string r;
    for (const std::string& l : lastlogmessages()) r += l + "\n";
    return r;
  }
  std::vector<std::string> transcript() { return mailtest::linesof(mailtest::slurpfile(box.file("transcript"))); }
  std::vector<std::string> leftonserver()
  {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(box.path()))
      if (e.path().filename().string()[0] == 'm') r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  void floodthengood(const std::string& proto, int nt, const std::string& plan, const std::string& command)
  {
    serve(proto, 3, plan);
    server(nt, peer->port(), [](BoxRec& b) { b.pop3_clear = b.imap_clear = true; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(call());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    const std::string reason = "The server's answer to " + command + " went on without end.";
    toldeverywhere(reason);
    EXPECT_TRUE(onscreen(reason)) << reason;
    EXPECT_EQ(leftonserver().size(), 3u);
    EXPECT_EQ(subjects(), std::vector<std::string>{});
    DovecotMailbox good(proto);
    if (!good.installed()) GTEST_SKIP() << DovecotMailbox::missing();
    for (int i = 1; i <= 3; ++i) good.addmail("m" + std::to_string(i), mail(i));
    const int port = good.start("me", "secret");
    ASSERT_GT(port, 0);
    server(nt, port, [](BoxRec& b) { b.pop3_clear = b.imap_clear = true; }, "GOOD");
    EXPECT_TRUE(call("GOOD")) << lastlog();
    EXPECT_EQ(subjects(), mails(3));
    EXPECT_EQ(good.mailcount(), 0u);
  }
  // Whether the terminal was last shown text anywhere.
  bool onscreen(const std::string& text)
  {
    for (int y = 1; y <= 25; ++y)
      if (screen.showntext(y).find(text) != std::string::npos) return true;
    return false;
  }
  TempDir box;
  std::unique_ptr<PyPeer> peer;
};

TEST_F(Hostile, ARefusedConnectionIsToldInTheUsersLanguage)
{
  for (int nt : {nt_pop3, nt_imap, nt_nntp}) {
    const int port = closedport();
    const std::string name = "BOX" + std::to_string(nt);
    server(nt, port, {}, name);
    reports.clear();
    EXPECT_FALSE(call(name));
    toldeverywhere("127.0.0.1 refused the connection (port " + std::to_string(port) + ").");
  }
}

TEST_F(Hostile, Pop3MailWithAHeaderLineOverTheLimitIsFetchedCutAndTheOthersWithIt)
{
  serve("pop3", 3, "", {"--bigline", std::to_string(5 * 1024 * 1024)});
  server(nt_pop3, peer->port(), [](BoxRec& b) { b.pop3_clear = true; });
  EXPECT_TRUE(call()) << lastlog();
  EXPECT_EQ(subjects(), mails(3));
  bool reported = false;
  for (const std::string& r : reports) reported = reported || r.find("Mail 2: a line longer than " + std::to_string(TSocketNetcall::cutlength()) + " bytes was cut") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), mails(3));
}

TEST_F(Hostile, Pop3CallBrokenOffDeletesWhatTheBaseHoldsNextTime)
{
  serve("pop3", 3, "drop-retr-3");
  server(nt_pop3, peer->port(), [](BoxRec& b) { b.pop3_clear = true; });
  EXPECT_FALSE(call());
  toldeverywhere("The server broke the connection off.");
  EXPECT_EQ(subjects(), mails(2));
  EXPECT_EQ(leftonserver().size(), 3u);
  // Nothing was said after the broken answer.
  EXPECT_EQ(transcript().back(), "RETR 3");
  EXPECT_TRUE(call()) << lastlog();
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
}

// A cut in the middle of a mail: told as POP3 tells it, nothing is said
// on the broken connection (no flag, no LOGOUT), and the next call flags
// what the base holds and brings the rest.
TEST_F(Hostile, ImapFetchBrokenOffIsToldAsPop3TellsItAndTheNextCallBringsTheRest)
{
  serve("imap", 3, "drop-fetch-2");
  server(nt_imap, peer->port(), [](BoxRec& b) { b.imap_clear = true; });
  EXPECT_FALSE(call());
  toldeverywhere("The server broke the connection off.");
  EXPECT_TRUE(onscreen("The server broke the connection off."));
  const std::string errorlog = slurp(dospath(errorlogname()));
  EXPECT_EQ(errorlog.find("out of step"), std::string::npos) << errorlog;
  for (const std::string& r : reports) EXPECT_EQ(r.find("out of step"), std::string::npos) << r;
  EXPECT_EQ(subjects(), mails(1));
  EXPECT_EQ(leftonserver().size(), 3u);
  EXPECT_NE(transcript().back().find("FETCH 2"), std::string::npos) << transcript().back();
  EXPECT_TRUE(call()) << lastlog();
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
}

// A mail the server refuses to hand over: the call is not a success, the
// refusal is told with the server's words (control characters visible) in
// the window, ERRORS.LOG and the report, the mail stays on the server, and
// the next call brings it.
class HostileRefusal : public Hostile, public ::testing::WithParamInterface<std::array<const char*, 2>> {};

TEST_P(HostileRefusal, ARefusedFetchIsToldWithTheServersWordsAndTheMailComesNextTime)
{
  const std::string proto = GetParam()[0];
  serve(proto, 3, GetParam()[1]);
  server(proto == "pop3" ? nt_pop3 : nt_imap, peer->port(), [](BoxRec& b) { b.pop3_clear = b.imap_clear = true; });
  EXPECT_FALSE(call());
  toldeverywhere(proto == "pop3" ? "The server refused RETR 2: mail 2 is locked^[[31m"
                                 : "The server refused FETCH 2 (BODY.PEEK[]): NO mail 2 is locked^[[31m");
  EXPECT_EQ(slurp(dospath(errorlogname())).find('\x1b'), std::string::npos);
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 3"}));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{"m2"});
  EXPECT_TRUE(call()) << lastlog();
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(MailClients, HostileRefusal,
                         ::testing::Values(std::array<const char*, 2>{"pop3", "refuse-retr-2"},
                                           std::array<const char*, 2>{"imap", "refuse-fetch-2"}));

// A call cut off right after the server flagged the fetched mails: none
// of them is left seen but not deleted, so the next call (only new mails)
// still removes every one, and the base holds each once.
TEST_F(Hostile, ImapFlagsSeenAndDeletedInOneStep)
{
  serve("imap", 3, "drop-store");
  server(nt_imap, peer->port(), [](BoxRec& b) { b.imap_clear = true; });
  EXPECT_FALSE(call());
  EXPECT_EQ(subjects(), mails(3));
  for (const std::string& l : transcript())
    if (l.find(" STORE ") != std::string::npos) EXPECT_NE(l.find("(\\Seen \\Deleted)"), std::string::npos) << l;
  EXPECT_TRUE(call()) << lastlog();
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
}

// A greeting that refuses with terminal control sequences in it: told as a
// refusal (the server answered, it is not unreachable), the sequences made
// visible in the error log, the report and the debug log, for every mail
// and news client.
TEST_F(Hostile, AGreetingWithControlSequencesIsARefusalShownWithThemVisible)
{
  const std::string visible = "go away^[]0;pwned^G^[[2J^[[5;10H^[[31mRED";
  const struct {
    const char* proto;
    int nt;
    std::string told;
  } cases[] = {
      {"pop3", nt_pop3, "The server refused: " + visible + "^G"},
      {"imap", nt_imap, "The server refused: * BYE " + visible + "^G"},
      {"nntp", nt_nntp, "502 " + visible},
      {"smtp", nt_pop3, "The server refused: 554 " + visible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proto);
    const std::string name = fnupper(std::string("ESC") + c.proto);
    serve(c.proto, 0, "greet-escapes");
    server(c.nt, peer->port(), [&](BoxRec& b) {
      if (std::string(c.proto) != "smtp") return;
      b.pop3_ip.clear();
      b.smtp_ip = "127.0.0.1";
      b.smtp_port = peer->port();
    }, name);
    if (std::string(c.proto) == "nntp") spit(path(name + ".RC"), "local.test\r\n");
    if (std::string(c.proto) == "smtp") {
      const std::string pp = test::zmsg("ann@peer.example", "Out", "e1@box.de");
      storeoutgoing(pp);
      spit(path(name + ".PP"), pp);
    }
    reports.clear();
    EXPECT_FALSE(call(name));
    toldeverywhere(c.told);
    const std::string errorlog = slurp(dospath(errorlogname()));
    EXPECT_EQ(errorlog.find_first_of("\x1b\x07"), std::string::npos) << errorlog;
    EXPECT_EQ(errorlog.find("nreachable"), std::string::npos) << errorlog;
    for (const std::string& r : reports) EXPECT_EQ(r.find_first_of("\x1b\x07"), std::string::npos) << r;
    for (const std::string& l : lastlogmessages()) EXPECT_EQ(l.find_first_of("\x1b\x07"), std::string::npos) << l;
    peer.reset();
  }
}

TEST_F(Hostile, ImapFloodAfterAHugeLiteralEndsTheCallAtOnce)
{
  serve("imap", 3, "literal-flood");
  server(nt_imap, peer->port(), [](BoxRec& b) { b.imap_clear = true; });
  EXPECT_FALSE(call());
  // Said in the user's words, and shown while the window lingered.
  const std::string reason = "A message is larger than the limit of 67108864 bytes.";
  toldeverywhere(reason);
  EXPECT_TRUE(onscreen(reason));
  // No LOGOUT, nothing at all after the FETCH.
  const auto lines = transcript();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("FETCH 1"), std::string::npos) << lines.back();
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
}

TEST_F(Hostile, NntpArticleWithoutEndIsToldAndTheNextCallBringsEveryArticleOnce)
{
  serve("nntp", 3, "noend");
  server(nt_nntp, peer->port());
  spit(path("MAIL.RC"), "local.test\r\n");
  EXPECT_FALSE(call());
  toldeverywhere("The server broke the connection off.");
  EXPECT_TRUE(onscreen("The server broke the connection off."));
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(slurp(path("MAIL.RC")), "local.test 3\r\n");
}

TEST_F(Hostile, SmtpServerDroppingAfter354OrTheDotOrReplyingWithoutEndKeepsTheMailUnsent)
{
  serve("smtp", 0, "drop-354,good,drop-dot,good,reply-flood,good");
  server(nt_pop3, 0, [&](BoxRec& b) {
    b.pop3_ip.clear();
    b.smtp_ip = "127.0.0.1";
    b.smtp_port = peer->port();
  });
  int sent = 0;
  const std::pair<const char*, const char*> cases[] = {
      {"o1@box.de", "The server broke the connection off."},
      {"o2@box.de", "The server broke the connection off."},
      {"o3@box.de", "The server's answer to EHLO went on without end."},
  };
  for (const auto& [id, reason] : cases) {
    SCOPED_TRACE(id);
    const std::string pp = test::zmsg("ann@peer.example", "Out", id);
    storeoutgoing(pp);
    spit(path("MAIL.PP"), pp);
    reports.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(call());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    toldeverywhere(reason);
    // The window showed it while it lingered.
    EXPECT_TRUE(onscreen(reason));
    EXPECT_EQ(unsent(), 1);
    // The next call delivers it once.
    EXPECT_TRUE(call());
    EXPECT_EQ(unsent(), 0);
    ++sent;
    EXPECT_TRUE(fs::exists(box.file("in." + std::to_string(sent))));
    EXPECT_FALSE(fs::exists(box.file("in." + std::to_string(sent + 1))));
  }
}

// A server of proto that keeps talking (plan) is cut off at the command,
// the call says why everywhere, and the next call, to dovecot, brings
// every mail once.
TEST_F(Hostile, ImapServerFloodingUntaggedLinesIsCutOffAndTheNextGoodCallBringsEverything)
{
  floodthengood("imap", nt_imap, "untagged-flood", "FETCH");
}

TEST_F(Hostile, Pop3ServerWithAnEndlessIdListIsCutOffAndTheNextGoodCallBringsEverything)
{
  floodthengood("pop3", nt_pop3, "uidl-flood", "UIDL");
}

TEST_F(Hostile, AFullDiskWhileConvertingWhatCameIsShownAndPostedAndNothingIsLost)
{
  serve("pop3", 3, "");
  server(nt_pop3, peer->port(), [](BoxRec& b) { b.pop3_clear = true; });
  {
    FaultyFileEnv env;
    env.onlyfiles("IMPORT");
    env.failwrite(1, FaultyFileEnv::Fault::nospace);
    ScopedFileEnv scoped(env);
    EXPECT_FALSE(call()) << lastlog();
    EXPECT_TRUE(env.fired());
  }
  // A box said so, and the report.
  bool boxed = false, reported = false;
  for (const std::string& e : errors) boxed = boxed || e.find("What came in could not be converted") != std::string::npos;
  for (const std::string& r : reports) reported = reported || r.find("What came in could not be converted") != std::string::npos;
  EXPECT_TRUE(boxed) << ::testing::PrintToString(errors);
  EXPECT_TRUE(reported);
  // Nothing went: the server keeps every mail for the next call.
  EXPECT_EQ(subjects(), std::vector<std::string>{});
  EXPECT_EQ(leftonserver().size(), 3u);
  EXPECT_TRUE(call()) << lastlog();
  EXPECT_EQ(subjects(), mails(3));
  EXPECT_EQ(leftonserver(), std::vector<std::string>{});
}

// --- the news server leafnode ---

class Leafnode : public Hostile {
 protected:
  void SetUp() override
  {
    Hostile::SetUp();
    for (int i = 1; i <= 3; ++i) {
      fs::create_directories(news.file("spool/local/test"));
      mailtest::spitfile(news.file("spool/local/test/" + std::to_string(i)), mail(i, true));
    }
    peer = std::make_unique<PyPeer>(
        std::vector<std::string>{std::string(DUNRIK_SOURCE_DIR) + "/tests/transport/leafnode_peer.py", news.path()},
        30);
    if (peer->port() <= 0) GTEST_SKIP() << "leafnode and socat are needed as root (scripts/packages.d/test/newspeers.txt)";
    server(nt_nntp, peer->port());
  }
  TempDir news;
};

TEST_F(Leafnode, FetchesEveryArticleOnceAndPosts)
{
  spit(path("MAIL.RC"), "local.test\r\n");
  const std::string pp = test::zmsg("/local/test", "My post", "p1@box.de");
  storeoutgoing(pp);
  spit(path("MAIL.PP"), pp);
  EXPECT_TRUE(call());
  auto got = subjects();
  EXPECT_EQ(std::count(got.begin(), got.end(), "My post"), 1);
  got.erase(std::remove(got.begin(), got.end(), "My post"), got.end());
  EXPECT_EQ(got, mails(3));
  EXPECT_EQ(slurp(path("MAIL.RC")), "local.test 3\r\n");
  EXPECT_EQ(unsent(), 0);
  // leafnode took the post for its upstream.
  std::string queued;
  for (const auto& e : fs::directory_iterator(news.file("spool/out.going"))) queued += slurp(e.path().string());
  EXPECT_NE(queued.find("Subject: My post"), std::string::npos);
  // Nothing twice.
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects().size(), 4u);
}

}  // namespace
}  // namespace dunrik
