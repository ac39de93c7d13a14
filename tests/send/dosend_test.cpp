// The send procedure without dialog on a scratch base: route and server
// choice, forwarding addresses, new users and boards, distribution lists,
// copy groups sharing one stored text, receipts, Fido crash mail; the
// buffers it appends to and the rows it stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "app/boxpar.h"
#include "base/resource.h"
#include "base/strings.h"
#include "dosend_fixture.h"
#include "msgbase/des.h"
#include "msgformat/qpc.h"
#include "msgbase/control.h"
#include "msgbase/upcalls.h"
#include "nodelist/fidorequest.h"
#include "platform/fileenv.h"
#include "send/copylist.h"

namespace dunrik::send::test {
namespace {

std::set<std::string> upperset(const std::vector<std::string>& v)
{
  std::set<std::string> r;
  for (const auto& s : v) r.insert(upper437(s));
  return r;
}

struct Case {
  const char* name;
  std::function<void()> prepare;  // base and unit state
  std::function<SendRequest()> args;
  bool result;
  std::vector<int> errors;
  // buffer file -> recipients of each of its messages, in order
  std::map<std::string, std::vector<std::set<std::string>>> buffers;
  int32_t newrows;  // MSGS rows added
};

class DoSend : public DoSendTest {
 protected:
  void run(const Case& c)
  {
    SCOPED_TRACE(c.name);
    const int32_t before = msgcount();
    if (c.prepare) c.prepare();
    errors.clear();
    EXPECT_EQ(dosend(c.args()), c.result);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(msgcount() - before, c.newrows);
    for (const auto& [file, msgs] : c.buffers) {
      bool ok = false;
      const auto got = readbuffer(buffer(file), &ok);
      EXPECT_TRUE(ok) << file;
      ASSERT_EQ(got.size(), msgs.size()) << file;
      for (std::size_t i = 0; i < msgs.size(); ++i) EXPECT_EQ(upperset(got[i].all("EMP")), msgs[i]) << file << " #" << i;
    }
  }
};

TEST_F(DoSend, RoutesAndRecipients)
{
  const Case cases[] = {
      {"a private mail goes to the forwarding address, through that user's server",
       []() {
         adduser("old@example.org", "ZBOX", 1, 0, "new@example.org");
         adduser("new@example.org", "RBOX");
       },
       [this]() { return args(true, text("a.txt", "Hallo\r\n"), "old@example.org", "Moved"); }, true, {},
       {{"RBOX.PP", {{"NEW@EXAMPLE.ORG"}}}}, 1},
      {"an unknown user is created and reached through the default server", nullptr,
       [this]() { return args(true, text("b.txt", "Hi\r\n"), "otto@example.net", "New"); }, true, {},
       {{"ZBOX.PP", {{"OTTO@EXAMPLE.NET"}}}}, 1},
      {"an unknown board is created for the default server", [this]() { next.newbrettgr = 2; },
       [this]() { return args(false, text("c.txt", "Text\r\n"), "A/NEU/BRETT", "Board"); }, true, {},
       {{"ZBOX.PP", {{"OTTO@EXAMPLE.NET"}, {"/NEU/BRETT"}}}}, 1},
      {"a distribution list sends its members and is not stored itself",
       []() {
         adduser("eins@example.org", "ZBOX");
         adduser("zwei@example.org", "ZBOX");
         adduser(vert_long("[Freunde]"), "", 1 | 4);
         ccl l;
         l[1] = "eins@example.org";
         l[2] = "zwei@example.org";
         ASSERT_TRUE(write_verteiler("[Freunde]", l, 2));
       },
       [this]() { return args(true, text("d.txt", "Liste\r\n"), vert_long("[Freunde]"), "List"); }, true,
       {}, {{"ZBOX.PP", {{"OTTO@EXAMPLE.NET"}, {"/NEU/BRETT"}, {"EINS@EXAMPLE.ORG", "ZWEI@EXAMPLE.ORG"}}}}, 2},
      {"three boards share one message on one server, the fourth goes to its own",
       [this]() {
         for (const char* b : {"/T/ONE", "/T/TWO", "/T/THREE", "/T/FOUR"}) addboardin(b, "ZBOX");
         addboardin("/R/OTHER", "RBOX");
         next.sendempflist = {"/T/TWO", "/T/THREE", "/T/FOUR", "/R/OTHER"};
       },
       [this]() { return args(false, text("e.txt", "Cross\r\n"), "A/T/ONE", "Cross"); }, true, {},
       {{"RBOX.PP", {{"NEW@EXAMPLE.ORG"}, {"/R/OTHER"}}}}, 5},
      {"an unknown server is an error and stores nothing",
       [this]() { next.forcebox = "NOPE"; },
       [this]() { return args(true, text("f.txt", "x\r\n"), "otto@example.net", "Lost"); }, false, {607},
       {}, 0},
      {"no text and no part is an error and stores nothing", nullptr,
       [this]() { return args(true, dir + "/missing.txt", "otto@example.net", "Empty"); }, false, {2254},
       {}, 0},
  };
  for (const Case& c : cases) run(c);

  // The crossposting: four rows share one text; the net type field holds
  // the group size and each row's position.
  const std::string zbox = buffer("ZBOX.PP");
  const auto msgs = readbuffer(zbox);
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(upperset(msgs[3].all("EMP")), (std::set<std::string>{"/T/ONE", "/T/TWO", "/T/THREE", "/T/FOUR"}));
  std::set<int32_t> positions;
  std::set<std::pair<int32_t, int32_t>> texts;
  for (int32_t r = dbreccount(mbase) - 4; r <= dbreccount(mbase); ++r) {
    dbgo(mbase, r);
    const int32_t nt = dbreadintn(mbase, mb_netztyp);
    if (((nt >> 16) & 0xFF) != 4) continue;
    positions.insert((nt >> 24) & 0xFF);
    texts.insert({dbreadintn(mbase, mb_adresse), dbreadintn(mbase, mb_msgsize)});
  }
  EXPECT_EQ(positions, (std::set<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(texts.size(), 1u);
  // New user and board exist now.
  EXPECT_TRUE(userexists("otto@example.net"));
  dbseek(bbase, 1, "A/NEU/BRETT");
  ASSERT_TRUE(dbfound());
  EXPECT_EQ(dbreadstr(bbase, "pollbox"), "ZBOX");
}

// A distribution list of 200 members, more than a copy list holds: every
// member gets the message, each once.
TEST_F(DoSend, EveryMemberOfALongDistributionListGetsTheMessage)
{
  std::string file = "[Alle]\r\n";
  std::set<std::string> members;
  for (int i = 1; i <= 200; ++i) {
    const std::string m = "m" + std::to_string(i) + "@example.org";
    adduser(m, "ZBOX");
    members.insert(upper437(m));
    file += m + "\r\n";
  }
  adduser(vert_long("[Alle]"), "", 1 | 4);
  std::ofstream(dir + "/VERTEIL.DAT", std::ios::binary) << file << "\r\n";
  std::filesystem::remove(dir + "/ZBOX.PP");
  EXPECT_TRUE(dosend(args(true, text("alle.txt", "An alle\r\n"), vert_long("[Alle]"), "Rundbrief")));
  std::multiset<std::string> got;
  for (const BufferMsg& m : readbuffer(buffer("ZBOX.PP")))
    for (const std::string& e : m.all("EMP")) got.insert(upper437(e));
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), members);
  EXPECT_EQ(got.size(), members.size());
}

// Every recipient gets the message once, however often the answer or the
// copy list names them (compared without regard to case): one message
// with each address once, one row per recipient.
TEST_F(DoSend, EveryRecipientGetsTheMessageOnce)
{
  for (const char* u : {"maja@example.org", "bob@example.net", "carl@example.net", "dora@example.net"})
    adduser(u, "ZBOX");
  for (const char* b : {"/T/ONE", "/T/TWO"}) addboardin(b, "ZBOX");
  const struct {
    const char* name;
    bool pm;
    std::string empf;
    std::vector<std::string> copies;
    std::vector<std::string> want;  // EMP lines, upper-cased, in order
  } cases[] = {
      {"a reply to all that names bob as recipient and copy", true, "maja@example.org",
       {"bob@example.net", "carl@example.net", "dora@example.net", "Bob@Example.NET"},
       {"MAJA@EXAMPLE.ORG", "BOB@EXAMPLE.NET", "CARL@EXAMPLE.NET", "DORA@EXAMPLE.NET"}},
      {"to carl with a copy to carl", true, "carl@example.net", {"CARL@example.net"}, {"CARL@EXAMPLE.NET"}},
      {"the main recipient among the copies, and a copy twice", true, "dora@example.net",
       {"carl@example.net", "dora@example.net", "carl@EXAMPLE.net"}, {"DORA@EXAMPLE.NET", "CARL@EXAMPLE.NET"}},
      {"a crossposting that names its boards twice", false, "A/T/ONE", {"/t/one", "/T/TWO", "/t/two"},
       {"/T/ONE", "/T/TWO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/ZBOX.PP");
    const int32_t before = msgcount();
    next.sendempflist = c.copies;
    ASSERT_TRUE(dosend(args(c.pm, text("once.txt", "Once.\r\n"), c.empf, "Once")));
    const auto msgs = readbuffer(buffer("ZBOX.PP"));
    ASSERT_EQ(msgs.size(), 1u);
    std::vector<std::string> emp;
    for (const std::string& e : msgs[0].all("EMP")) emp.push_back(upper437(e));
    EXPECT_EQ(emp, c.want);
    EXPECT_EQ(msgcount() - before, static_cast<int32_t>(c.want.size()));
  }
}

TEST_F(DoSend, AReceiptOnAnRfcNetComesFromTheMailerDaemon)
{
  // Real names ending in s, z or sharp s get an apostrophe only.
  const std::pair<std::string, std::string> names[] = {
      {"Hans Maus", "Hans Maus' Mailer"}, {"Otto", "Otto's Mailer"}, {std::string(32, 'x'), std::string(32, 'x')}};
  int n = 0;
  for (const auto& [real, want] : names) {
    SCOPED_TRACE(real);
    setbox("UBOX", 40, "hans", "punkt", ".example.com", real);
    SendRequest a;
    a.pm = true;
    a.datei = text("r.txt", "Your message arrived.\r\n");
    a.empfaenger = "otto@example.com";
    a.betreff = "Receipt";
    a.forcebox = "UBOX";
    a.isebest = true;
    ASSERT_TRUE(dosend(a));
    const auto msgs = readbuffer(buffer("UBOX.PP"));
    ASSERT_EQ(msgs.size(), static_cast<std::size_t>(++n));
    const BufferMsg& m = msgs.back();
    EXPECT_EQ(m.get("ABS").substr(0, 14), "MAILER-DAEMON@");
    EXPECT_NE(m.get("ABS").find("(" + want + ")"), std::string::npos) << m.get("ABS");
    EXPECT_EQ(m.get("STAT"), "EB");
    EXPECT_FALSE(m.get("ANTWORT-AN").empty());
  }
}

TEST_F(DoSend, FidoCrashMailGoesToTheNodesBufferAndMarksIt)
{
  const std::string empf = "Hein Bloed@2:240/5";
  next.flcrash = true;
  next.forcebox = "2:240/1";
  ASSERT_TRUE(dosend(args(true, text("c.txt", "Crash\r\n"), empf, "Now")));
  const std::string cp = crashfile(empf);
  const auto msgs = readbuffer(buffer(cp));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "Crash\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/FBOX.PP"));
  dbgo(mbase, dbreccount(mbase));
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt), 1 + 16);
  // The node is marked for a crash call; the flag went with the send.
  const std::string req = buffer("REQUEST.DAT");
  EXPECT_NE(req.find("2:240/5"), std::string::npos) << req;
  EXPECT_NE(req.find(kCrashMarker), std::string::npos) << req;
  // Without crash the same mail goes to the server's buffer.
  next.forcebox = "2:240/1";
  ASSERT_TRUE(dosend(args(true, text("d.txt", "Later\r\n"), empf, "Later")));
  EXPECT_EQ(readbuffer(buffer("FBOX.PP")).size(), 1u);
  EXPECT_EQ(readbuffer(buffer(cp)).size(), 1u);
}

