// The mail and news front ends, whole netcalls from the driver against real
// servers started here: SMTP to aiosmtpd, POP3 and IMAP from dovecot, NNTP
// with the Python news server (INN 2 cannot be installed on this host, see
// tests/transport/inn_peer.h). Each mail must reach the base or the server
// exactly once, also after a call that was cut off (the spool states such a
// call leaves are made here as it leaves them), and no password may reach
// the debug log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <filesystem>
#include <fstream>
#include <set>

#include "../msgbase/upcallfakes.h"
#include "../transport/dovecot_peer.h"
#include "../transport/uucp_fixture.h"
#include "../transport/socketnetcall_peer.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "msgbase/store.h"
#include "msgformat/nettype.h"
#include "netcall/mailnetcall.h"
#include "netcall/mailspool.h"
#include "netcall/netcalldriver.h"
#include "netcall/nntpnetcall.h"
#include "peer_fixture.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using mailtest::DovecotMailbox;
using mailtest::PyPeer;
using mailtest::TempDir;
using test::zmsg;

// One value for the server accounts, the box record and the base fixture, so a test never has to
// pass a password of its own.
constexpr const char* password = "Pa55-w0rd!";

// The body carries a line that begins with a dot. POP3 doubles such a dot on the wire, so the
// client has to take one off again. Text in extra comes after that line and must end its own last
// line.
std::string mail(int n, const std::string& extra = "") { return test::peermail(n, "m", ".a dotted line\n" + extra); }

using mailtest::haveaiosmtpd;

// Common ground of the protocol tests: the front ends are installed and the box is always called
// MAIL. The derived fixtures start a server and fill in its address and port. Results are read
// back from the message base, the server's files and the box's own files.
class MailNetcall : public test::PeerNetcallFixture {
 protected:
  MailNetcall() : PeerNetcallFixture(password) {}
  void SetUp() override
  {
    PeerNetcallFixture::SetUp();
    installmailfrontends();
    installnntpfrontend();
  }
  // The POP3, IMAP and SMTP addresses are emptied before set runs, so a test uses just the servers
  // it names. Because set runs last, it can also override the user name given here.
  void mailbox(int nt, const std::function<void(BoxRec&)>& set)
  {
    addbox("MAIL", "MAIL", nt, [&](BoxRec& b) {
      b.username = "me";
      b.pop3_ip = b.imap_ip = b.smtp_ip = "";
      set(b);
    });
  }
  bool call() { return netcall(true, "MAIL", false, false, false); }
  // Lists the subjects of the messages whose unsent bit (bit 0) is clear, so outgoing mail that
  // still waits is left out and a post counts once it is delivered. A message imported twice gives
  // two entries. Sorting is by text, so "Mail 10" comes before "Mail 2"; expected lists have to
  // follow that.
  std::vector<std::string> subjects()
  {
    std::vector<std::string> r;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if ((dbreadintn(mbase, mb_unversandt) & 1) == 0) r.push_back(dbreadstrn(mbase, mb_betreff));
    std::sort(r.begin(), r.end());
    return r;
  }
};

// --- SMTP ---

