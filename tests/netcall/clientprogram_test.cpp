// The program's own RFC/Client client against real servers started here:
// dovecot (POP3, IMAP), aiosmtpd (SMTP) and leafnode (NNTP). Every message
// must end up once, in the spool or on its server, also when the client is
// killed in the middle of a fetch or a send; a whole netcall through the
// front end runs the real program as the client.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "../platform/envrefs.h"
#include "../transport/binkd_peer.h"
#include "../transport/dovecot_peer.h"
#include "../transport/socketnetcall_peer.h"
#include "base/debug.h"
#include "msgformat/nettype.h"
#include "base/settings.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "netcall/clientprogram.h"
#include "netcall/netcalldriver.h"
#include "netcall/rfcclient.h"
#include "peer_fixture.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using mailtest::DovecotMailbox;
using mailtest::PyPeer;
using mailtest::TempDir;

// The refused logins append an x to it, so a search of a log or report for this text also finds
// the wrong password that was sent.
constexpr const char* password = "Cl1ent-pa55!";

std::string mail(int n, const std::string& extra = "") { return test::peermail(n, "c", extra); }

// Takes the value between "\nSubject: " (ten characters) and the next line end. In "From:
// a\nSubject: Mail 1\n" the match is at 7, the value starts at 17 and the newline is at 23, so 23
// - 7 - 10 = 6 characters are taken. A Subject on the very first line has no newline before it and
// gives an empty string; without a closing newline the rest of the text is returned.
std::string subjectof(const std::string& text)
{
  const std::size_t at = text.find("\nSubject: ");
  if (at == std::string::npos) return {};
  return text.substr(at + 10, text.find('\n', at + 10) - at - 10);
}

using mailtest::haveaiosmtpd;

// Gives the tests a client server named MAIN with its spool in SPOOL/MAIN. The client is run in
// two ways: runclient() calls it directly, in the test's process or in a forked child, while
// netcall() goes through the front end, which starts the command in clientexec. The outcome is
// then read back from the spool, the real servers and the logs.
class ClientProgram : public test::PeerNetcallFixture {
 protected:
  ClientProgram() : PeerNetcallFixture(password) {}
  void SetUp() override
  {
    PeerNetcallFixture::SetUp();
    fs::create_directories(path("SPOOL/MAIN"));
    installclientfrontend();
    // logpath is a global, so the old value is kept before it is redirected; without TearDown
    // putting it back, later tests in this process would log into this test's directory.
    savedlogpath = logpath;
    logpath = path("LOG") + "/";
  }
  void TearDown() override
  {
    logpath = savedlogpath;
    PeerNetcallFixture::TearDown();
  }
  std::string savedlogpath;
  // The client's log of its runs so far.
  std::string clientlog() const { return fs::exists(path("LOG/DW-PPP.LOG")) ? slurp(path("LOG/DW-PPP.LOG")) : ""; }
  // Writes MAIN with a mail-in login on loopback and calls set last, so that the caller's values
  // win over these. A test that only sends clears clientmailinserver there. A second call in the
  // same test gives MAIN new settings for the next run; such calls state the port again and do not
  // count on the earlier ones.
  void server(const std::function<void(BoxRec&)>& set)
  {
    addbox("MAIN", "MAIN", nt_client, [&](BoxRec& b) {
      b.username = "me";
      b.clientmailinuser = "me";
      b.clientmailinpass = password;
      b.clientmailinserver = "127.0.0.1";
      set(b);
    });
  }
  std::string spool() const { return path("SPOOL/MAIN/"); }
  // The subjects of the message files in the spool, sorted.
  std::vector<std::string> spooled(const char* ext = ".MSG") const
  {
    // A mail stored twice appears twice in the result, which is how the comparisons catch
    // duplicates. The extension tells the state: ".MSG" is what the client fetched, ".IN" what the
    // front end has imported since.
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(spool()))
      if (e.path().extension() == ext) r.push_back(subjectof(slurp(e.path().string())));
    // A directory is listed in no particular order; mailsubjects() sorts the same way, so the two
    // lists can be compared.
    std::sort(r.begin(), r.end());
    return r;
  }
  // The client run in a child process, killed when killwhen says so
  // (polled); true when it died so.
  static bool killedrun(const std::function<bool()>& killwhen)
  {
    // fork() copies the whole memory, so log text still waiting in a buffer would otherwise exist
    // in both processes.
    flushdebuglog();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The watcher is a second thread of the child and polls every 200 microseconds while the
      // client works. SIGKILL ends the whole child at once, without destructors or flushing.
      // killwhen runs on the child's copy of the test's memory, so it has to judge by something
      // outside it, such as files.
      std::thread([killwhen] {
        while (!killwhen()) ::usleep(200);
        ::raise(SIGKILL);
      }).detach();
      // If the client finishes before killwhen holds, the child leaves with status 0 and the
      // function returns false, so a run without a kill is noticed. _exit skips the exit handlers
      // and static destructors, which belong to the test process.
      runclient("MAIN");
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that died of another signal, such as a segmentation fault, does not count as killed.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  // The program's own client runs for a netcall of the front end against
  // the SMTP server on port, through a script that notes its end in
  // CLIENTDONE.
  void clientforcall(int port, const char* bin)
  {
    // $1 is the program and $2 the configuration file. The shell writes CLIENTDONE after the
    // client has ended, whatever its result, so a test can wait for the client even when the front
    // end that started it is dead.
    spit(path("client.sh"), "\"$1\" Client \"$2\"\nprintf done > '" + path("CLIENTDONE") + "'\n");
    server([&](BoxRec& b) {
      b.clientmailinserver.clear();
      b.clientmailoutserver = "127.0.0.1";
      b.clientmailoutport = std::to_string(port);
      // $CONFIG stays in the command for the front end to fill in; the script receives the
      // finished path as its second argument.
      b.clientexec = "sh " + path("client.sh") + " " + bin + " " + dir + "/$CONFIG";
    });
  }
  std::size_t count(const char* ext) const
  {
    // Looks at names alone, so it can be polled from killedrun() while the client is removing
    // files.
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(spool())) n += e.path().extension() == ext;
    return n;
  }
};