// A Fido point whose point number stands in the server's settings sends
// from the address its calls present, in the sender and in the id.
TEST_F(DoSend, AFidoPointSendsFromItsFullAddress)
{
  setbox("2:240/1", 30, "Hans Maus", "", "", "Hans Maus", "FBOX");
  BoxRec b;
  defaultboxpar(30, &b);
  b.boxname = "2:240/1";
  b.pointname = "7";
  ASSERT_TRUE(writebox("FBOX", &b));
  for (const bool pm : {true, false}) {
    next.forcebox = "2:240/1";
    if (!pm) addboardin("/FIDO/TEST", "2:240/1");
    ASSERT_TRUE(dosend(args(pm, text("p.txt", "Hi\r\n"), pm ? "Hein Bloed@2:240/5" : "A/FIDO/TEST", "Point")));
  }
  const auto msgs = readbuffer(buffer("FBOX.PP"));
  ASSERT_EQ(msgs.size(), 2u);
  for (const BufferMsg& m : msgs) {
    EXPECT_EQ(m.get("ABS"), "Hans Maus@2:240/1.7 (Hans Maus)");
    EXPECT_EQ(m.get("MID").rfind("2:240/1.7 ", 0), 0u) << m.get("MID");
  }
}

// A recipient whose entry asks for encryption never gets the text in clear:
// when PGP produces nothing (here not even a list of the ring's keys, so
// the recipient has none), the message is stored, reported, and not
// queued.
TEST_F(DoSend, MailThatShouldBeEncryptedIsNotQueuedInClear)
{
  adduser("geheim@example.org", "ZBOX", 1 | 2, 9);
  pgpversion = "GnuPG";
  text("dgpg", "exit 2\n");  // stands in for gpg: fails, leaves nothing
  ASSERT_TRUE(dosend(args(true, text("g.txt", "secret\r\n"), "geheim@example.org", "Secret")));
  EXPECT_EQ(errors, std::vector<int>{3014});
  EXPECT_FALSE(std::filesystem::exists(dir + "/ZBOX.PP"));
  EXPECT_EQ(msgcount(), 1);
  dbgo(mbase, 1);
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt), 1);
}