struct SmtpServer {
  // Starts the server script with the directory it records into, followed by the switches of the
  // single test. The body may use out because members are initialised before it runs.
  explicit SmtpServer(std::vector<std::string> extra)
  {
    std::vector<std::string> args{mailtest::netcalltestdir() + "smtp_aiosmtpd.py", out.path(), "--lifetime", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    peer = std::make_unique<PyPeer>(args);
  }
  // Gives one entry for each recorded envelope, taken from the second line of 0001.env, 0002.env
  // and so on, so a mail sent twice shows up twice. The first missing number ends the list. An
  // envelope file with fewer than two lines yields an empty string instead of an invalid access.
  std::vector<std::string> recipients()
  {
    std::vector<std::string> r;
    for (int i = 1; fs::exists(out.file(fileof(i, ".env"))); ++i) {
      const auto lines = mailtest::linesof(mailtest::slurpfile(out.file(fileof(i, ".env"))));
      r.push_back(lines.size() > 1 ? lines[1] : "");
    }
    return r;
  }
  // Pads the number to four digits: fileof(1, ".env") gives "0001.env". The buffer of 16 holds any
  // 32-bit int with its sign.
  static std::string fileof(int i, const char* ext)
  {
    char b[16];
    std::snprintf(b, sizeof b, "%04d", i);
    return b + std::string(ext);
  }
  // Has to stay declared before peer: members are destroyed in reverse order, so the peer object
  // goes before the directory its server writes to.
  TempDir out;
  std::unique_ptr<PyPeer> peer;
};

TEST_F(MailNetcall, SmtpSendsEachMailInItsOwnTransaction)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  SmtpServer s({"--user", "me", "--password", password});
  ASSERT_GT(s.peer->port(), 0);
  mailbox(nt_pop3, [&](BoxRec& b) {
    b.smtp_ip = "127.0.0.1";
    b.smtp_port = s.peer->port();
    b.smtp_id = "me";
    b.smtp_pwd = password;
  });
  const std::string pp = zmsg("ann@peer.example", "First", "s1@box.de", ".starts with a dot\r\n") +
                         zmsg("bob@peer.example", "Second", "s2@box.de");
  // The same messages go into the base as unsent copies and into the buffer file the call sends
  // from. A good call has to settle both: the flags are cleared and the buffer is gone.
  storeoutgoing(pp);
  spit(path("MAIL.PP"), pp);
  EXPECT_TRUE(call());
  // The server is stopped before its records are read, so no further envelope can appear while
  // they are counted.
  s.peer->stop();
  EXPECT_EQ(s.recipients(), (std::vector<std::string>{"ann@peer.example", "bob@peer.example"}));
  const std::string first = slurp(s.out.file("0001.eml"));
  // The line break in the search text matters: if the dot doubled for SMTP had been left in, the
  // text would read "\n..starts" and not match.
  EXPECT_NE(first.find("\n.starts with a dot"), std::string::npos) << first;
  EXPECT_NE(first.find("Message-ID: <s1@box.de>"), std::string::npos) << first;
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("MAIL.PP"));
  EXPECT_FALSE(exists("SMTPTEMP"));
}

// The second of three recipients is refused. The first mail is then delivered and the call ends as
// failed without delivering the third, so the buffer has to shrink to the second and third mail
// and two unsent flags have to remain.
TEST_F(MailNetcall, SmtpFailingMidwayKeepsOnlyTheMailsNotAccepted)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  int port = 0;
  mailbox(nt_pop3, [&](BoxRec& b) { b.smtp_ip = "127.0.0.1"; });
  const std::string pp = zmsg("ann@peer.example", "To ann", "a1@box.de") +
                         zmsg("bob@peer.example", "To bob", "b1@box.de") +
                         zmsg("cid@peer.example", "To cid", "c1@box.de");
  storeoutgoing(pp);
  spit(path("MAIL.PP"), pp);
  // Each server gets its own port, known only once it runs, so the stored box record is rewritten
  // before each call. A failing ASSERT_TRUE leaves only this lambda; the test itself would go on.
  auto setport = [&](int p) {
    BoxRec b;
    readbox(nt_pop3, "MAIL", &b);
    b.smtp_port = p;
    ASSERT_TRUE(writebox("MAIL", &b));
  };
  {
    // The inner block ends this server's life before the next one starts, and gives the second
    // server an empty directory of its own, so its recipients are counted from 0001 again.
    SmtpServer s({"--refuse-rcpt", "bob@peer.example"});
    port = s.peer->port();
    ASSERT_GT(port, 0);
    setport(port);
    EXPECT_FALSE(call());
    s.peer->stop();
    EXPECT_EQ(s.recipients(), std::vector<std::string>{"ann@peer.example"});
  }
  EXPECT_EQ(unsent(), 2);
  const std::string left = slurp(path("MAIL.PP"));
  EXPECT_EQ(left.find("a1@box.de"), std::string::npos);
  EXPECT_NE(left.find("b1@box.de"), std::string::npos);
  EXPECT_NE(left.find("c1@box.de"), std::string::npos);
  // The next call sends the two others, and only them.
  SmtpServer s({});
  ASSERT_GT(s.peer->port(), 0);
  setport(s.peer->port());
  EXPECT_TRUE(call());
  s.peer->stop();
  EXPECT_EQ(s.recipients(), (std::vector<std::string>{"bob@peer.example", "cid@peer.example"}));
  EXPECT_EQ(unsent(), 0);
}