// The order is that of text, not of numbers: mailsubjects(9, 11) gives Mail 10, Mail 11, Mail 9.
std::vector<std::string> mailsubjects(int from, int to)
{
  std::vector<std::string> r;
  for (int n = from; n <= to; ++n) r.push_back("Mail " + std::to_string(n));
  std::sort(r.begin(), r.end());
  return r;
}

// --- mail in --------------------------------------------------------------------

TEST_F(ClientProgram, ANetcallRunsTheProgramAsClientAndImportsThePop3Mails)
{
  // The front end starts the client as a separate process, and the test binary is not that
  // program, so the path has to come from the environment. An empty value is treated like a
  // missing one.
  const char* bin = std::getenv("DUNRIK_BIN");
  if (bin == nullptr || *bin == '\0') GTEST_SKIP() << "DUNRIK_BIN not set";
  DovecotMailbox box("pop3");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  for (int n = 1; n <= 3; ++n) box.addmail("100000000" + std::to_string(n) + ".M" + std::to_string(n) + "P1.t", mail(n));
  // The port is known once the server runs, which is why MAIN is written after the start.
  ASSERT_GT(box.start("me", password), 0);
  server([&](BoxRec& b) {
    b.clientmailinport = std::to_string(box.port());
    b.clientexec = std::string(bin) + " Client " + dir + "/$CONFIG";
  });
  EXPECT_TRUE(netcall(true, "MAIN", false, false, false));
  dbsetindex(mbase, 0);
  // All rows of the message base are collected, so a mail imported twice would make the list
  // longer than the expected three.
  std::vector<std::string> got;
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) got.push_back(dbreadstrn(mbase, mb_betreff));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, mailsubjects(1, 3));
  EXPECT_EQ(box.mailcount(), 0u);
  // Nothing to tell: the report says so.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Netcall to MAIN ended without errors."), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0].find("% "), std::string::npos) << reports[0];
  // The list grows with each call; emptying it lets the next report be checked as the single
  // entry.
  reports.clear();
  // Each file with its envelope line, imported and renamed.
  EXPECT_EQ(spooled(".IN"), mailsubjects(1, 3));
  for (const auto& e : fs::directory_iterator(spool())) {
    if (e.path().extension() == ".IN") {
      EXPECT_TRUE(slurp(e.path().string()).starts_with("From ann@peer.example "));
    }
  }
  EXPECT_TRUE(errors.empty()) << errors[0];
  // A refused login: the client's log is the call's report, with the
  // reason, never the password.
  server([&](BoxRec& b) {
    b.clientmailinport = std::to_string(box.port());
    b.clientexec = std::string(bin) + " Client " + dir + "/$CONFIG";
    b.clientmailinpass = std::string(password) + "x";
  });
  netcall(true, "MAIN", false, false, false);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("% "), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("Authentication failed"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0].find(password), std::string::npos) << reports[0];
}