// A user with QPC gets the text coded in the buffer, the stored copy stays
// readable and learns that it went out coded.
TEST_F(DoSend, QpcMailIsCodedInTheBufferOnly)
{
  const std::string pw = "pa'ss $x;";
  adduser("geheim@example.org", "ZBOX", 1 | 2, 1);
  dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
  const std::string body = "Nur fuer dich.\r\n";
  ASSERT_TRUE(dosend(args(true, text("q.txt", body), "geheim@example.org", "Secret")));
  EXPECT_TRUE(errors.empty());
  const auto msgs = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].get("BET"), "QPC:Secret");
  EXPECT_EQ(msgs[0].get("CRYPT"), "QPC");
  EXPECT_EQ(msgs[0].get("TYP"), "BIN");
  std::string coded = msgs[0].body;
  uint16_t pos = 1;
  qpc(true, coded.data(), static_cast<int32_t>(coded.size()), pw, pos);
  EXPECT_EQ(coded, body);
  dbgo(mbase, dbreccount(mbase));
  EXPECT_EQ(dbreadintn(mbase, mb_unversandt), 1 | 4);
  const auto st = readbuffer(stored(dbreccount(mbase)));
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].body, body);
}

// A copy recipient whose private mail is coded by default gets a message of
// their own, coded with their key, whether they stand among the copies or
// are the main recipient; the other recipients share one plain message.
TEST_F(DoSend, ACodedRecipientIsNeverGroupedWithOthers)
{
  const std::string pw = "xenias Schluessel";
  adduser("xenia@example.org", "ZBOX", 1 | 2, 2);
  dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
  for (const char* u : {"anton@example.org", "berta@example.org", "carl@example.org"}) adduser(u, "ZBOX");
  const std::string body = "Fuer alle, die es lesen duerfen.\r\n";
  const struct {
    const char* name;
    std::string empf;
    std::vector<std::string> copies;
    std::set<std::string> plain;
  } cases[] = {
      {"among the copies", "anton@example.org", {"berta@example.org", "xenia@example.org"},
       {"ANTON@EXAMPLE.ORG", "BERTA@EXAMPLE.ORG"}},
      {"as the main recipient", "xenia@example.org", {"berta@example.org", "carl@example.org"},
       {"BERTA@EXAMPLE.ORG", "CARL@EXAMPLE.ORG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto msgs = sendwithcopies(c.empf, c.copies, body);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(msgs.size(), 2u);
    int coded = 0;
    for (const BufferMsg& m : msgs) {
      if (upperset(m.all("EMP")) == c.plain) {
        EXPECT_EQ(m.get("CRYPT"), "");
        EXPECT_EQ(m.body, body);
        continue;
      }
      ++coded;
      EXPECT_EQ(upperset(m.all("EMP")), std::set<std::string>{"XENIA@EXAMPLE.ORG"});
      EXPECT_NE(m.body, body);
      std::string plain = m.body;
      des_pw(pw);
      des_code(true, plain.data(), 0, static_cast<int32_t>(plain.size()), static_cast<uint16_t>(plain.size()), 0, 0);
      EXPECT_EQ(plain.substr(0, body.size()), body);
    }
    EXPECT_EQ(coded, 1);
  }
}

// A recipient whose private mail is coded by default never gets it in
// clear: with no password for the method, or with the coding switched off
// in the dialog, the send is refused with a box naming the recipient. The
// dialog then stays open; without one the message is stored and not
// queued; the other recipients get theirs.
TEST_F(DoSend, ACodedByDefaultRecipientNeverGetsClearText)
{
  adduser("xenia@example.org", "ZBOX", 1 | 2, 2);  // DES, but no password
  adduser("yuri@example.org", "ZBOX", 1 | 2, 1);   // QPC with its password
  const std::string pw = "yuris Schluessel";
  dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
  adduser("anton@example.org", "ZBOX");
  const std::string body = "Vertraulich.\r\n";
  const struct {
    const char* name;
    std::string empf;
    std::vector<std::string> copies;
    bool dialog, switchoff;
    int error;
    std::string named;
    std::vector<std::string> queued;  // recipients of the buffer's messages
    int dialogs;
  } cases[] = {
      {"no password", "xenia@example.org", {}, false, false, 3015, "xenia@example.org", {}, 0},
      {"no password, as a copy", "anton@example.org", {"xenia@example.org"}, false, false, 3015,
       "xenia@example.org", {"anton@example.org"}, 0},
      {"no password, in the dialog", "xenia@example.org", {}, true, false, 3015, "xenia@example.org", {}, 2},
      {"coding switched off", "yuri@example.org", {}, true, true, 3016, "yuri@example.org", {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/ZBOX.PP");
    errors.clear();
    errortexts.clear();
    int dialogs = 0;
    // The first time "send"; shown again, the dialog is left.
    steps.onsenddialog = [&](SendRunView& r) -> std::int8_t {
      if (c.switchoff) r.docode = 0;
      return ++dialogs == 1 ? 1 : 0;
    };
    next.sendempflist = c.copies;
    SendRequest a = args(true, text("v.txt", body), c.empf, "Vertraulich");
    a.sendbox = c.dialog;
    dosend(a);
    EXPECT_EQ(errors, std::vector<int>{c.error});
    EXPECT_EQ(errortexts, std::vector<std::string>{c.named});
    EXPECT_EQ(dialogs, c.dialogs);
    const auto msgs = readbuffer(buffer("ZBOX.PP"));
    std::vector<std::string> queued;
    for (const BufferMsg& m : msgs) {
      for (const std::string& e : m.all("EMP")) queued.push_back(lower437(e));
      EXPECT_EQ(m.body, body);
    }
    EXPECT_EQ(queued, c.queued);
  }
}

// A send that ends by an exception (here the dialog's) leaves no state for
// the next one: the copy list's forced server and further recipients are
// back at their start values.
TEST_F(DoSend, TheUnitStateIsResetOnEveryExit)
{
  for (const bool raise : {true, false}) {
    SCOPED_TRACE(raise);
    next.forcebox = "RBOX";
    next.sendempflist = {"x@example.org"};
    next.flcrash = true;
    next.bezug = "id@example.org";
    next.beznet = 2;
    steps.onsenddialog = [raise](SendRunView&) -> std::int8_t {
      if (raise) throw std::runtime_error("dialog gone");
      return 0;
    };
    SendRequest a = args(true, text("s.txt", "x\r\n"), "otto@example.net", "State");
    a.sendbox = true;
    if (raise)
      EXPECT_THROW(dosend(a), std::runtime_error);
    else
      EXPECT_FALSE(dosend(a));
    EXPECT_EQ(sendstate.forcebox, "");
    EXPECT_TRUE(sendstate.sendempflist.empty());
    EXPECT_EQ(currentsend(), nullptr);
  }
  steps.onsenddialog = nullptr;
  // The next send goes through its own server with no reference.
  ASSERT_TRUE(dosend(args(true, text("t.txt", "y\r\n"), "otto@example.net", "Next")));
  const auto msgs = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].all("BEZ").empty());
  EXPECT_TRUE(readbuffer(buffer("RBOX.PP")).empty());
}

// ROT13 chosen in the dialog for a board message is what goes out; the
// stored copy keeps the text as written.
TEST_F(DoSend, Rot13ChosenForABoardIsAppliedToTheSentText)
{
  addboardin("/T/ROT", "ZBOX");
  steps.onsenddialog = [](SendRunView& r) -> std::int8_t {
    r.docode = 10;
    return 1;
  };
  SendRequest a = args(false, text("r.txt", "Spoiler: Abc xyz!\r\n"), "A/T/ROT", "Rot");
  a.sendbox = true;
  ASSERT_TRUE(dosend(a));
  const auto msgs = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].body, "Fcbvyre: Nop klm!\r\n");
  const auto st = readbuffer(stored(dbreccount(mbase)));
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].body, "Spoiler: Abc xyz!\r\n");
}