// Killed while the server holds back its answer to the third mail: the two
// it accepted before are not sent again; the next call sends the rest.
TEST_F(MailNetcall, SmtpKilledMidBatchSendsEachMailOnce)
{
  if (!haveaiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt)";
  mailbox(nt_pop3, [&](BoxRec& b) { b.smtp_ip = "127.0.0.1"; });
  std::string pp;
  for (const char* who : {"ann", "bob", "cid", "dan"})
    pp += zmsg(std::string(who) + "@peer.example", std::string("To ") + who, std::string(who) + "1@box.de");
  storeoutgoing(pp);
  spit(path("MAIL.PP"), pp);
  auto setport = [&](int p) {
    BoxRec b;
    readbox(nt_pop3, "MAIL", &b);
    b.smtp_port = p;
    ASSERT_TRUE(writebox("MAIL", &b));
  };
  {
    // The server accepts two mails and then stays silent, which holds the call inside the third
    // transaction long enough to be killed there.
    SmtpServer s({"--hang-after", "2"});
    ASSERT_GT(s.peer->port(), 0);
    setport(s.peer->port());
    // The call notes accepted mails in this file, one line each. Two line ends therefore mean that
    // ann's and bob's mails are on record, and the kill must not come earlier.
    const std::string record = path("MAIL.SNT");
    EXPECT_TRUE(test::killedcall(
        [record] {
          // The watcher runs beside the call and is detached because the call never returns to
          // join it. It copies the path, as the lambda that starts it is over long before the
          // thread is. SIGKILL raised in one thread ends the whole process.
          std::thread([record] {
            // 300000 rounds with a pause of 100 microseconds make at least 30 seconds. After that
            // the kill comes even if the record never got its two lines, so the test cannot hang
            // here; the checks below then fail instead.
            for (int i = 0; i < 300000; ++i) {
              // Opened afresh in each round, since the file may not exist yet. A failed open reads
              // as empty text, which counts as no lines.
              std::ifstream in(record);
              const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
              if (std::count(text.begin(), text.end(), '\n') >= 2) break;
              ::usleep(100);
            }
            ::raise(SIGKILL);
          }).detach();
        },
        [&] { return call(); }));
    s.peer->stop();
    EXPECT_EQ(s.recipients(), (std::vector<std::string>{"ann@peer.example", "bob@peer.example"}));
  }
  // All four flags are still set although two mails were accepted: the killed call did not get as
  // far as clearing them. Only MAIL.SNT tells the next call which mails to leave out.
  EXPECT_EQ(unsent(), 4);
  SmtpServer s({});
  ASSERT_GT(s.peer->port(), 0);
  setport(s.peer->port());
  EXPECT_TRUE(call());
  s.peer->stop();
  EXPECT_EQ(s.recipients(), (std::vector<std::string>{"cid@peer.example", "dan@peer.example"}));
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("MAIL.PP"));
  EXPECT_FALSE(exists("MAIL.SNT"));
}

// --- POP3 ---

class Pop3Netcall : public MailNetcall {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
  // own for dovecot.
  void SetUp() override
  {
    MailNetcall::SetUp();
    if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  }
  // The server has to run before the box is written because its port is known only then. The
  // caller's set is applied last and may override the defaults; it may also be left empty, hence
  // the check before it is called.
  void start(const std::function<void(BoxRec&)>& set = {})
  {
    ASSERT_GT(box.start("me", password), 0) << "dovecot did not start";
    mailbox(nt_pop3, [&](BoxRec& b) {
      b.pop3_ip = "127.0.0.1";
      b.pop3_port = box.port();
      b.pop3_id = "me";
      b.pop3_pwd = password;
      b.pop3_onlynew = true;
      if (set) set(b);
    });
  }
  DovecotMailbox box{"pop3"};
};