// Each case fetches three mails, then adds Mail 9 and runs again. With keep the server holds 3 + 1
// = 4 mails at the second run, so the client must know the three it already has; without it they
// were deleted after the first run and Mail 9 is alone. The spool ends with the same four mails
// either way.
TEST_F(ClientProgram, FetchesNewMailOnceByPop3AndImapKeepingOrNot)
{
  struct Case {
    const char* protocol;
    bool keep;
  } cases[] = {{"POP3", false}, {"POP3", true}, {"IMAP4", false}, {"IMAP4", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + (c.keep ? " keep" : ""));
    DovecotMailbox box(c.protocol[0] == 'P' ? "pop3" : "imap");
    if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
    for (int n = 1; n <= 3; ++n) box.addmail("100000000" + std::to_string(n) + ".M" + std::to_string(n) + "P1.t", mail(n));
    ASSERT_GT(box.start("me", password), 0);
    // The cases use the same subjects, so mails left from the case before would be counted for
    // this one.
    fs::remove_all(spool());
    server([&](BoxRec& b) {
      b.clientmailinprotocol = c.protocol;
      b.clientmailinport = std::to_string(box.port());
      b.clientmailinkeep = c.keep;
    });
    EXPECT_EQ(runclient("MAIN"), 0);
    EXPECT_EQ(spooled(), mailsubjects(1, 3));
    EXPECT_EQ(box.mailcount(), c.keep ? 3u : 0u);
    // Nothing twice, kept or not; a new mail comes alone.
    box.addmail("1000000009.M9P1.t", mail(9));
    EXPECT_EQ(runclient("MAIN"), 0);
    EXPECT_EQ(spooled(), (std::vector<std::string>{"Mail 1", "Mail 2", "Mail 3", "Mail 9"}));
    EXPECT_EQ(box.mailcount(), c.keep ? 4u : 0u);
    EXPECT_FALSE(fs::exists(spool() + "CLIENT.JNL"));
  }
}

// The recipient the converter gives the mail of a ".MSG" file.
std::string recipientof(const std::string& msgfile)
{
  // Converts the file in a temporary directory and returns the value of the first "EMP: " line,
  // whose prefix is five characters long. If there is no such line the result is empty, which
  // matches none of the expected recipients.
  TempDir out;
  TTORVIK t;
  t.source = msgfile;
  t.dest = out.file("out.zer");
  t.utoz();
  for (const std::string& l : mailtest::linesof(mailtest::slurpfile(out.file("out.zer"))))
    if (l.starts_with("EMP: ")) return trim(l.substr(5));
  return {};
}

// Mail 1 gets no extra header, mail 2 an X-Envelope-To and mail 3 a Delivered-To. The mails are
// kept on the server, and the spool is removed and MAIN written anew before each case, so that the
// same three are fetched again under other settings.
TEST_F(ClientProgram, TheEnvelopeRecipientIsTheServersOrTheMailsOwnAsSet)
{
  DovecotMailbox box("pop3");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  box.addmail("1000000001.M1P1.t", mail(1));
  box.addmail("1000000002.M2P1.t", "X-Envelope-To: <other@box.de>\n" + mail(2));
  box.addmail("1000000003.M3P1.t", "Delivered-To: third@box.de\n" + mail(3));
  ASSERT_GT(box.start("me", password), 0);
  struct Case {
    bool useenvto;
    const char* envelope;
    const char* want[3];  // the recipients of mail 1, 2 and 3
  } cases[] = {
      {false, "point@box.de", {"point@box.de", "point@box.de", "point@box.de"}},
      {true, "point@box.de", {"point@box.de", "other@box.de", "third@box.de"}},
      {false, "", {"me@box.de", "other@box.de", "me@box.de"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.useenvto ? "envelope recipient, " : "") + c.envelope);
    fs::remove_all(spool());
    server([&](BoxRec& b) {
      b.clientmailinport = std::to_string(box.port());
      b.clientmailinkeep = true;
      b.clientmailinuseenvto = c.useenvto;
      b.clientmailinenv = c.envelope;
    });
    EXPECT_EQ(runclient("MAIN"), 0);
    // Keyed by subject, because the file names do not tell which mail is inside. For a mail that
    // was not fetched, got[] creates an empty entry and the comparison fails.
    std::map<std::string, std::string> got;
    for (const auto& e : fs::directory_iterator(spool()))
      if (e.path().extension() == ".MSG") got[subjectof(slurp(e.path().string()))] = recipientof(e.path().string());
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(got["Mail " + std::to_string(n)], c.want[n - 1]) << n;
  }
}