// A full disk while the message is appended: the buffer is cut back to
// what it held, and the failure is reported. A message in no buffer would
// go with no netcall and stand in no list of unsent messages, so its
// stored copy goes again and its text is kept as the last message; the
// next send appends behind the intact buffer.
TEST_F(DoSend, AFailedAppendCutsTheBufferBack)
{
  ASSERT_TRUE(dosend(args(true, text("a.txt", "first\r\n"), "otto@example.net", "One")));
  const std::string before = buffer("ZBOX.PP");
  const int32_t rows = msgcount();
  for (const auto fault : {FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::shortwrite}) {
    std::filesystem::remove(dir + "/tmp/LASTMSG");
    FaultyFileEnv env;
    ScopedFileEnv scoped(env);
    env.onlyfiles("ZBOX.PP");
    env.failwrite(2, fault);  // the header went, the body fails
    errors.clear();
    const std::string body = std::string(5000, 'b') + "\r\n";
    EXPECT_FALSE(dosend(args(true, text("b.txt", body), "otto@example.net", "Two")));
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(errors, std::vector<int>{1300});
    EXPECT_EQ(buffer("ZBOX.PP"), before);
    EXPECT_EQ(msgcount(), rows);
    EXPECT_EQ(buffer("tmp/LASTMSG"), body);
    EXPECT_EQ(buffer("b.txt"), body);
  }
  ASSERT_TRUE(dosend(args(true, text("c.txt", "third\r\n"), "otto@example.net", "Three")));
  bool ok = false;
  const auto msgs = readbuffer(buffer("ZBOX.PP"), &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].body, "third\r\n");
}