TEST_F(Pop3Netcall, FetchesNewMailsOnceDeletesAfterTheImportAndSkipsLargeOnes)
{
  box.addmail("1000000001.M1P1.test", mail(1));
  // The extra 3000 characters take this mail over the size limit of 2 set below, while the two
  // short mails stay under it.
  box.addmail("1000000002.M2P1.test", mail(2, std::string(3000, 'x') + "\n"));
  box.addmail("1000000003.M3P1.test", mail(3));
  start([](BoxRec& b) {
    b.pop3_clear = true;
    b.pop3_maxmailsize = 2;
  });
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 3"}));
  // The large one stays on the server and is known.
  ASSERT_EQ(box.mailcount(), 1u);
  EXPECT_NE(box.mails()[0].find("Mail 2"), std::string::npos);
  // Three ids: the two mails fetched and deleted, and the large one that was passed over.
  EXPECT_EQ(mailtest::linesof(slurp(path("MAIL.UDL"))).size(), 3u);
  // Nothing is fetched twice; the spool is empty.
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects().size(), 2u);
  EXPECT_EQ(test::listdir(path("SPOOL/MAIL.INC")), std::vector<std::string>{});
}

TEST_F(Pop3Netcall, ACallCutOffAnywhereLeavesEveryMailOnceInTheBase)
{
  box.addmail("1000000001.M1P1.test", mail(1));
  box.addmail("1000000002.M2P1.test", mail(2));
  start([](BoxRec& b) { b.pop3_clear = true; });
  const std::string spool = path("SPOOL/MAIL.INC/");
  fs::create_directories(spool);
  // Cut off during the fetch: what was stored is dropped, the server
  // still has it as new.
  spit(spool + "1.mail", mail(1));
  // A half-written temporary file beside a complete mail: neither may reach the base, as the
  // server still offers both mails and would supply them a second time.
  spit(spool + "2.tmp", "half a ma");
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 2"}));
  EXPECT_EQ(box.mailcount(), 0u);

  // Cut off in the import: nothing is deleted on the server, and the next
  // call imports the batch left without fetching its mails again.
  box.addmail("1000000003.M3P1.test", mail(3));
  // The hook is called while the import runs, so the exception ends the call after the fetch but
  // before the server is told to delete. It has to be reset afterwards, or the next call would be
  // cut off too.
  fakeprogress().progressidle = [] { throw std::runtime_error("cut off"); };
  EXPECT_FALSE(call());
  fakeprogress().progressidle = nullptr;
  EXPECT_EQ(box.mailcount(), 1u);
  EXPECT_TRUE(exists("SPOOL/MAIL.INC/IMPORT.ZER"));
  // A new mail gives the next call two jobs: finishing the batch with Mail 3 and fetching Mail 4.
  // Were Mail 3 fetched again, it would be listed twice.
  box.addmail("1000000004.M4P1.test", mail(4));
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 2", "Mail 3", "Mail 4"}));

  // Cut off after the import, before the known ids were written: they
  // are taken from what the batch left.
  BoxRec b;
  readbox(nt_pop3, "MAIL", &b);
  // With deletion off, Mail 5 stays on the server. Only the known ids then prevent a second fetch,
  // so losing them would show as a duplicate.
  b.pop3_clear = false;
  ASSERT_TRUE(writebox("MAIL", &b));
  box.addmail("1000000005.M5P1.test", mail(5));
  EXPECT_TRUE(call());
  const std::string known = slurp(path("MAIL.UDL"));
  // Rebuilds the state between the two steps: the ids are still in the spool's PENDING file and
  // MAIL.UDL does not have them. The next call has to restore the list exactly and remove PENDING.
  spit(spool + "PENDING", known);
  fs::remove(path("MAIL.UDL"));
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 2", "Mail 3", "Mail 4", "Mail 5"}));
  EXPECT_EQ(slurp(path("MAIL.UDL")), known);
  EXPECT_FALSE(exists("SPOOL/MAIL.INC/PENDING"));
}