// The good run comes first and must leave the log empty, so the "% " at the very start of the log
// is known to come from the refused login after it.
TEST_F(ClientProgram, ItsLogTellsWhatFailedWithoutThePassword)
{
  DovecotMailbox box("pop3");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  box.addmail("1000000001.M1P1.t", mail(1));
  ASSERT_GT(box.start("me", password), 0);
  server([&](BoxRec& b) { b.clientmailinport = std::to_string(box.port()); });
  EXPECT_EQ(runclient("MAIN"), 0);
  EXPECT_EQ(clientlog(), "");
  // A refused login: the reason, never the password that was refused.
  server([&](BoxRec& b) {
    b.clientmailinport = std::to_string(box.port());
    b.clientmailinpass = std::string(password) + "x";
  });
  EXPECT_EQ(runclient("MAIN"), 1);
  const std::string log = clientlog();
  EXPECT_TRUE(log.starts_with("% ")) << log;
  // The part after "Login failed: " is the server's answer, so this check depends on dovecot's
  // wording.
  EXPECT_NE(log.find("Login failed: [AUTH] Authentication failed."), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
}

// One run is killed part-way and a second one finishes the work. The result is compared with a
// sorted list of thirty different subjects, so a lost mail and a doubled one both fail.
TEST_F(ClientProgram, KilledDuringAFetchEveryMailIsOnceInTheSpoolOrOnTheServer)
{
  for (const char* protocol : {"POP3", "IMAP4"}) {
    SCOPED_TRACE(protocol);
    DovecotMailbox box(protocol[0] == 'P' ? "pop3" : "imap");
    if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
    // Thirty mails of more than 8000 characters leave work to do after the tenth, so the kill
    // falls inside the fetch. The names use 10 + n to keep two digits: 1000000011 for the first
    // mail, 1000000040 for the last.
    constexpr int total = 30;
    for (int n = 1; n <= total; ++n)
      box.addmail("10000000" + std::to_string(10 + n) + ".M" + std::to_string(n) + "P1.t",
                  mail(n, std::string(8000, 'x') + "\n"));
    ASSERT_GT(box.start("me", password), 0);
    fs::remove_all(spool());
    server([&](BoxRec& b) {
      b.clientmailinprotocol = protocol;
      b.clientmailinport = std::to_string(box.port());
    });
    const std::string watched = spool() + "10.MSG";
    EXPECT_TRUE(killedrun([watched] { return fs::exists(watched); }));
    // Cut off: what is in the spool is not on the server as new, and the
    // other way round.
    std::vector<std::string> seen = spooled();
    // More than ten is allowed, since the client goes on storing between two polls of the watcher.
    EXPECT_GE(seen.size(), 10u);
    EXPECT_EQ(runclient("MAIN"), 0);
    EXPECT_EQ(spooled(), mailsubjects(1, total));
    EXPECT_EQ(box.mailcount(), 0u);
  }
}

// --- mail out -------------------------------------------------------------------

std::string outmail(const std::string& to, const std::string& subject)
{
  // The file is a whole SMTP conversation with CRLF line ends, not a bare mail. A text line
  // starting with a dot is sent with a second one, so "..a dotted line" must arrive as ".a dotted
  // line", and a dot alone ends the mail. The subject also goes into the Message-ID, so callers
  // pass single words.
  return "HELO box.de\r\nMAIL FROM:<me@box.de>\r\nRCPT TO:<" + to + ">\r\nDATA\r\nFrom: me@box.de\r\nTo: " + to +
         "\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject + "@box.de>\r\n\r\n..a dotted line\r\n.\r\nQUIT\r\n";
}

// Runs the SMTP server script on a directory of its own, where accepted mails appear as numbered
// pairs: 0001.env with the envelope, 0001.eml with the text. extra adds options such as a login or
// a refused recipient. The directory belongs to this struct, so the files can still be read after
// peer->stop().
struct Smtp {
  explicit Smtp(std::vector<std::string> extra)
  {
    std::vector<std::string> args{mailtest::netcalltestdir() + "smtp_aiosmtpd.py", out.path(), "--lifetime", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    peer = std::make_unique<PyPeer>(args);
  }
  // The first recipient of every mail the server took.
  std::vector<std::string> recipients() const
  {
    std::vector<std::string> r;
    // The numbers run from 1 without gaps, so the first missing name ends the list. name has room
    // for every positive int: ten digits, ".env" and the closing zero make 15.
    for (int i = 1;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.env", i);
      if (!fs::exists(out.file(name))) return r;
      const auto lines = mailtest::linesof(mailtest::slurpfile(out.file(name)));
      // The second line holds the first recipient. A shorter file still adds an empty entry, so
      // the number of mails stays right.
      r.push_back(lines.size() > 1 ? lines[1] : "");
    }
  }
  // Declared before peer and therefore destroyed after it, so the directory outlives the server
  // that writes to it.
  TempDir out;
  std::unique_ptr<PyPeer> peer;
};

// The refused recipient is the middle one on purpose. ann before it shows that an accepted mail
// loses its file although the run as a whole returns 1; cid after it shows what becomes of a mail
// that was not tried yet.
TEST_F(ClientProgram, SendsTheOutFilesWithItsLoginAndRemovesOnlyTheAcceptedOnes)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  Smtp s({"--user", "me", "--password", password, "--refuse-rcpt", "bob@peer.example"});
  ASSERT_GT(s.peer->port(), 0);
  server([&](BoxRec& b) {
    b.clientmailinserver.clear();
    b.clientmailoutserver = "127.0.0.1";
    b.clientmailoutport = std::to_string(s.peer->port());
    b.clientmailoutsmtplogin = true;
    b.clientmailoutuser = "me";
    b.clientmailoutpass = password;
  });
  spit(spool() + "M0001.OUT", outmail("ann@peer.example", "First"));
  spit(spool() + "M0002.OUT", outmail("bob@peer.example", "Second"));
  spit(spool() + "M0003.OUT", outmail("cid@peer.example", "Third"));
  EXPECT_EQ(runclient("MAIN"), 1);
  s.peer->stop();
  EXPECT_EQ(s.recipients(), std::vector<std::string>{"ann@peer.example"});
  EXPECT_NE(slurp(s.out.file("0001.eml")).find("\n.a dotted line"), std::string::npos);
  // The refused one and the one the refusal kept from going stay.
  EXPECT_FALSE(fs::exists(spool() + "M0001.OUT"));
  EXPECT_TRUE(fs::exists(spool() + "M0002.OUT"));
  EXPECT_TRUE(fs::exists(spool() + "M0003.OUT"));
}

// The first server hangs after two mails, which leaves the client stuck with two of its four
// files. A second, ordinary server takes the rest. The recipients of both are put into one list,
// so a mail given to both servers would show up twice.
TEST_F(ClientProgram, KilledDuringASendEveryMailGoesOnce)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  const char* who[] = {"ann", "bob", "cid", "dan"};
  for (int i = 0; i < 4; ++i)
    spit(spool() + "M000" + std::to_string(i + 1) + ".OUT", outmail(std::string(who[i]) + "@peer.example", who[i]));
  std::vector<std::string> all;
  {
    Smtp s({"--hang-after", "2"});
    ASSERT_GT(s.peer->port(), 0);
    server([&](BoxRec& b) {
      b.clientmailinserver.clear();
      b.clientmailoutserver = "127.0.0.1";
      b.clientmailoutport = std::to_string(s.peer->port());
    });
    // Four files less two accepted ones leave two. Waiting for the files to go, and not for the
    // server's records, puts the kill after the client has acted on both acceptances.
    EXPECT_TRUE(killedrun([this] { return count(".OUT") <= 2; }));
    s.peer->stop();
    all = s.recipients();
  }
  EXPECT_EQ(all.size(), 2u);
  Smtp s({});
  ASSERT_GT(s.peer->port(), 0);
  server([&](BoxRec& b) {
    b.clientmailinserver.clear();
    b.clientmailoutserver = "127.0.0.1";
    b.clientmailoutport = std::to_string(s.peer->port());
  });
  EXPECT_EQ(runclient("MAIN"), 0);
  s.peer->stop();
  for (const std::string& r : s.recipients()) all.push_back(r);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"ann@peer.example", "bob@peer.example", "cid@peer.example",
                                           "dan@peer.example"}));
  EXPECT_EQ(count(".OUT"), 0u);
}