// A full disk at every single write of a send to two boards (one shared
// text), the tables opened again afterwards as the next start would: every
// stored row reads back the whole text, and the buffer is as it was or
// holds the whole message once, only when both rows are there.
TEST_F(DoSend, AFullDiskAtEveryWriteLosesNothing)
{
  addboardin("/T/A", "ZBOX");
  addboardin("/T/B", "ZBOX");
  ASSERT_TRUE(dosend(args(false, text("0.txt", "zero\r\n"), "A/T/A", "Zero")));
  int total = 0;
  for (int k = 0; k == 0 || k <= total; ++k) {
    SCOPED_TRACE("write " + std::to_string(k));
    reopen();
    const std::string buf0 = buffer("ZBOX.PP");
    const int32_t rows0 = msgcount();
    const std::string body = "text " + std::to_string(k) + "\r\n" + std::string(3000, 'q') + "\r\n";
    next.sendempflist = {"/T/B"};
    FaultyFileEnv env;
    bool result = false, threw = false;
    std::filesystem::remove(dir + "/tmp/LASTMSG");
    {
      ScopedFileEnv scoped(env);
      if (k > 0) env.failwrite(k, FaultyFileEnv::Fault::nospace);
      try {
        result = dosend(args(false, text("k.txt", body), "A/T/A", "Full " + std::to_string(k)));
      } catch (const std::exception& e) {
        result = false;
        threw = true;
      }
      if (k == 0) total = env.writes();
    }
    if (k == 0) {
      ASSERT_TRUE(result);
      ASSERT_GT(total, 3);
      continue;
    }
    reopen();
    const std::string buf1 = buffer("ZBOX.PP");
    const int32_t rows1 = msgcount();
    // Both rows of the group or neither; without them nothing queued.
    ASSERT_TRUE(rows1 == rows0 || rows1 == rows0 + 2) << rows1 - rows0;
    if (rows1 == rows0) {
      EXPECT_EQ(buf1, buf0);
      EXPECT_FALSE(result);
      // Not sent: the text is kept (an exception leaves that to the caller).
      if (!threw) EXPECT_EQ(buffer("tmp/LASTMSG"), body);
    }
    for (int32_t r = rows0 + 1; r <= rows1; ++r) {
      const auto st = readbuffer(stored(r));
      ASSERT_EQ(st.size(), 1u);
      EXPECT_EQ(st[0].body, body);
    }
    if (buf1 != buf0) {
      ASSERT_EQ(buf1.substr(0, buf0.size()), buf0);
      bool ok = false;
      const auto added = readbuffer(buf1.substr(buf0.size()), &ok);
      EXPECT_TRUE(ok);
      ASSERT_EQ(added.size(), 1u);
      EXPECT_EQ(added[0].body, body);
    }
  }
}

}  // namespace
}  // namespace dunrik::send::test