TEST_F(Pop3Netcall, KilledDuringTheFetchAndTheImportEveryMailArrivesOnce)
{
  constexpr int count = 40;
  // Counting from 10 + n keeps the numbers at two digits: the names run from 1000000011 to
  // 1000000050, all of the same length.
  for (int n = 1; n <= count; ++n)
    box.addmail("10000000" + std::to_string(10 + n) + ".M" + std::to_string(n) + "P1.test",
                mail(n, std::string(8000, 'x') + "\n"));
  start([](BoxRec& b) { b.pop3_clear = true; });
  // Killed while the mails come in.
  EXPECT_TRUE(test::killedcall(test::killwhenexists(path("SPOOL/MAIL.INC/10.mail")), [&] { return call(); }));
  // Killed in the middle of the import.
  EXPECT_TRUE(test::killedcall(
      [] {
        // Static, because the hook is called after the lambda that sets it has returned. The fifth
        // progress step kills the process, so part of the batch is already imported and the next
        // call must not import that part twice. The hook lives in the killed process and needs no
        // reset here.
        static int messages = 0;
        fakeprogress().progressidle = [] {
          if (++messages == 5) ::raise(SIGKILL);
        };
      },
      [&] { return call(); }));
  EXPECT_TRUE(call());
  std::vector<std::string> want;
  for (int n = 1; n <= count; ++n) want.push_back("Mail " + std::to_string(n));
  // Sorted as text to match subjects(), which puts "Mail 10" before "Mail 2".
  std::sort(want.begin(), want.end());
  EXPECT_EQ(subjects(), want);
  EXPECT_EQ(box.mailcount(), 0u);
}

// Headers over what the store reads back (1,000,000 bytes) are cut to fit
// before they are stored: every mail reads back with its subject and body
// and says what was cut, so the server may delete it.
TEST_F(Pop3Netcall, HeadersOverTheStoreLimitAreStoredReadableBeforeTheServerDeletes)
{
  // Each line has 8 + 1000 + 1 = 1009 bytes, so 1100 of them make 1,109,900 bytes, more than the
  // store reads back.
  std::string block;
  for (int i = 0; i < 1100; ++i) block += "X-Junk: " + std::string(1000, 'j') + "\n";
  // The other shape of an oversized header: one Cc field with 40,000 addresses, folded to one
  // address a line, so the recipient list itself is what grows.
  std::string many = "Cc: r@peer.example";
  for (int i = 1; i < 40000; ++i) many += ",\n r" + std::to_string(i) + "@peer.example";
  // Subject and Message-ID stand behind the long part. Simply dropping everything after a certain
  // size would lose the subject by which the mails are recognised below.
  const auto hostile = [](int n, const std::string& lines) {
    return "From: ann@peer.example\n" + lines + "Subject: Mail " + std::to_string(n) +
           "\nMessage-ID: <h" + std::to_string(n) + "@peer.example>\n\nBody " + std::to_string(n) + "\n";
  };
  box.addmail("1000000001.M1P1.test", hostile(1, "To: me@box.de\n" + block));
  box.addmail("1000000002.M2P1.test", hostile(2, "To: me@box.de\n" + many + "\n"));
  box.addmail("1000000003.M3P1.test", mail(3));
  start([](BoxRec& b) { b.pop3_clear = true; });
  EXPECT_TRUE(call());
  EXPECT_EQ(box.mailcount(), 0u);
  std::set<std::string> read;
  dbsetindex(mbase, 0);
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
    if ((dbreadintn(mbase, mb_unversandt) & 1) != 0) continue;
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    // The header size read here is also the offset at which the body is read further down, so the
    // loop cannot go on without a readable header.
    ASSERT_GT(hds, 1) << dbreadstrn(mbase, mb_betreff);
    EXPECT_NE(dbreadintn(mbase, mb_halteflags), 2);
    std::string body(static_cast<std::size_t>(dbreadintn(mbase, mb_groesse)), '\0');
    int32_t size = static_cast<int32_t>(body.size());
    xmemread(hds, size, body.data());
    const std::string subject = hd.betreff;
    read.insert(subject);
    if (subject != "Mail 3") {
      EXPECT_NE(hd.error.find("cut"), std::string::npos) << subject;
      // For "Mail 1", substr(5) is "1", so the body has to begin with "Body 1". A wrong header
      // length would shift the text and fail here.
      EXPECT_EQ(body.substr(0, 6), "Body " + subject.substr(5)) << subject;
    }
  }
  EXPECT_EQ(read, (std::set<std::string>{"Mail 1", "Mail 2", "Mail 3"}));
}

