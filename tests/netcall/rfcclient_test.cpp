// The RFC/Client front end: the client's command line, the ids of the
// messages the client left unsent, and a whole netcall from the driver for
// a server with two added servers against a fake client script (it
// "sends" every .OUT file but one, and brings one mail per server).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../transport/uucp_fixture.h"
#include "app/boxpar.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "msgbase/upcalls.h"
#include "msgbase/import.h"
#include "msgformat/nettype.h"
#include "netcall/netcalldriver.h"
#include "netcall/rfcclient.h"
#include "netcall_fixture.h"
#include "platform/path.h"
#include "platform/system.h"
#include "../base/basefakes.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;
using test::zmsg;

TEST(RfcClient, CommandLine)
{
  // What the shell makes of the line: the words the client program gets.
  BoxRec b;
  b.clientpath = "/opt/client/";
  b.clientspool = "/srv/SPOOL\\MAIN\\";
  struct Case {
    std::string exec, box, want;
  };
  test::Scratch dir;
  const std::string out = dir.path() + "/out";
  const Case cases[] = {
      {"printf '[%s]' $CLPATH+client -c $CONFIG -s $CLSPOOL", "MAIN",
       "[/opt/client/client][-c][MAIN][-s][/srv/SPOOL/MAIN/]"},
      // Only the first two $CLPATH are replaced; the shell takes the third.
      {"printf '[%s]' $clpath/a $CLPATH/b $CLPATH/c", "MAIN", "[/opt/client//a][/opt/client//b][/c]"},
      // A server name is one word and never shell syntax.
      {"printf '[%s]' -c $CONFIG", "A B;touch x`id`", "[-c][A B;touch x`id`]"},
  };
  for (const Case& c : cases) {
    b.clientexec = c.exec;
    CommandValues values;
    const std::string cmd = clientcommandline(b, c.box, values);
    EXPECT_EQ(sysshell(cmd + " > " + shellquote(out)), 0) << cmd;
    EXPECT_EQ(test::slurp(out), c.want) << c.exec;
  }
}

TEST(RfcClient, UnsentIdsAndRenaming)
{
  test::Scratch dir;
  const std::string d = dir.path();
  test::writefile(d + "/A.OUT", "From: me@box.de\r\nMessage-ID: <a1@box.de>\r\n\r\nMessage-ID: <no@box.de>\r\n");
  test::writefile(d + "/B.out", "Subject: x\nMessage-ID:\t<b\x01" "2@box.de>");  // no line end, a control byte
  test::writefile(d + "/C.OUT", "Subject: no id\r\n\r\nbody\r\n");
  test::writefile(d + "/D.MSG", "in");
  test::writefile(d + "/E.TXT", "other");
  auto ids = getunversandtmessages(d);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"a1@box.de", "b2@box.de"}));
  renameinboundmessages(d);
  EXPECT_EQ(test::listdir(d), (std::vector<std::string>{"A.OUT", "B.out", "C.OUT", "D.IN", "E.TXT"}));
}

class RfcClientTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    for (const char* d : {"SPOOL", "CLIENT", "BAD"}) fs::create_directories(path(d));
    // The client: notes each run and the .OUT files it found, "sends"
    // all but the one to keep, and brings a mail into every spool.
    test::writefile(path("CLIENT/client.sh"),
                    "cd \"$1/..\" || exit 1\n"
                    "echo run >> ../CLIENT/runs\n"
                    "for s in *; do\n"
                    "  for f in \"$s\"/*.OUT; do\n"
                    "    [ -e \"$f\" ] || continue\n"
                    "    echo \"$f\" >> ../CLIENT/found\n"
                    "    grep -q 'Keep me' \"$f\" || rm \"$f\"\n"
                    "  done\n"
                    "  printf 'From ann@peer.example Thu Dec 10 11:00:00 2026\\nFrom: ann@peer.example\\n"
                    "To: me@box.de\\nSubject: In for %s\\nMessage-ID: <in-%s@peer.example>\\n\\nhello\\n' "
                    "\"$s\" \"$s\" > \"$s/IN1.MSG\"\n"
                    "done\n");
    for (const char* name : {"MAIN", "ADD1", "ADD2"}) {
      addbox(name, name, nt_client, [&](BoxRec& b) {
        b.pointname = "me";
        b.username = "me";
        b.clientpath = path("CLIENT/");
        b.clientexec = "sh $CLPATH+client.sh $CLSPOOL";
        if (std::string(name) == "MAIN") b.clientaddservers = "ADD1 ADD2";
      });
    }
    installclientfrontend();
    recordreports();
  }
};

