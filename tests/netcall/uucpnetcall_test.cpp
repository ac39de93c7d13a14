// The UUCP front end: the job number file, the connection string, and
// whole netcalls from the driver against Taylor uucico (its own
// configuration, spool and log in a temporary directory) over TCP and on a
// pty. uucico's uuxqt hands the jobs we sent to stub rmail and rnews
// scripts that record their standard input, which Python's email package
// then parses; what uucico queued for us (a mail and a gzip'ed news batch)
// is imported.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../objcom/logged.h"
#include "../objcom/testline.h"
#include "../transport/uucp_farend.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "base/debug.h"
#include "base/settings.h"
#include "msgbase/upcalls.h"
#include "msgbase/import.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "netcall/netcalldriver.h"
#include "netcall/uucpnetcall.h"
#include "convert/torvik/torvik.h"
#include "convert/torvik/uucp_spool.h"
#include "netcall_fixture.h"
#include "platform/path.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;
using test::zmsg;

TEST(UucpFrontEnd, JobNumberFile)
{
  test::Scratch dir;
  const std::string fn = dir.path() + "/UUNUMMER.DAT";
  struct Case {
    const char* content;  // nullptr: no file
    uint16_t number;
  };
  const Case cases[] = {{nullptr, 1}, {"", 1},           {"7", 1},          {"42\r\n", 42},
                        {"70000\r\n", 65535}, {"abc\r\n", 0}, {"65535", 65535}, {"12\r\n99\r\n", 12}};
  for (const Case& c : cases) {
    fs::remove(fn);
    if (c.content) test::writefile(fn, c.content);
    EXPECT_EQ(readuunumber(fn), c.number) << (c.content ? c.content : "(none)");
  }
  ASSERT_TRUE(writeuunumber(fn, 513));
  EXPECT_EQ(test::slurp(fn), "513\r\n");
  EXPECT_EQ(readuunumber(fn), 513);
}

TEST(UucpFrontEnd, ConnectionString)
{
  BoxRec b;
  b.conn_ip = "uucp.example";
  b.conn_port = 540;
  b.bport = 2;
  comn[1].mcomminit = "Serial Port:2 Speed:38400";
  b.conn_mode = 2;
  EXPECT_EQ(uucpconnectstring(b), "RAWIP uucp.example:540");
  b.conn_mode = 3;
  EXPECT_EQ(uucpconnectstring(b), "TELNET uucp.example:540");
  b.conn_mode = 1;
  EXPECT_EQ(uucpconnectstring(b), "Serial Port:2 Speed:38400");
  comn[1].mcomminit.clear();
}

const std::string kOutgoing =
    zmsg("ann@farend.example", "First mail", "m1@me.box.de", "Hello Ann\r\n") +
    zmsg("bob@farend.example", "Second mail", "m2@me.box.de", "Hello Bob\r\n") +
    zmsg("/T/OUT", "An article", "n1@me.box.de", "News for all\r\n");