// The spool's names come from a counter read from the directory once: a
// file that appears later under a name the counter reaches is skipped and
// never replaced, whether it is a stored file or another's temporary one.
TEST_F(MailNetcall, SpoolNamesSkipAndNeverReplaceFilesThatAppearMeanwhile)
{
  MailSpool spool("MAIL", ".mail");
  ASSERT_TRUE(spool.recover("MAIL"));
  const std::string dir = path("SPOOL/MAIL.INC/");
  // Written after recover() and before the first name is asked for. A first number above 3 shows
  // that the directory is read no earlier than that.
  spit(dir + "3.mail", "there before");
  auto number = [](const std::string& name) { return std::stoi(getbarefilename(name)); };
  std::string tmp1, tmp2;
  const std::string first = spool.nextname(1, tmp1);
  const int n = number(first);
  EXPECT_GT(n, 3);
  EXPECT_TRUE(fs::exists(dospath(tmp1))) << "the temporary name is reserved";
  // Appearing after the directory was read.
  const std::vector<std::string> foreign{std::to_string(n + 1) + ".tmp", std::to_string(n + 2) + ".mail"};
  for (const std::string& f : foreign) spit(dir + f, "foreign " + f);
  const std::string second = spool.nextname(1, tmp2);
  EXPECT_GT(number(second), n + 2);
  // Stored under the name given; a name taken meanwhile is not overwritten.
  spit(dospath(tmp1), "mine");
  EXPECT_TRUE(spool.store(tmp1, first));
  EXPECT_EQ(slurp(dospath(first)), "mine");
  // The name was free when it was handed out and is taken before store() runs. store() has to
  // report failure and leave the file there untouched.
  spit(dospathnew(second), "taken meanwhile");
  spit(dospath(tmp2), "mine too");
  EXPECT_FALSE(spool.store(tmp2, second));
  EXPECT_EQ(slurp(dospath(second)), "taken meanwhile");
  for (const std::string& f : foreign) EXPECT_EQ(slurp(dir + f), "foreign " + f);
  EXPECT_EQ(slurp(dir + "3.mail"), "there before");
}

// --- IMAP ---

class ImapNetcall : public MailNetcall {
 protected:
  void SetUp() override
  {
    MailNetcall::SetUp();
    if (!box.installed()) GTEST_SKIP() << DovecotMailbox::missing();
  }
  // Only unseen mails are asked for. With clear set, imported mails are removed from the server;
  // without it they stay there, flagged as seen.
  void start(bool clear)
  {
    ASSERT_GT(box.start("me", password), 0) << "dovecot did not start";
    mailbox(nt_imap, [&](BoxRec& b) {
      b.imap_ip = "127.0.0.1";
      b.imap_port = box.port();
      b.imap_id = "me";
      b.imap_pwd = password;
      b.imap_onlynew = true;
      b.imap_clear = clear;
    });
  }
  // The mails on the server the seen flag marks.
  std::size_t seen()
  {
    std::size_t n = 0;
    // In a Maildir the flags follow ":2," in the file name, and S means seen. The search for S
    // starts at that mark, so a capital S earlier in the name does not count: "1.M2P1.test:2,S" is
    // counted, "1.SP1.test:2," is not.
    for (auto& e : fs::directory_iterator(box.dir().file("Maildir/cur")))
      n += e.path().filename().string().find(":2,") != std::string::npos &&
           e.path().filename().string().find('S', e.path().filename().string().find(":2,")) != std::string::npos;
    return n;
  }
  DovecotMailbox box{"imap"};
};

TEST_F(ImapNetcall, FetchesTheUnseenMailsAndFlagsThemAfterTheImport)
{
  box.addmail("1000000001.M1P1.test", mail(1));
  // Stored as already seen, so it must stay unfetched. All three mails carry the flag at the end,
  // two of them set by the call.
  box.addmail("1000000002.M2P1.test", mail(2), true);
  box.addmail("1000000003.M3P1.test", mail(3));
  start(false);
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 3"}));
  EXPECT_EQ(box.mailcount(), 3u);
  EXPECT_EQ(seen(), 3u);
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects().size(), 2u);
}