// --- netcalls that end badly ------------------------------------------------------

// The program is killed (not its client) once the third of eight mails
// reached the server: the client carries on and delivers all eight, and
// the next call settles what the client did. No mail goes twice, none
// stays marked unsent.
TEST_F(ClientProgram, KilledWhileItsClientSendsNoMailGoesTwice)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  if (bin == nullptr || *bin == '\0') GTEST_SKIP() << "DUNRIK_BIN not set";
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  std::string pp;
  for (int n = 1; n <= 8; ++n)
    pp += test::zmsg("ann@peer.example", "Mail " + std::to_string(n), "o" + std::to_string(n) + "@box.de");
  // The same eight mails go to two places: the message base, where they are marked unsent, and the
  // buffer that the call sends. Both have to be settled in the end.
  storeoutgoing(pp);
  spit(path("MAIN.PP"), pp);
  ASSERT_EQ(unsent(), 8);
  Smtp s({"--delay", "0.2"});
  ASSERT_GT(s.peer->port(), 0);
  clientforcall(s.peer->port(), bin);
  EXPECT_TRUE(test::killedcall(test::killwhenexists(s.out.file("0003.env")),
                               [&] { return netcall(true, "MAIN", false, false, false); }));
  // 600 waits of 50 ms make 30 seconds at most. The next call must not start while the client of
  // the killed one is still sending.
  for (int i = 0; i < 600 && !fs::exists(path("CLIENTDONE")); ++i) ::usleep(50000);
  ASSERT_TRUE(fs::exists(path("CLIENTDONE"))) << "the client did not end";
  EXPECT_EQ(s.recipients().size(), 8u);
  // The server has eight mails before this call and eight after it, so the call sends nothing, yet
  // it clears the unsent marks and the buffer.
  EXPECT_TRUE(netcall(true, "MAIN", false, false, false));
  s.peer->stop();
  EXPECT_EQ(s.recipients().size(), 8u);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("MAIN.PP"));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A reply with a copy (two recipients) that the server refuses: after the