// A listening socket on loopback; accept() hands the first caller's
// connection over within a bounded wait.
class Listener {
 public:
  Listener()
  {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "no listening socket";
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  // Waits for the caller until it comes or until stop is set: however long
  // the call takes to prepare its batches, nobody answers in its place.
  int accept(const std::atomic<bool>& stop)
  {
    pollfd p{fd_, POLLIN, 0};
    while (!stop.load()) {
      if (::poll(&p, 1, 100) == 1) return ::accept(fd_, nullptr, nullptr);
    }
    return -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class UucpNetcallTest : public test::NetcallFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool tcp() const { return GetParam(); }
  void SetUp() override
  {
    if (::access(test::kUucico, X_OK) != 0 || ::access("/usr/sbin/uuxqt", X_OK) != 0)
      GTEST_SKIP() << "uucico not installed (Debian package uucp)";
    NetcallFixture::SetUp();
    base = true;
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    for (const char* d : {"SPOOL", "FILES", "BAD"}) fs::create_directories(path(d));
    fs::permissions(dir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    // The far end runs the jobs through stubs that record them.
    const std::string root = path("far");
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/rec");
    for (const char* cmd : {"rmail", "rnews"}) {
      test::writefile(root + "/bin/" + cmd, std::string("#!/bin/sh\n/bin/cat > ") + root + "/rec/" + cmd +
                                                ".$$\necho \"$@\" > " + root + "/rec/args-" + cmd + ".$$\n");
      fs::permissions(root + "/bin/" + cmd, fs::perms::all);
    }
    far = std::make_unique<test::FarEnd>(root, tcp() ? 't' : 'g', "command-path " + root + "/bin\n");
    fs::copy_file("/usr/sbin/uuxqt", root + "/uuxqt");
    fs::permissions(root + "/uuxqt", fs::perms::all, fs::perm_options::add);
    fs::permissions(root + "/rec", fs::perms::all);

    addbox("farend", "FAREND", nt_uucp, [this](BoxRec& b) {
      b.pointname = "dunrik";
      b.username = "joe";
      b.uuprotos = tcp() ? "t" : "g";
      b.uparcer.clear();  // batches go uncompressed
      b.ungzipper = "gzip -df $DOWNFILE";
      b.conn_mode = tcp() ? 2 : 1;
      b.conn_ip = "127.0.0.1";
      b.conn_port = listener.port();
      b.bport = 1;
      b.telefon.clear();
      b.maxfsize = 0;
    });
    storeoutgoing(kOutgoing);
    spit(path("FAREND.PP"), kOutgoing);
    installuucpfrontend();
    recordreports();
  }
  void TearDown() override
  {
    far.reset();
    if (base) NetcallFixture::TearDown();
  }
  // Runs the netcall with uucico at the far end of the line.
  bool call(const std::string& box = "farend")
  {
    std::unique_ptr<test::TestLine> line;
    std::thread acceptor;
    std::atomic<bool> done{false};
    int sock = -1;
    if (tcp()) {
      acceptor = std::thread([this, &sock, &done] {
        sock = listener.accept(done);
        if (sock >= 0) {
          // uucico holds the connection alone: when it hangs up, the
          // line is gone.
          far->start(sock);
          ::close(sock);
          sock = -1;
        }
      });
    } else {
      line = std::make_unique<test::TestLine>(test::TestLine::Kind::pty);
      line->asport(1);
      comn[0].mcomminit = "Serial Port:1 Speed:57600";
      hayescomm = false;
      far->start(line->peerfd());
    }
    const bool ok = netcall(true, box, false, false, false);
    done = true;
    if (acceptor.joinable()) acceptor.join();
    if (line) line->peerclose();
    far->stop();
    if (sock >= 0) ::close(sock);
    return ok;
  }

  // The server (its parameter file FAREND) is called name from now on.
  void rename(const std::string& name)
  {
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, "FAREND");
      if (dbfound()) dbwritestr(d, "boxname", name);
    });
    BoxRec b;
    readbox(nt_uucp, "FAREND", &b);
    b.boxname = name;
    ASSERT_TRUE(writebox("FAREND", &b));
  }

  bool base = false;  // the message base was set up
  Listener listener;
  std::unique_ptr<test::FarEnd> far;
};