namespace dunrik::send::test {
namespace {

// What the route settles before the dialog, seen through the dialog hook:
// the size limit of private mail (local or not, by net type) and the
// receipt marker on the subject.
TEST_F(DoSendTest, SizeLimitAndReceiptMarkerBeforeTheDialog)
{
  struct Row {
    const char* box;
    const char* empf;
    bool fleb;
    const char* betreff;
    int32_t maxsize;
    const char* wantbetreff;
  };
  addbox("MBOX", 20);
  const Row rows[] = {
      {"ZBOX", "x@ZBOX.ZER", false, "Hi", 10000, "Hi"},           // local, with case
      {"ZBOX", "x@zbox.dunrik.test", false, "Hi", 10000, "Hi"},   // box and domain, any case
      {"ZBOX", "x@zbox", false, "Hi", 10000, "Hi"},               // box alone, any case
      {"ZBOX", "x@other.example", false, "Hi", 0, "Hi"},          // not local: no limit
      {"2:240/1", "a b@2:240/5", false, "Hi", 16384, "Hi"},       // Fido both ways
      {"MBOX", "x@example.com", true, "Hi", 16384, "##Hi"},       // no receipt field: marker put on
      {"MBOX", "x@example.com", false, "##  Hi ", 16384, "##  Hi "},  // a marked subject asks for one
      {"ZBOX", "x@other.example", false, "##Hi", 0, "Hi"},        // ZConnect has the header field
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.box) + " " + r.empf + " " + r.betreff);
    int32_t maxsize = -1;
    std::string betreff;
    steps.onsenddialog = [&](SendRunView& v) -> std::int8_t {
      maxsize = v.maxsize;
      betreff = v.betreff;
      return 0;
    };
    next.forcebox = r.box;
    next.fleb = r.fleb;
    SendRequest a = args(true, text("m.txt", "x\r\n"), r.empf, r.betreff);
    a.sendbox = true;
    EXPECT_FALSE(dosend(a));
    EXPECT_EQ(maxsize, r.maxsize);
    EXPECT_EQ(betreff, r.wantbetreff);
  }
  EXPECT_EQ(msgcount(), 0);
}

}  // namespace
}  // namespace dunrik::send::test