// failed call the buffer holds it once, no stored copy is missed, and the
// next good call delivers it once, to both.
TEST_F(ClientProgram, AFailedCallLeavesTheQueuedMailOnce)
{
  const char* bin = std::getenv("DUNRIK_BIN");
  if (bin == nullptr || *bin == '\0') GTEST_SKIP() << "DUNRIK_BIN not set";
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  const std::string reply =
      test::zmsg("bob@peer.example", "Re: Plans", "r1@box.de", "Fine with me\r\n", "EMP: carl@peer.example\r\n");
  storeoutgoing(reply);
  spit(path("MAIN.PP"), reply);
  // Counted and not assumed, since a mail with two recipients may take more than one row.
  const int queued = unsent();
  {
    // The refusal concerns the second recipient, yet the mail must count as not sent to either.
    Smtp s({"--refuse-rcpt", "carl@peer.example"});
    ASSERT_GT(s.peer->port(), 0);
    clientforcall(s.peer->port(), bin);
    netcall(true, "MAIN", false, false, false);
    s.peer->stop();
    EXPECT_TRUE(s.recipients().empty());
  }
  // Compared byte by byte, so a buffer to which the mail was added a second time fails here.
  EXPECT_EQ(slurp(path("MAIN.PP")), reply);
  EXPECT_EQ(unsent(), queued);
  EXPECT_TRUE(errors.empty()) << errors[0];
  Smtp s({});
  ASSERT_GT(s.peer->port(), 0);
  clientforcall(s.peer->port(), bin);
  EXPECT_TRUE(netcall(true, "MAIN", false, false, false));
  s.peer->stop();
  ASSERT_EQ(s.recipients(), std::vector<std::string>{"bob@peer.example"});
  // recipients() reports the first recipient of a mail, so the copy is looked for in the envelope
  // file itself.
  EXPECT_NE(slurp(s.out.file("0001.env")).find("carl@peer.example"), std::string::npos);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("MAIN.PP"));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// Two rounds: with a fallback named, both mails go out under the fallback's own login and the run
// counts as good; with none named, the mail stays in the spool and the run returns 1.
TEST_F(ClientProgram, WhenItsServerCannotBeReachedTheFallbackServerTakesTheMails)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  Smtp s({"--user", "fb", "--password", password});
  ASSERT_GT(s.peer->port(), 0);
  // The fallback is another client server, with its own login.
  addbox("FALL", "FALL", nt_client, [&](BoxRec& b) {
    b.clientmailoutserver = "127.0.0.1";
    b.clientmailoutport = std::to_string(s.peer->port());
    b.clientmailoutsmtplogin = true;
    b.clientmailoutuser = "fb";
    b.clientmailoutpass = password;
  });
  server([&](BoxRec& b) {
    b.clientmailinserver.clear();
    b.clientmailoutserver = "127.0.0.1";
    b.clientmailoutport = std::to_string(test::freeport());
    b.clientmailfallback = "FALL";
  });
  spit(spool() + "M0001.OUT", outmail("ann@peer.example", "First"));
  spit(spool() + "M0002.OUT", outmail("bob@peer.example", "Second"));
  EXPECT_EQ(runclient("MAIN"), 0);
  s.peer->stop();
  EXPECT_EQ(s.recipients(), (std::vector<std::string>{"ann@peer.example", "bob@peer.example"}));
  EXPECT_EQ(count(".OUT"), 0u);
  EXPECT_NE(clientlog().find("fallback server 127.0.0.1"), std::string::npos) << clientlog();
  // Without a fallback they stay for the next run.
  spit(spool() + "M0003.OUT", outmail("cid@peer.example", "Third"));
  server([&](BoxRec& b) {
    b.clientmailinserver.clear();
    b.clientmailoutserver = "127.0.0.1";
    b.clientmailoutport = std::to_string(test::freeport());
  });
  EXPECT_EQ(runclient("MAIN"), 1);
  EXPECT_EQ(count(".OUT"), 1u);
}