TEST_P(UucpNetcallTest, JobsBothWaysAndImport)
{
  const std::string root = far->root();
  // What the far end has queued for us: a mail and a gzip'ed news batch.
  test::writefile(root + "/mail.txt",
                  "From: ann@farend.example\nTo: joe@dunrik.box.de\nSubject: Back to you\n"
                  "Message-ID: <back1@farend.example>\nDate: Thu, 10 Dec 2026 11:00:00 +0000\n\nhi back\n");
  const std::string article = "Path: farend!not-for-mail\nFrom: ann@farend.example\nNewsgroups: t.in\n"
                              "Subject: From afar\nMessage-ID: <art1@farend.example>\n"
                              "Date: Thu, 10 Dec 2026 11:00:00 +0000\n\nan article\n";
  test::writefile(root + "/batch", "#! rnews " + std::to_string(article.size()) + "\n" + article);
  ASSERT_EQ(std::system(("gzip -n " + root + "/batch").c_str()), 0);
  far->tool("uux -I config -r -C - 'dunrik!rmail' joe <mail.txt");
  far->tool("uux -I config -r -C - 'dunrik!rnews' <batch.gz");
  ndelpuffer = !tcp();  // over TCP the spool files are kept as .BAK
  const int before = rows();

  EXPECT_TRUE(call()) << far->log() << far->debug();
  // uuxqt hands our jobs to the stubs.
  far->tool("uuxqt -I config");
  std::string recorded;
  for (const auto& e : fs::directory_iterator(root + "/rec"))
    if (e.path().filename().string().find("args-") != 0) recorded += " " + e.path().string();
  const std::string check = std::string("python3 ") + DUNRIK_SOURCE_DIR + "/tests/netcall/uucp_jobcheck.py" + recorded + " > " +
                            path("check.out") + " 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << slurp(path("check.out"));
  const std::string checked = slurp(path("check.out"));
  for (const char* want : {"mail ann@farend.example First mail", "mail bob@farend.example Second mail",
                           "news t.out An article"})
    EXPECT_NE(checked.find(want), std::string::npos) << want << " not in\n" << checked << far->log();
  EXPECT_EQ(std::count(checked.begin(), checked.end(), '\n'), 3) << checked;

  // Ours went: no unsent flags, no buffer, the job number advanced.
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("FAREND.PP"));
  EXPECT_GT(readuunumber(path("UUNUMMER.DAT")), 1);
  // Theirs came in.
  EXPECT_EQ(rows() - before, 2);
  EXPECT_EQ(rowsofboard("/T/IN"), 1);
  EXPECT_FALSE(exists("UUpuffer.zer"));
  // The received spool files: kept as .BAK or deleted, as set.
  int bak = 0, other = 0;
  for (const auto& e : fs::directory_iterator(path("SPOOL/FAREND.SPL")))
    ++(fnupper(e.path().extension().string()) == ".BAK" ? bak : other);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(bak, tcp() ? 4 : 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A far end that names another system: the call ends before anything is
// exchanged, and the buffer stays.
TEST_P(UucpNetcallTest, AnotherSystemAnsweringIsRefused)
{
  if (!tcp()) GTEST_SKIP() << "the greeting does not depend on the line";
  rename("elsewhere");
  EXPECT_FALSE(call("elsewhere"));
  EXPECT_EQ(unsent(), 3);
  EXPECT_TRUE(exists("FAREND.PP"));
  bool refused = false;
  for (const std::string& l : test::loggedunder("netcall"))
    refused = refused || l.find("wrong remote system 'farend'") != std::string::npos;
  EXPECT_TRUE(refused);
  EXPECT_EQ(far->log().find("Receiving"), std::string::npos) << far->log();
}

// uucico asking for a login: a wrong password is told as the remote
// refusing the login (window, report and ERRORS.LOG), whether the login
// script ends after sending it or waits for the greeting, and nothing is
// sent; the right one gets through.
TEST_P(UucpNetcallTest, AWrongPasswordIsToldAsARefusedLogin)
{
  if (!tcp()) GTEST_SKIP() << "the login does not depend on the line";
  far->requirelogin("Udunrik", "secret");
  const std::string login = "WAITFOR \"ogin:\"\nSEND $LOGIN CR\nWAITFOR \"assword:\"\nSEND $PASSWORD CR\n";
  const struct {
    const char* password;
    std::string script;
    bool ok;
  } cases[] = {
      {"wrong", login, false},
      {"wrong", login + "WAITFOR \"Shere\"\n", false},
      {"secret", login, true},
  };
  const std::string told = "farend refused the login (hung up before the exchange).";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + ": " + c.script);
    spit(path("FAREND.SCR"), c.script);
    BoxRec b;
    readbox(nt_uucp, "FAREND", &b);
    b.script = path("FAREND.SCR");
    b.loginname = "Udunrik";
    b.passwort = c.password;
    b.loginwait = 20;
    ASSERT_TRUE(writebox("FAREND", &b));
    std::error_code ec;
    fs::remove(dospath(errorlogname()), ec);
    reports.clear();
    EXPECT_EQ(call(), c.ok) << far->log();
    EXPECT_EQ(unsent(), c.ok ? 0 : 3);
    const std::string errorlog = fs::exists(dospath(errorlogname())) ? slurp(dospath(errorlogname())) : "";
    if (c.ok) {
      EXPECT_EQ(errorlog, "");
      continue;
    }
    EXPECT_NE(far->log().find("Bad login"), std::string::npos) << far->log();
    EXPECT_NE(errorlog.find(told), std::string::npos) << errorlog;
    ASSERT_EQ(reports.size(), 1u);
    bool reported = false;
    std::istringstream report(reports[0]);
    for (std::string l; std::getline(report, l);) reported = reported || (l.starts_with("% ") && l.find(told) != std::string::npos);
    EXPECT_TRUE(reported) << reports[0];
    EXPECT_EQ(reports[0].find("carrier lost"), std::string::npos) << reports[0];
    bool shown = false;
    for (const std::string& l : lastlogmessages()) shown = shown || l.find("Output mcError: " + told) != std::string::npos;
    EXPECT_TRUE(shown);
  }
}