TEST_F(ImapNetcall, ClearExpungesAndACutOffImportFetchesNothingTwice)
{
  box.addmail("1000000001.M1P1.test", mail(1));
  box.addmail("1000000002.M2P1.test", mail(2));
  start(true);
  fakeprogress().progressidle = [] { throw std::runtime_error("cut off"); };
  EXPECT_FALSE(call());
  fakeprogress().progressidle = nullptr;
  // Neither flagged nor deleted.
  EXPECT_EQ(box.mailcount(), 2u);
  EXPECT_EQ(seen(), 0u);
  // The batch left in the spool is imported first. Both mails were still unseen on the server, so
  // fetching them again would list each subject twice.
  EXPECT_TRUE(call());
  EXPECT_EQ(subjects(), (std::vector<std::string>{"Mail 1", "Mail 2"}));
  EXPECT_EQ(box.mailcount(), 0u);
  EXPECT_FALSE(exists("SPOOL/MAIL.INC/PENDING"));
}

// --- NNTP ---

class NntpNetcall : public MailNetcall {
 protected:
  void SetUp() override
  {
    MailNetcall::SetUp();
    for (const char* g : {"local.test", "local.other", "local.post"}) fs::create_directories(news.file(g));
    // An article's file name is its number in the group, so local.test runs from 1 to 40.
    for (int i = 1; i <= 40; ++i) article("local.test", i, "Article " + std::to_string(i), "a" + std::to_string(i));
    article("local.other", 1, "Asked for", "wanted");
    server = std::make_unique<PyPeer>(
        std::vector<std::string>{mailtest::netcalltestdir() + "nntp_server.py", news.path(), "--lifetime", "60"});
    ASSERT_GT(server->port(), 0);
    mailbox(nt_nntp, [&](BoxRec& b) {
      b.nntp_ip = "127.0.0.1";
      b.nntp_port = server->port();
      // More than the 40 articles there are, so a subscription without a number fetches the whole
      // group.
      b.nntp_initialnewscount = 100;
    });
  }
  void article(const std::string& group, int n, const std::string& subject, const std::string& id)
  {
    mailtest::spitfile(news.file(group + "/" + std::to_string(n)),
                       "From: ann@peer.example\nNewsgroups: " + group + "\nSubject: " + subject +
                           "\nDate: Thu, 10 Dec 2026 11:00:00 +0000\nMessage-ID: <" + id +
                           "@peer.example>\nPath: peer\n\nbody of " + subject + "\n");
  }
  TempDir news;
  std::unique_ptr<PyPeer> server;
};

TEST_F(NntpNetcall, FetchesNewArticlesAndRequestedIdsAndPosts)
{
  spit(path("MAIL.RC"), "local.test\r\n# a comment\r\n");
  // One id without angle brackets and one with them; the second does not exist on the server. Both
  // are gone from the file afterwards, so an id that cannot be found is not asked for again.
  spit(path("MAIL.MID"), "wanted@peer.example\r\n<gone@peer.example>\r\n");
  const std::string pp = zmsg("/local/post", "My post", "p1@box.de");
  storeoutgoing(pp);
  spit(path("MAIL.PP"), pp);
  EXPECT_TRUE(call());
  // 40 new articles, the one asked for and the post itself.
  const auto got = subjects();
  EXPECT_EQ(got.size(), 42u);
  EXPECT_NE(std::find(got.begin(), got.end(), "Asked for"), got.end());
  // The highest number fetched is added to the group's line, and the comment line is kept as it
  // was.
  EXPECT_EQ(slurp(path("MAIL.RC")), "local.test 40\r\n# a comment\r\n");
  EXPECT_EQ(slurp(path("MAIL.MID")), "");
  // The post is on the server, its flag gone.
  ASSERT_TRUE(fs::exists(news.file("local.post/1")));
  EXPECT_NE(slurp(news.file("local.post/1")).find("Subject: My post"), std::string::npos);
  EXPECT_EQ(unsent(), 0);
  // Posted again, it is refused as a duplicate: delivered all the same.
  spit(path("MAIL.PP"), pp);
  EXPECT_TRUE(call());
  EXPECT_FALSE(fs::exists(news.file("local.post/2")));
  EXPECT_FALSE(exists("MAIL.PP"));
  EXPECT_EQ(subjects().size(), 42u);
}