// --- news -----------------------------------------------------------------------

TEST_F(ClientProgram, FetchesTheSubscribedGroupsOnceAndPostsFromLeafnode)
{
  // Three runs follow. In the first the news server is out of reach: the fallback takes the post,
  // but no article is fetched from it and the run returns 1. The second run reaches the server and
  // fetches; the third finds nothing new.
  TempDir news;
  fs::create_directories(news.file("spool/local/test"));
  // The fourth is larger than the size limit.
  for (int i = 1; i <= 4; ++i)
    mailtest::spitfile(news.file("spool/local/test/" + std::to_string(i)),
                       "From: ann@peer.example\nNewsgroups: local.test\nSubject: Article " + std::to_string(i) +
                           "\nDate: Thu, 10 Dec 2026 11:00:00 +0000\nMessage-ID: <n" + std::to_string(i) +
                           "@peer.example>\nPath: peer\n\nbody\n" + (i == 4 ? std::string(3000, 'x') + "\n" : ""));
  PyPeer peer({std::string(DUNRIK_SOURCE_DIR) + "/tests/transport/leafnode_peer.py", news.path()}, 30);
  if (peer.port() <= 0) GTEST_SKIP() << "leafnode and socat are needed as root (scripts/packages.d/test/newspeers.txt)";
  // The news server is out of reach: the fallback's takes the post.
  addbox("FALL", "FALL", nt_client, [&](BoxRec& b) {
    b.clientnewsserver = "127.0.0.1";
    b.clientnewsport = std::to_string(peer.port());
  });
  server([&](BoxRec& b) {
    b.clientmailinserver.clear();
    b.clientnewsserver = "127.0.0.1";
    b.clientnewsport = std::to_string(test::freeport());
    b.clientnewsfallback = "FALL";
  });
  spit(path("MAIN.RC"), "local.test\r\n# a comment\r\n");
  spit(spool() + "N0001.OUT", "From: me@box.de\nNewsgroups: local.test\nSubject: My post\nMessage-ID: <p1@box.de>\n"
                              "Date: Thu, 10 Dec 2026 12:00:00 +0000\n\nposted\n");
  EXPECT_EQ(runclient("MAIN"), 1);
  EXPECT_FALSE(fs::exists(spool() + "N0001.OUT"));
  EXPECT_EQ(count(".MSG"), 0u);
  server([&](BoxRec& b) {
    b.clientmailinserver.clear();
    b.clientnewsserver = "127.0.0.1";
    b.clientnewsport = std::to_string(peer.port());
    // Article 4 carries 3000 characters of filler and is over this limit; the other three are far
    // below it.
    b.clientnewsmaxlen = 2048;
  });
  EXPECT_EQ(runclient("MAIN"), 0);
  EXPECT_EQ(spooled(), (std::vector<std::string>{"Article 1", "Article 2", "Article 3"}));
  EXPECT_NE(clientlog().find("Article 4 of local.test passed over"), std::string::npos) << clientlog();
  for (const auto& e : fs::directory_iterator(spool())) {
    if (e.path().extension() == ".MSG") {
      EXPECT_TRUE(slurp(e.path().string()).starts_with("#! rnews "));
    }
  }
  // The number noted is 4 and not 3: the article that was passed over counts as seen, or it would
  // come up again in each run. The comment and the line ends survive the rewriting.
  EXPECT_EQ(slurp(path("MAIN.RC")), "local.test 4\r\n# a comment\r\n");
  std::string queued;
  // The name under which the post is queued is not known, so the contents of all files there are
  // joined and searched.
  for (const auto& e : fs::directory_iterator(news.file("spool/out.going"))) queued += slurp(e.path().string());
  EXPECT_NE(queued.find("Subject: My post"), std::string::npos);
  // The group list for subscribing, and nothing twice.
  EXPECT_NE(slurp(path("MAIN.BL")).find("local.test"), std::string::npos);
  EXPECT_EQ(runclient("MAIN"), 0);
  EXPECT_EQ(count(".MSG"), 3u);
}