TEST_F(RfcClientTest, ThreeServersOneClientRun)
{
  const std::string main = zmsg("ann@peer.example", "Sent", "s1@box.de", "one\r\n") +
                           zmsg("ann@peer.example", "Keep me", "k1@box.de", "two\r\n");
  const std::string add1 = zmsg("bob@peer.example", "From add1", "a1@box.de");
  const std::string add2 = zmsg("cid@peer.example", "From add2", "a2@box.de");
  storeoutgoing(main + add1 + add2);
  spit(path("MAIN.PP"), main);
  spit(path("ADD1.PP"), add1);
  spit(path("ADD2.PP"), add2);
  spit(path("LOG/DW-PPP.LOG"), "client log line\r\n");
  const int before = rows();

  EXPECT_TRUE(netcall(true, "MAIN", false, false, false));
  // One client run found the three servers' conversions.
  EXPECT_EQ(slurp(path("CLIENT/runs")), "run\n");
  const std::string found = slurp(path("CLIENT/found"));
  for (const char* spool : {"MAIN/", "ADD1/", "ADD2/"})
    EXPECT_NE(found.find(spool), std::string::npos) << spool << " not in " << found;
  EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 4) << found;
  // Three imports, the imported files renamed.
  EXPECT_EQ(rows() - before, 3);
  for (const char* name : {"MAIN", "ADD1", "ADD2"})
    EXPECT_EQ(test::listdir(path("SPOOL/") + name), std::vector<std::string>{"IN1.IN"}) << name;
  EXPECT_FALSE(exists("client.pp"));
  // The message the client left keeps its flag and is the new buffer.
  EXPECT_EQ(unsent(), 1);
  ASSERT_TRUE(exists("MAIN.PP"));
  EXPECT_NE(slurp(path("MAIN.PP")).find("Keep me"), std::string::npos);
  EXPECT_EQ(slurp(path("MAIN.PP")).find("BET: Sent"), std::string::npos);
  for (const char* gone : {"ADD1.PP", "ADD2.PP", "UNSENT.PP"}) EXPECT_FALSE(exists(gone)) << gone;
  // The client's log is the report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("client log line"), std::string::npos) << reports[0];
  EXPECT_FALSE(exists("LOG/DW-PPP.LOG"));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A message file of the client needs no envelope line: a mail or an
// article on its own is imported; a file that is neither is set aside in
// "BAD" with an error on the screen, never left behind unsaid.
TEST_F(RfcClientTest, MessagesWithoutEnvelopeAreImported)
{
  test::writefile(path("CLIENT/client.sh"),
                  "cd \"$1\" || exit 1\n"
                  "printf 'From: ann@peer.example\\r\\nTo: me@box.de\\r\\nSubject: Bare mail\\r\\n"
                  "Message-ID: <bare@peer.example>\\r\\n\\r\\nhello\\r\\n' > M1.MSG\n"
                  "printf 'Path: peer!not-for-mail\\nFrom: bob@peer.example\\nNewsgroups: de.test\\n"
                  "Subject: Bare article\\nMessage-ID: <art@peer.example>\\n\\nnews\\n' > N1.MSG\n"
                  "printf 'no header at all\\n' > X.MSG\n");
  std::vector<std::string> shown;
  fakescreen().tfehler_ = [&](const std::string& text, int) { shown.push_back(text); };
  const int before = rows();
  netcall(true, "MAIN", false, false, false);
  fakescreen().tfehler_ = nullptr;
  EXPECT_EQ(rows() - before, 2);
  EXPECT_EQ(test::listdir(path("SPOOL/MAIN")), (std::vector<std::string>{"M1.IN", "N1.IN"}));
  EXPECT_TRUE(exists("BAD/X.MSG"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("X.MSG"), std::string::npos) << shown[0];
}

TEST_F(RfcClientTest, ASpoolThatCannotBeMadeFailsTheCall)
{
  fs::remove_all(path("SPOOL/MAIN"));
  spit(path("SPOOL/MAIN"), "a file where the directory belongs");
  spit(path("MAIN.PP"), zmsg("ann@peer.example", "Sent", "s1@box.de"));
  EXPECT_FALSE(netcall(true, "MAIN", false, false, false));
  // The box names the directory and why it cannot be made.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("The client's spool directory " + path("SPOOL/MAIN/") + " cannot be created: "),
            std::string::npos)
      << errors[0];
  // The client still ran; the buffer that was never converted stays.
  EXPECT_EQ(slurp(path("CLIENT/runs")), "run\n");
  EXPECT_EQ(slurp(path("MAIN.PP")), zmsg("ann@peer.example", "Sent", "s1@box.de"));
}

// An added server whose parameter file is missing is named in its box
// and left out; the main server and the other added one are called.
TEST_F(RfcClientTest, AnAddedServerWithoutItsFileIsNamedAndLeftOut)
{
  BoxRec b;
  readbox(nt_client, "MAIN", &b);
  b.clientaddservers = "ADD1 GONE ADD2";
  ASSERT_TRUE(writebox("MAIN", &b));
  const int before = rows();
  EXPECT_FALSE(netcall(true, "MAIN", false, false, false));
  ASSERT_EQ(errors.size(), 1u) << errors[0];
  EXPECT_NE(errors[0].find("Added server GONE: its server file " + path("GONE.BFG") + " is missing"),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(slurp(path("CLIENT/runs")), "run\n");
  EXPECT_EQ(rows() - before, 3);
  EXPECT_FALSE(exists("SPOOL/GONE"));
}

// A client that a signal ended (a file grown past its limit) or that
// could not be started: the call fails and says so in a box, the error
// log and its report, whatever the client itself still wrote.
TEST_F(RfcClientTest, AClientThatEndedAbnormallyIsReported)
{
  struct Case {
    std::string script, want;
  };
  const Case cases[] = {
      {"echo run >> runs\nkill -s XFSZ $$\n", "ended abnormally: a file grew past the size it may have"},
      {"echo run >> runs\nkill -s TERM $$\n", "ended abnormally: it was killed by signal 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    test::writefile(path("CLIENT/client.sh"), "cd \"$(dirname \"$0\")\" || exit 1\n" + c.script);
    errors.clear();
    reports.clear();
    EXPECT_FALSE(netcall(true, "MAIN", false, false, false));
    bool shown = false;
    for (const std::string& e : errors) shown = shown || e.find(c.want) != std::string::npos;
    EXPECT_TRUE(shown) << ::testing::PrintToString(errors);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(c.want), std::string::npos) << reports[0];
  }
  EXPECT_EQ(slurp(path("CLIENT/runs")), "run\nrun\n");
}

}  // namespace

}  // namespace dunrik