TEST_F(NntpNetcall, ACutOffImportIsFinishedByTheNextCall)
{
  spit(path("MAIL.RC"), "local.test 30\r\n");
  fakeprogress().progressidle = [] { throw std::runtime_error("cut off"); };
  EXPECT_FALSE(call());
  fakeprogress().progressidle = nullptr;
  // The position stays at 30 while articles 31 to 40 are only in the spool; moving it earlier
  // could lose them.
  EXPECT_EQ(slurp(path("MAIL.RC")), "local.test 30\r\n");
  article("local.test", 41, "Article 41", "a41");
  EXPECT_TRUE(call());
  // Ten articles from the batch left behind plus number 41. If the next call fetched from 30 again
  // before taking that batch into account, there would be 10 + 11 = 21.
  EXPECT_EQ(subjects().size(), 11u);
  EXPECT_EQ(slurp(path("MAIL.RC")), "local.test 41\r\n");
}

// A subscription line the program cannot read is left as it stands (and
// named in the window); the groups around it are fetched.
TEST_F(NntpNetcall, AnUnreadableSubscriptionLineIsKept)
{
  spit(path("MAIL.RC"), "local.test 30x\r\nlocal.other\r\n");
  EXPECT_TRUE(call());
  EXPECT_EQ(slurp(path("MAIL.RC")), "local.test 30x\r\nlocal.other 1\r\n");
  EXPECT_EQ(subjects().size(), 1u);
}

// After the group may come a number, also a negative one, and then HdrOnly in any case of letters.
// Blanks at the end are accepted, at the start not. Text stuck to the number, a lone minus sign
// and a number of ten digits make the line unreadable.
TEST(NntpSubscription, ReadableLines)
{
  for (const char* line : {"de.test", "de.test 12", "de.test -10", "de.test 120 HdrOnly", "de.test -5 hdronly",
                           "de.test HdrOnly", "de.test  12  "})
    EXPECT_TRUE(subscriptionline(line)) << line;
  for (const char* line : {"", " de.test", "de.test 30x", "de.test 12 13", "de.test 12 HdrOnly x", "de.test -",
                           "de.test 1234567890"})
    EXPECT_FALSE(subscriptionline(line)) << line;
}

TEST(NntpSubscription, LinesAndStartNumbers)
{
  // The start is the last number counted as read, so fetching begins one above it. Without a
  // number it is last minus 100: 4233 - 100 = 4133. A negative number replaces that 100: 4233 - 10
  // = 4223. A maxnews above 0 limits the distance: 4233 - 50 = 4183 wins over 4000. The result
  // never falls below first - 1, so 10 becomes 2999.
  struct Case {
    std::string line;
    int32_t first, last, maxnews;
    int32_t start;
    bool hdronly;
  } cases[] = {
      {"de.test", 3000, 4233, 0, 4133, false},
      {"de.test 4000", 3000, 4233, 50, 4183, false},
      {"de.test 10", 3000, 4233, 0, 2999, false},
      {"de.test", 1, 1, 0, 0, false},
      {"de.test 120 HdrOnly", 1, 200, 0, 120, true},
      {"de.test x hdronly", 5, 9, 0, 4, true},
      // As a new subscription writes it: the newest ones only.
      {"de.test -10", 3000, 4233, 0, 4223, false},
      {"de.test -50 HdrOnly", 1, 20, 0, 0, true},
      {"de.test -", 5, 9, 0, 4, false},
  };
  for (const Case& c : cases) {
    // The second argument is the count for a new subscription. Lines that subscriptionline()
    // refuses, such as "de.test -", still have to give the group and a usable start here.
    const NewsSubscription s = parsesubscription(c.line, 100);
    EXPECT_EQ(s.group, "de.test") << c.line;
    EXPECT_EQ(s.hdronly, c.hdronly) << c.line;
    EXPECT_EQ(newsstart(s.last, c.first, c.last, c.maxnews), c.start) << c.line;
  }
}

}  // namespace
}  // namespace dunrik