// The servers the main server adds: each one's spool is sent and fetched
// for in the same run, with its own settings.
TEST_F(ClientProgram, TheAddedServersAreSentAndFetchedForToo)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  DovecotMailbox box("pop3");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  Smtp s({});
  ASSERT_GT(s.peer->port(), 0);
  box.addmail("1000000001.M1P1.t", mail(1));
  ASSERT_GT(box.start("me", password), 0);
  const auto smtpout = [&](BoxRec& b) {
    b.clientmailoutserver = "127.0.0.1";
    b.clientmailoutport = std::to_string(s.peer->port());
  };
  server([&](BoxRec& b) {
    // MAIN itself fetches nothing, so a mail that arrives can only come from the added server's
    // settings.
    b.clientmailinserver.clear();
    b.clientaddservers = "ADD";
    smtpout(b);
  });
  addbox("ADD", "ADD", nt_client, [&](BoxRec& b) {
    b.clientmailinuser = "me";
    b.clientmailinpass = password;
    b.clientmailinserver = "127.0.0.1";
    b.clientmailinport = std::to_string(box.port());
    smtpout(b);
  });
  const std::string add = path("SPOOL/ADD/");
  fs::create_directories(add);
  spit(spool() + "M0001.OUT", outmail("ann@peer.example", "Main"));
  // Both spools use the same file name, so mixing up the directories would lose or double a mail.
  spit(add + "M0001.OUT", outmail("bob@peer.example", "Added"));
  EXPECT_EQ(runclient("MAIN"), 0) << clientlog();
  s.peer->stop();
  std::vector<std::string> to = s.recipients();
  std::sort(to.begin(), to.end());
  EXPECT_EQ(to, (std::vector<std::string>{"ann@peer.example", "bob@peer.example"}));
  EXPECT_FALSE(fs::exists(add + "M0001.OUT"));
  EXPECT_EQ(box.mailcount(), 0u);
  std::vector<std::string> got;
  // spooled() looks into MAIN's spool, so the added server's is listed here.
  for (const auto& e : fs::directory_iterator(add))
    if (e.path().extension() == ".MSG") got.push_back(subjectof(slurp(e.path().string())));
  EXPECT_EQ(got, std::vector<std::string>{"Mail 1"});
}

// A spool that takes no more (a file size limit stands in for the full
// disk): what fits is stored, the rest stays on the server, and the
// failure is in the client's log, its terminal and the error log.
TEST_F(ClientProgram, AMessageThatCannotBeStoredIsReportedAndStaysOnTheServer)
{
  DovecotMailbox box("pop3");
  if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  box.addmail("1000000001.M1P1.t", mail(1));
  // With over 40000 bytes this mail exceeds the 20000 that the child may write to one file; mail 1
  // stays well below.
  box.addmail("1000000002.M2P1.t", mail(2, std::string(40000, 'x') + "\n"));
  ASSERT_GT(box.start("me", password), 0);
  server([&](BoxRec& b) { b.clientmailinport = std::to_string(box.port()); });
  flushdebuglog();
  // The limit is set in a child because it would otherwise hold for the rest of the test process,
  // and an ordinary process cannot raise a hard limit again.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past this size fails with an error and does not kill the
    // process, so the client gets to see the failure and report it.
    const rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(runclient("MAIN"));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(spooled(), std::vector<std::string>{"Mail 1"});
  EXPECT_EQ(box.mailcount(), 1u);
  const std::string want = "Cannot store a message in " + spool();
  EXPECT_NE(clientlog().find("% "), std::string::npos) << clientlog();
  EXPECT_NE(clientlog().find(want), std::string::npos) << clientlog();
  ASSERT_TRUE(fs::exists(path("LOG/ERRORS.LOG")));
  EXPECT_NE(slurp(path("LOG/ERRORS.LOG")).find(want), std::string::npos);
}

// The path has a space and an apostrophe in it and must still arrive in one piece, shown in
// brackets here. The name is replaced when it is the whole first word: "dunrikx" and a command
// that starts with a placeholder come back unchanged.
TEST(ClientProgramCommand, TheOwnNameBecomesTheProgramsPath)
{
  const std::string saved = tamrixexepath;
  tamrixexepath = "/opt/it's here/dunrik";
  EXPECT_EQ(ownclientcommand(), "dunrik Client $CONFIG");
  CommandValues values;
  EXPECT_EQ(test::withvalues(ownprogramcommand("dunrik Client $CONFIG", values)), "[/opt/it's here/dunrik] Client $CONFIG");
  EXPECT_EQ(ownprogramcommand("dunrikx Client $CONFIG", values), "dunrikx Client $CONFIG");
  EXPECT_EQ(ownprogramcommand("$CLPATH+fetch $CONFIG", values), "$CLPATH+fetch $CONFIG");
  // A failed EXPECT does not leave the test, so the global is put back after one too.
  tamrixexepath = saved;
}

}  // namespace
}  // namespace dunrik