// A server named in capitals is the system that greets in small letters:
// UUCP names are the same whatever the case of their letters.
TEST_P(UucpNetcallTest, TheRemotesNameIsTheSameInAnyCase)
{
  if (!tcp()) GTEST_SKIP() << "the greeting does not depend on the line";
  rename("FAREND");
  EXPECT_TRUE(call("FAREND")) << far->log() << far->debug();
  EXPECT_EQ(unsent(), 0);
  for (const std::string& l : test::loggedunder("netcall"))
    EXPECT_EQ(l.find("wrong remote system"), std::string::npos) << l;
}

// The far end refuses a job after it took the one before: what it took is
// sent (flag cleared, out of the buffer), the rest stays for the next call.
TEST_P(UucpNetcallTest, WhatTheRemoteTookBeforeTheCallBrokeOffIsSent)
{
  if (!tcp()) GTEST_SKIP() << "the bookkeeping does not depend on the line";
  const std::string root = far->root();
  far = std::make_unique<test::FarEnd>(root, 't', "command-path " + root + "/bin\ncalled-remote-size 3000 Any\n");
  BoxRec b;
  readbox(nt_uucp, "FAREND", &b);
  b.sizenego = true;
  ASSERT_TRUE(writebox("FAREND", &b));
  const std::string pp = zmsg("ann@farend.example", "Small mail", "m7@me.box.de", "Hello Ann\r\n") +
                         zmsg("bob@farend.example", "Large mail", "m8@me.box.de", std::string(6000, 'x') + "\r\n") +
                         zmsg("/T/OUT", "Late article", "n9@me.box.de", "News for all\r\n");
  storeoutgoing(pp);
  spit(path("FAREND.PP"), pp);
  const auto unsentof = [&](const std::string& id) {
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if (dbreadstrn(mbase, mb_msgid) == formmsgid(id)) return (dbreadintn(mbase, mb_unversandt) & 1) != 0;
    ADD_FAILURE() << id << " not in the base";
    return false;
  };
  // What the far end holds of a message.
  const auto took = [&](const std::string& id) {
    for (const auto& e : fs::recursive_directory_iterator(root + "/spool"))
      if (e.is_regular_file() && slurp(e.path().string()).find("<" + id + ">") != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(call()) << far->log();
  const std::string left = slurp(path("FAREND.PP"));
  ASSERT_TRUE(took("m7@me.box.de")) << far->log();
  ASSERT_FALSE(took("m8@me.box.de")) << far->log();
  for (const char* id : {"m7@me.box.de", "m8@me.box.de", "n9@me.box.de"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(unsentof(id), !took(id));
    EXPECT_EQ(left.find(id) != std::string::npos, !took(id));
  }
  EXPECT_FALSE(exists("FAREND.JOB"));
}

INSTANTIATE_TEST_SUITE_P(Lines, UucpNetcallTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Tcp" : "Pty"; });

}  // namespace

}  // namespace dunrik

namespace dunrik {

namespace {

// Disk-poll mode: the sysop directories take the place of the call; the
// start and end programs decide the result.
struct DiskPollCase {
  std::string start, end;
  bool ok;         // the netcall's result
  bool converted;  // the outgoing jobs were written, the buffer is done
  int imported;
};

class UucpDiskPollTest : public test::NetcallFixture, public ::testing::WithParamInterface<DiskPollCase> {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    for (const char* d : {"SPOOL", "FILES", "BAD", "IN", "OUT"}) fs::create_directories(path(d));
    const DiskPollCase& c = GetParam();
    addbox("farend", "FAREND", nt_uucp, [&](BoxRec& b) {
      b.pointname = "dunrik";
      b.username = "joe";
      b.uparcer.clear();
      b.sysopmode = true;
      b.sysopinp = path("IN") + "\\";
      b.sysopout = path("OUT") + "\\";
      b.sysopstart = c.start;
      b.sysopend = c.end;
    });
    storeoutgoing(kOutgoing);
    spit(path("FAREND.PP"), kOutgoing);
    // A mail queued for us in the input directory.
    spit(path("IN/" + u2dosfile("D.farendA0001")), "From ann@farend.example\nTo: joe@dunrik.box.de\n"
                                                    "Subject: Polled\nMessage-ID: <p1@farend.example>\n\npolled\n");
    spit(path("IN/" + u2dosfile("X.farendX0001")), "U ann farend\nF D.farendA0001\nI D.farendA0001\nC rmail joe\n");
    installuucpfrontend();
    recordreports();
  }
};

TEST_P(UucpDiskPollTest, StartAndEndPrograms)
{
  const DiskPollCase& c = GetParam();
  const int before = rows();
  EXPECT_EQ(netcall(true, "farend", false, false, false), c.ok);
  EXPECT_EQ(rows() - before, c.imported);
  EXPECT_EQ(!test::listdir(path("OUT")).empty(), c.converted);
  EXPECT_EQ(exists("FAREND.PP"), !c.converted);
  EXPECT_EQ(unsent(), c.converted ? 0 : 3);
  EXPECT_TRUE(errors.empty()) << errors[0];
  // A poll files its report like every netcall, also one with nothing to
  // tell.
  EXPECT_EQ(reports.size(), 1u);
}

// A disk poll killed after it wrote its jobs to the output directory
// leaves their list behind. The jobs are handed on there, taken or not by
// the far end's program yet: the next poll clears their messages and does
// not write them a second time.
TEST_P(UucpDiskPollTest, WhatAKilledPollWroteIsNotWrittenAgain)
{
  spit(path("OUT/D-OLD1.OUT"), "a job of the killed poll");
  spit(path("FAREND.JOB"), path("OUT/D-OLD1.OUT") + "\tm1@me.box.de\tm2@me.box.de\tn1@me.box.de\r\n");
  netcall(true, "farend", false, false, false);
  EXPECT_EQ(test::listdir(path("OUT")), std::vector<std::string>{"D-OLD1.OUT"});
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("FAREND.PP"));
  EXPECT_FALSE(exists("FAREND.JOB"));
}

// The spool has job numbers left for the first mail only: that one is
// written and loses its unsent flag; the second mail and the article stay
// unsent in the buffer, with a message saying so.
class UucpJobNumbersTest : public test::NetcallFixture {};

TEST_F(UucpJobNumbersTest, WhatFindsNoNumberStaysUnsent)
{
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  for (const char* d : {"SPOOL", "FILES", "BAD", "IN", "OUT"}) fs::create_directories(path(d));
  addbox("farend", "FAREND", nt_uucp, [&](BoxRec& b) {
    b.pointname = "dunrik";
    b.username = "joe";
    b.uparcer.clear();
    b.sysopmode = true;
    b.sysopinp = path("IN") + "\\";
    b.sysopout = path("OUT") + "\\";
  });
  storeoutgoing(kOutgoing);
  spit(path("FAREND.PP"), kOutgoing);
  installuucpfrontend();
  recordreports();
  // Jobs of earlier runs hold every number but 0, 1 and 2: the command
  // file and one mail job fit.
  // (Made by descriptor: a file stream's buffer for each of the 65,533
  // files costs the sanitizers' allocator more than the rest of the test.)
  const int out = ::open(path("OUT").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(out, 0);
  for (int n = 3; n <= 0xFFFF; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "D-%04X.OUT", n);
    const int fd = ::openat(out, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  ::close(out);
  EXPECT_TRUE(netcall(true, "farend", false, false, false));
  EXPECT_EQ(errors, std::vector<std::string>{"E738 2"});
  EXPECT_EQ(unsent(), 2);
  const std::string rest = slurp(path("FAREND.PP"));
  EXPECT_EQ(rest.find("First mail"), std::string::npos);
  EXPECT_NE(rest.find("Second mail"), std::string::npos);
  EXPECT_NE(rest.find("An article"), std::string::npos);
  std::string jobs;
  for (const std::string& n : test::listdir(path("OUT")))
    if (zcrfc::spooljobnumber(n) < 3) jobs += slurp(path("OUT/" + n));
  EXPECT_NE(jobs.find("ann@farend.example"), std::string::npos);
  EXPECT_EQ(jobs.find("bob@farend.example"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, UucpDiskPollTest,
                         ::testing::Values(DiskPollCase{"", "", true, true, 1},
                                           DiskPollCase{"sh -c 'exit 1'", "", false, false, 0},
                                           DiskPollCase{"true", "sh -c 'exit 3'", false, true, 1}));

}  // namespace

}  // namespace dunrik

namespace dunrik {

namespace {

// No connection (nobody listens on the port): result 3, the buffer and its
// unsent flags stay, the converted jobs wait in the spool for the next
// call, which converts the buffer anew over a cleaned spool.
class UucpNoConnectionTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    for (const char* d : {"SPOOL", "FILES", "BAD"}) fs::create_directories(path(d));
    int port = 0;
    {
      Listener closed;  // a free port nobody listens on once it is gone
      port = closed.port();
    }
    addbox("farend", "FAREND", nt_uucp, [&](BoxRec& b) {
      b.pointname = "dunrik";
      b.username = "joe";
      b.uparcer.clear();
      b.conn_mode = 2;
      b.conn_ip = "127.0.0.1";
      b.conn_port = port;
    });
    storeoutgoing(kOutgoing);
    spit(path("FAREND.PP"), kOutgoing);
    installuucpfrontend();
    recordreports();
  }
  std::vector<std::string> jobs()
  {
    std::vector<std::string> out;
    for (const std::string& f : test::listdir(path("SPOOL/FAREND.SPL")))
      if (fnupper(f).ends_with(".OUT")) out.push_back(f);
    return out;
  }
};

TEST_F(UucpNoConnectionTest, TheBufferStaysForTheNextCall)
{
  EXPECT_FALSE(netcall(true, "farend", false, false, false));
  EXPECT_EQ(unsent(), 3);
  EXPECT_EQ(slurp(path("FAREND.PP")), kOutgoing);
  const std::vector<std::string> first = jobs();
  EXPECT_FALSE(first.empty());
  // The next call cleans the spool first: the same number of jobs, not twice
  // as many.
  EXPECT_FALSE(netcall(true, "farend", false, false, false));
  EXPECT_EQ(jobs().size(), first.size());
  EXPECT_EQ(unsent(), 3);
}

// A call killed while the received jobs were converted (or before their
// import) left a buffer behind: the next call converts the jobs anew and
// imports each mail once; the buffer of the killed call is not taken for
// whole, and the jobs get their backup names only once their mail is in.
TEST_F(UucpNoConnectionTest, ABufferAKilledCallLeftIsMadeAnew)
{
  const std::string spl = path("SPOOL/FAREND.SPL/");
  fs::create_directories(spl);
  spit(spl + u2dosfile("D.farendA0001"), "From ann@farend.example\nTo: joe@dunrik.box.de\n"
                                         "Subject: Kept\nMessage-ID: <k1@farend.example>\n\nkept\n");
  spit(spl + u2dosfile("X.farendX0001"), "U ann farend\nF D.farendA0001\nI D.farendA0001\nC rmail joe\n");
  spit(path("UUpuffer.zer"), "EMP: joe@dunrik.box.de\r\nABS: ann@farend.example\r\nBET: Kep");
  const int before = rows();
  EXPECT_FALSE(netcall(true, "farend", false, false, false));
  EXPECT_EQ(rows() - before, 1);
  EXPECT_FALSE(exists("UUpuffer.zer"));
  EXPECT_TRUE(test::listdir(path("BAD")).empty());
  EXPECT_FALSE(exists("SPOOL/FAREND.SPL/" + u2dosfile("X.farendX0001")));
  EXPECT_FALSE(netcall(true, "farend", false, false, false));
  EXPECT_EQ(rows() - before, 1);
}

// A call killed after the remote took some jobs leaves their list behind:
// the next call first clears what went (its data files are gone), and
// only the rest is converted again.
TEST_F(UucpNoConnectionTest, WhatAKilledCallHandedOnIsSettledFirst)
{
  const std::string spl = path("SPOOL/FAREND.SPL/");
  fs::create_directories(spl);
  spit(spl + "D-KEPT1.OUT", "left");
  spit(path("FAREND.JOB"), spl + "D-GONE1.OUT\tm1@me.box.de\r\n" + spl + "D-KEPT1.OUT\tm2@me.box.de\r\n" + spl +
                               "D-GONE2.OUT\tn1@me.box.de\r\n");
  EXPECT_FALSE(netcall(true, "farend", false, false, false));
  EXPECT_EQ(unsent(), 1);
  const std::string left = slurp(path("FAREND.PP"));
  EXPECT_EQ(left.find("m1@me.box.de"), std::string::npos);
  EXPECT_NE(left.find("m2@me.box.de"), std::string::npos);
  EXPECT_EQ(left.find("n1@me.box.de"), std::string::npos);
  EXPECT_FALSE(exists("FAREND.JOB"));
}

}  // namespace

}  // namespace dunrik
