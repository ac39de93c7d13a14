// The netcall driver on fake front ends: what each stage code leaves
// behind, the refusals before a call, joining and importing what came in,
// and a front end that fails at every step in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../msgbase/upcallfakes.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "msgbase/marks.h"
#include "msgformat/nettype.h"
#include "netcall/inbound.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "nodelist/nodelistcfg.h"
#include "netcall_fixture.h"
#include "base/appservices.h"
#include "msgbase/upcalls.h"
#include "objcom/netcallerror.h"
#include "platform/path.h"
#include "transport/netcalllog.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

using test::zmsg;

const std::string kOutgoing = zmsg("/T/OUT", "Out one", "o1@box.de") + zmsg("/T/OUT", "Out two", "o2@box.de");
const std::string kIncoming = zmsg("/T/IN", "In one", "i1@peer.de") + zmsg("/T/IN", "In two", "i2@peer.de");

class NetcallDriverTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    std::filesystem::create_directories(path("SPOOL"));
    std::filesystem::create_directories(path("PEER"));
    addbox("BOX", "BOX", nt_uucp);
    storeoutgoing(kOutgoing);
    spit(path("BOX.PP"), kOutgoing);
    netcallunmark = true;
    // The composer: records each report with the log it was given.
    fakecomposer().dosend = [this](const SendRequest& a) {
      reports.push_back({a.empfaenger, a.betreff, slurp(dospath(a.datei)), a.datei});
      return false;
    };
  }
  struct Report {
    std::string to, subject, text, file;
  };
  std::vector<Report> reports;

  // What a front end of the usual kind does: logs, delivers the outgoing
  // buffer (when deliver), receives whole buffers and a raw spool file.
  void deliver(FrontEndCall& c)
  {
    std::string pp = c.ppfile;
    outfilter(pp);
    std::filesystem::copy_file(dospath(pp), path("PEER/got.pp"), std::filesystem::copy_options::overwrite_existing);
    clearunversandt(c.ppfile, c.box);
    _era(c.ppfile);
  }
  std::string receive(const std::string& peername, const std::string& data)
  {
    std::string s = peername;
    EXPECT_TRUE(assignuniquedownloadname(s, path("SPOOL")));
    spit(dospath(s), data);
    return s;
  }
  void writelog(FrontEndCall& c, const std::string& text)
  {
    TNetcallLog l;
    l.open(c.logfile);
    l.log('=', text);
  }
  bool timed() { return exists("TIMING.DAT") && slurp(path("TIMING.DAT")).find("NETCALL BOX=") != std::string::npos; }
  void marksome() { marked.assign(3, markrec{1, 2, 3}); }
};

}  // namespace

TEST_F(NetcallDriverTest, EveryStageCode)
{
  struct Case {
    int code;  // -1: the front end throws
    bool result, connect, delivered, imported;
  };
  const std::vector<Case> cases = {
      {0, true, true, true, true},     {1, false, true, true, true},   {2, false, true, false, true},
      {3, false, false, false, true},  {4, false, true, false, true},  {5, false, false, false, true},
      {7, true, false, true, true},    {-1, false, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("code " + std::to_string(k.code));
    std::string raw, buffer;
    registerfrontend(nt_uucp, [&](FrontEndCall& c) {
      EXPECT_EQ(c.box, "BOX");
      EXPECT_EQ(c.bfile, "BOX");
      EXPECT_TRUE(existf(c.ppfile));
      writelog(c, "Connected");
      fwrt(5, 10, "the front end's window");
      if (k.code == 0 || k.code == 1 || k.code == 7) deliver(c);
      raw = receive("D.peerX001", "raw");
      buffer = receive("IN.ZER", kIncoming);
      c.incomingfiles.push_back(buffer);
      c.deletespoolfiles.push_back(raw);
      if (k.code < 0) throw std::runtime_error("line broke");
      return k.code;
    });
    marksome();
    reports.clear();
    errors.clear();
    std::filesystem::remove(path("TIMING.DAT"));
    const int before = rowsofboard("/T/IN");
    fwrt(1, 10, "the screen before");
    const std::string screenbefore = pagedump();

    EXPECT_EQ(netcall(true, "BOX", false, false, false), k.result);
    EXPECT_EQ(pagedump(), screenbefore);
    EXPECT_EQ(netcall_connect, k.connect);
    EXPECT_EQ(marked.empty(), k.result);
    EXPECT_EQ(timed(), k.connect);
    // The outgoing messages: delivered and flags cleared, or all still there.
    EXPECT_EQ(exists("BOX.PP"), !k.delivered);
    EXPECT_EQ(unsent(), k.delivered ? 0 : 2);
    if (!k.delivered) {
      EXPECT_EQ(slurp(path("BOX.PP")), kOutgoing);
    }
    // The report is posted whatever came of the call.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].to, "$/Netzanruf");
    EXPECT_NE(reports[0].text.find("Connected"), std::string::npos);
    // What came in: imported with the spool file backed up, or left alone.
    EXPECT_EQ(rowsofboard("/T/IN") - before, k.imported ? 2 : 0);
    EXPECT_EQ(existf(buffer), !k.imported);
    EXPECT_EQ(existf(raw), !k.imported);
    const std::string bak = raw.substr(0, raw.rfind('.')) + ".BAK";
    EXPECT_EQ(existf(bak), k.imported);
    if (k.code < 0) {
      ASSERT_FALSE(errors.empty());
      EXPECT_NE(errors.back().find("line broke"), std::string::npos);
      // The report says why too.
      EXPECT_NE(reports[0].text.find("line broke"), std::string::npos) << reports[0].text;
      EXPECT_TRUE(existf(reports[0].file));  // the log stays
    } else {
      EXPECT_FALSE(existf(reports[0].file));
    }
    // Back to the start for the next case.
    for (const std::string& f : {buffer, raw, bak}) std::filesystem::remove(dospath(f));
    if (k.delivered) {
      storeoutgoing(kOutgoing);
      spit(path("BOX.PP"), kOutgoing);
    }
  }
}

TEST_F(NetcallDriverTest, RefusalsChangeNothing)
{
  addbox("MAGIC", "MAGIC", nt_magicnet);
  addbox("NOPOINT", "NOPOINT", nt_uucp, [](BoxRec& b) { b.pointname.clear(); });
  addbox("NOSCRIPT", "NOSCRIPT", nt_uucp, [](BoxRec& b) { b.script = "gone.scr"; });
  addbox("CLOSED", "CLOSED", nt_uucp, [](BoxRec& b) { b.exclude[1] = {"00:00", "23:59"}; });
  addbox("DAMAGED", "DAMAGED", nt_uucp);
  spit(path("DAMAGED.PP"), kOutgoing.substr(0, kOutgoing.size() - 30));
  struct Case {
    std::string box;
    bool pick;  // the user picks nothing
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", true, ""},
      {"NOWHERE", false, "E709 NOWHERE"},
      {"MAGIC", false, "Netcalls to " + ntname(nt_magicnet) + " servers are not supported (server MAGIC)."},
      {"NOPOINT", false, "NOPOINT: point name or password missing - please correct the server settings."},
      {"NOSCRIPT", false, "NOSCRIPT: The login script was not found. - please correct the server settings."},
      {"CLOSED", false, "No netcalls between 00:00 and 23:59."},
      {"DAMAGED", false, "E748 DAMAGED.PP"},
  };
  int calls = 0;
  for (uint8_t nt : {nt_uucp, nt_magicnet}) registerfrontend(nt, [&](FrontEndCall&) { return ++calls, 0; });
  nc->dialogs.pickboxf = ([](const std::string&) { return std::string(); });
  for (const Case& c : cases) {
    errors.clear();
    EXPECT_TRUE(netcall(true, c.box, false, false, false)) << c.box;
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error}) << c.box;
  }
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(exists("TIMING.DAT"));
  EXPECT_EQ(slurp(path("BOX.PP")), kOutgoing);
  EXPECT_EQ(slurp(path("DAMAGED.PP")), kOutgoing.substr(0, kOutgoing.size() - 30));
  EXPECT_EQ(unsent(), 2);
  // A relogin ignores the no-call windows; a call without dialling checks only.
  errors.clear();
  EXPECT_TRUE(netcall(true, "CLOSED", false, true, false));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(errors.empty());
  // An online call needs its online script.
  EXPECT_TRUE(netcall(false, "BOX", false, false, false));
  EXPECT_EQ(errors, std::vector<std::string>{"E708"});
  addbox("ONLINE", "ONLINE", nt_uucp, [this](BoxRec& b) { b.o_script = path("BOX.SCR"); });
  errors.clear();
  EXPECT_TRUE(netcall(false, "ONLINE", false, false, false));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(calls, 1);
}

TEST_F(NetcallDriverTest, ServersOverTcpAreCalledAndMissingFrontEndsFail)
{
  int called = 0;
  for (uint8_t nt : {nt_nntp, nt_pop3, nt_imap}) {
    const std::string name = "TCP" + std::to_string(nt);
    addbox(name, name, nt);
    registerfrontend(nt, [&](FrontEndCall&) { return ++called, 0; });
    EXPECT_TRUE(netcall(true, name, false, false, false)) << name;
  }
  EXPECT_EQ(called, 3);
  // A net type whose front end is not there: told so, and no success.
  addbox("FIDO", "FIDO", nt_fido);
  errors.clear();
  EXPECT_FALSE(netcall(true, "FIDO", false, false, false));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Netcalls to Fido servers are not built yet (server FIDO).");
  EXPECT_FALSE(netcall_connect);
}

TEST_F(NetcallDriverTest, DialOnceAndServerSettings)
{
  addbox("PHONES", "PHONES", nt_uucp, [](BoxRec& b) {
    b.telefon = "111 222 333";
    b.redialmax = 10;
  });
  int redial = 0;
  registerfrontend(nt_uucp, [&](FrontEndCall& c) {
    redial = c.boxpar->redialmax;
    return 0;
  });
  EXPECT_TRUE(netcall(true, "PHONES", true, false, false));
  EXPECT_EQ(redial, 3);
  EXPECT_EQ(komment, "the PHONES");
  EXPECT_TRUE(netcall(true, "PHONES", false, false, false));
  EXPECT_EQ(redial, 10);
}

TEST_F(NetcallDriverTest, TwoBuffersAreJoinedUnderTheProgramsNameAndImported)
{
  // The input filter records the name it is given.
  addbox("FILTERED", "FILTERED", nt_uucp, [this](BoxRec& b) { b.efilter = "echo $PUFFER > " + path("seen"); });
  std::vector<std::string> got;
  registerfrontend(nt_uucp, [&](FrontEndCall& c) {
    for (const std::string n : {"first;rm -rf x.zer", "empty.zer", "second.zer"}) {
      std::string s = path("SPOOL/" + n);  // names as a careless peer side would give them
      spit(s, n == "second.zer" ? zmsg("/T/IN", "Three", "i3@peer.de") : n == "empty.zer" ? "" : kIncoming);
      c.incomingfiles.push_back(s);
      got.push_back(s);
    }
    return 0;
  });
  EXPECT_TRUE(netcall(true, "FILTERED", false, false, false));
  EXPECT_EQ(rowsofboard("/T/IN"), 3);
  for (const std::string& s : got) EXPECT_FALSE(existf(s)) << s;
  const std::string seen = slurp(path("seen"));
  EXPECT_EQ(seen.find(ownpath + "NCIN"), 0u) << seen;
  EXPECT_EQ(seen.find("first"), std::string::npos);
  // The joined buffer went with the import.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().substr(0, 4), "NCIN");
}

TEST_F(NetcallDriverTest, AFailedImportKeepsTheJoinedBufferAndTheSpool)
{
  std::string raw;
  registerfrontend(nt_uucp, [&](FrontEndCall& c) {
    raw = receive("D.raw", "raw");
    c.incomingfiles.push_back(receive("IN.ZER", kIncoming.substr(0, kIncoming.size() - 20)));
    c.deletespoolfiles.push_back(raw);
    return 0;
  });
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  EXPECT_EQ(rowsofboard("/T/IN"), 0);
  EXPECT_TRUE(existf(raw));
  EXPECT_FALSE(existf(raw.substr(0, raw.rfind('.')) + ".BAK"));
  // The damaged joined buffer was moved aside whole.
  std::vector<std::string> bad;
  for (const auto& e : std::filesystem::directory_iterator(path("BAD"))) bad.push_back(slurp(e.path().string()));
  EXPECT_EQ(bad, std::vector<std::string>{kIncoming.substr(0, kIncoming.size() - 20)});
}

TEST_F(NetcallDriverTest, SysopModeDeletesTheSpoolFiles)
{
  addbox("SYSOP", "SYSOP", nt_uucp, [](BoxRec& b) {
    b.sysopmode = true;
    b.sysopinp = "in";
    b.sysopout = "out";
  });
  std::string raw;
  bool diskpoll = false;
  registerfrontend(nt_uucp, [&](FrontEndCall& c) {
    diskpoll = c.diskpoll;
    raw = receive("D.raw", "raw");
    c.deletespoolfiles.push_back(raw);
    return 0;
  });
  ndelpuffer = false;
  EXPECT_TRUE(netcall(true, "SYSOP", false, false, false));
  EXPECT_TRUE(diskpoll);
  EXPECT_FALSE(existf(raw));
  EXPECT_FALSE(existf(raw.substr(0, raw.rfind('.')) + ".BAK"));
}

TEST_F(NetcallDriverTest, CrashCallsAreNotRecorded)
{
  addbox("FIDOBOX", "FIDOBOX", nt_fido, [](BoxRec& b) { b.passwort.clear(); });
  deffidobox = "FIDOBOX";
  std::string address;
  registerfrontend(nt_fido, [&](FrontEndCall& c) {
    address = c.boxpar->boxname;
    EXPECT_TRUE(c.fidocrash);
    EXPECT_FALSE(existf(c.ppfile));
    writelog(c, "crash");
    return 0;
  });
  // Without a nodelist no node is called.
  EXPECT_TRUE(netcall(true, "2:240/5", false, false, true));
  EXPECT_TRUE(address.empty());
  EXPECT_EQ(errors, std::vector<std::string>{"E2102"});
  std::unique_ptr<TNodeList> saved = std::exchange(nodelist, std::make_unique<TNodeList>());
  nodelist->fopen = true;
  EXPECT_TRUE(netcall(true, "2:240/5", false, false, true));
  nodelist = std::move(saved);
  EXPECT_EQ(address, "2:240/5");
  EXPECT_TRUE(netcall_connect);
  EXPECT_FALSE(exists("TIMING.DAT"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].subject, "Netcall report of 2:240/5");
  // Without a default Fido server nothing happens, and the box says so.
  deffidobox.clear();
  address.clear();
  errors.clear();
  EXPECT_TRUE(netcall(true, "2:240/5", false, false, true));
  EXPECT_TRUE(address.empty());
  EXPECT_EQ(errors, std::vector<std::string>{"E2118"});
}

// A front end that breaks off before each of its steps in turn: an outgoing
// message is always either still unsent in its buffer or with the peer, and
// nothing of what came in is imported unless the call ended normally.
TEST_F(NetcallDriverTest, FailingAtEveryStepLosesNothing)
{
  addbox("FILTER", "FILTER", nt_uucp, [](BoxRec& b) { b.afilter = "true"; });
  spit(path("FILTER.PP"), kOutgoing);
  constexpr int steps = 9;
  for (int failat = 0; failat <= steps; ++failat) {
    SCOPED_TRACE("failing before step " + std::to_string(failat));
    std::string spool;
    registerfrontend(nt_uucp, [&](FrontEndCall& c) {
      int step = 0;
      auto next = [&] {
        if (step++ == failat) throw ENetcallHangup();
      };
      next();
      writelog(c, "Connected");
      next();
      std::string pp = c.ppfile;
      outfilter(pp);
      next();
      std::filesystem::copy_file(dospath(pp), path("PEER/got.pp"),
                                 std::filesystem::copy_options::overwrite_existing);
      next();
      clearunversandt(c.ppfile, c.box);
      next();
      _era(c.ppfile);
      next();
      spool = receive("IN.ZER", kIncoming.substr(0, 40));
      next();
      spit(dospath(spool), kIncoming);
      next();
      c.incomingfiles.push_back(spool);
      next();
      return 0;
    });
    const bool ok = netcall(true, "FILTER", false, false, false);
    EXPECT_EQ(ok, failat == steps);
    const bool withpeer = exists("PEER/got.pp") && slurp(path("PEER/got.pp")) == kOutgoing;
    const bool kept = unsent() == 2 && exists("FILTER.PP") && slurp(path("FILTER.PP")) == kOutgoing;
    EXPECT_TRUE(withpeer || kept);
    if (unsent() < 2) {
      EXPECT_TRUE(withpeer);
    }
    EXPECT_EQ(rowsofboard("/T/IN"), failat == steps ? 2 : 0);
    // What came in before the break stays for a later import.
    if (failat < steps && !spool.empty()) {
      EXPECT_TRUE(existf(spool));
    }
    // Back to the start.
    std::filesystem::remove(path("PEER/got.pp"));
    if (!spool.empty()) std::filesystem::remove(dospath(spool));
    if (unsent() < 2) {
      dbsetindex(mbase, 0);
      for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
        if (dbreadstrn(mbase, mb_betreff).starts_with("Out")) dbwritenint(mbase, mb_unversandt, 1);
    }
    spit(path("FILTER.PP"), kOutgoing);
  }
}

// What a broken call received stays until a later call has run: the next
// call's files of the same name go beside it.
TEST_F(NetcallDriverTest, ALaterCallLeavesWhatAnEarlierOneReceived)
{
  std::vector<std::string> got;
  bool fail = true;
  registerfrontend(nt_uucp, [&](FrontEndCall& c) {
    got.push_back(receive("IN.ZER", fail ? zmsg("/T/IN", "Early", "e1@peer.de") : kIncoming));
    c.incomingfiles.push_back(got.back());
    if (fail) throw ENetcallTimeout();
    return 0;
  });
  EXPECT_FALSE(netcall(true, "BOX", false, false, false));
  fail = false;
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(slurp(dospath(got[0])), zmsg("/T/IN", "Early", "e1@peer.de"));
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
}

// A front end that breaks off after a file arrived whole (and was noted in
// the server's journal): the file goes into the base before the next call,
// once, and the journal goes with it.
TEST_F(NetcallDriverTest, WhatArrivedBeforeABreakIsImportedBeforeTheNextCall)
{
  // Received files of this kind are whole buffers.
  registerinboundprocessor(nt_uucp, [](const BoxRec&, std::vector<std::string> received, InboundJournal&,
                                       InboundBatch& b) { b.buffers = received; });
  bool fail = true;
  std::string got;
  registerfrontend(nt_uucp, [&](FrontEndCall& c) {
    if (!fail) return 0;
    got = receive("IN.ZER", kIncoming);
    c.journal->received(got);
    throw ENetcallTimeout();
  });
  EXPECT_FALSE(netcall(true, "BOX", false, false, false));
  EXPECT_EQ(rowsofboard("/T/IN"), 0);
  EXPECT_TRUE(existf(got));
  fail = false;
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
  EXPECT_FALSE(existf(got));
  for (const auto& e : std::filesystem::directory_iterator(path("SPOOL")))
    if (e.is_regular_file()) ADD_FAILURE() << "left: " << e.path();
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
  registerinboundprocessor(nt_uucp, {});
}

// Every state a call killed between the arrival of a file and its import
// can leave is finished at the next start or call: each message ends up
// in the base exactly once, the received files go, a spool file gets its
// backup name and a client's message file the extension ".IN" once the
// messages are in, and the journal goes.
TEST_F(NetcallDriverTest, EveryStateAKillLeavesIsFinishedOnce)
{
  registerinboundprocessor(nt_uucp, [](const BoxRec&, std::vector<std::string> received, InboundJournal&,
                                       InboundBatch& b) { b.buffers = received; });
  struct Case {
    const char* state;
    bool raw;      // the received file is still there (noted R, and D for the batch)
    bool work;     // a half-joined working file is there (noted T)
    bool batch;    // the batch is there
    bool noted;    // the batch was noted as made
    bool spool;    // a spool file waits for the import (noted K)
    int imported;  // messages the recovery files
  };
  const std::vector<Case> cases = {
      {"arrived", true, false, false, false, false, 2},
      {"being joined", true, true, false, false, false, 2},
      {"batch made", true, false, true, false, true, 2},
      {"batch made and noted", true, false, true, true, true, 2},
      {"batch imported, the rest not yet gone", true, false, false, true, true, 0},
  };
  ndelpuffer = false;
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    const std::string board = "/T/C" + std::to_string(++n);
    const std::string msgs = zmsg(board, "One", "c1." + std::to_string(n) + "@peer.de") +
                             zmsg(board, "Two", "c2." + std::to_string(n) + "@peer.de");
    InboundJournal j("BOX", "BOX");
    const std::string raw = path("SPOOL/IN" + std::to_string(n) + ".ZER");
    const std::string batch = path("NCIN900" + std::to_string(n) + ".ZER");
    const std::string work = path("NCIN900" + std::to_string(n) + ".TMP");
    const std::string spool = path("SPOOL/D.spool" + std::to_string(n));
    spit(raw, msgs);
    j.received(raw);
    if (k.work) {
      spit(work, msgs.substr(0, 30));
      j.working(work);
    }
    j.note('D', batch, raw);
    const std::string inbox = path("SPOOL/M" + std::to_string(n) + ".MSG");
    if (k.spool) {
      spit(spool, "raw spool data");
      j.note('K', batch, spool);
      spit(inbox, "a client's message");
      j.note('N', batch, inbox);
    }
    if (k.batch) spit(batch, msgs);
    if (k.noted) j.note('B', batch);
    EXPECT_TRUE(recoverinbound());
    EXPECT_EQ(rowsofboard(board), k.imported);
    EXPECT_FALSE(existf(raw));
    EXPECT_FALSE(existf(work));
    EXPECT_FALSE(existf(batch));
    if (k.spool) {
      EXPECT_FALSE(existf(spool));
      EXPECT_TRUE(existf(path("SPOOL/D.BAK")));
      EXPECT_FALSE(existf(inbox));
      EXPECT_TRUE(existf(path("SPOOL/M" + std::to_string(n) + ".IN")));
    }
    EXPECT_FALSE(existf(j.name()));
    // Nothing is left to do a second time.
    EXPECT_TRUE(recoverinbound());
    EXPECT_EQ(rowsofboard(board), k.imported);
    for (const auto& e : std::filesystem::directory_iterator(path("SPOOL"))) std::filesystem::remove(e.path());
  }
  registerinboundprocessor(nt_uucp, {});
}

// A batch found damaged goes to BAD whole, and the spool files it was
// made of stay as they are (not given their backup names).
TEST_F(NetcallDriverTest, ADamagedBatchGoesAsideAndItsSpoolFilesStay)
{
  InboundJournal j("BOX", "BOX");
  const std::string batch = path("NCIN9100.ZER");
  const std::string spool = path("SPOOL/D.waits");
  spit(spool, "raw");
  j.note('K', batch, spool);
  spit(batch, kIncoming.substr(0, kIncoming.size() - 20));
  j.note('B', batch);
  EXPECT_TRUE(recoverinbound());
  EXPECT_EQ(rowsofboard("/T/IN"), 0);
  EXPECT_FALSE(existf(batch));
  EXPECT_TRUE(existf(spool));
  EXPECT_FALSE(existf(j.name()));
  std::vector<std::string> bad;
  for (const auto& e : std::filesystem::directory_iterator(path("BAD"))) bad.push_back(slurp(e.path().string()));
  EXPECT_EQ(bad, std::vector<std::string>{kIncoming.substr(0, kIncoming.size() - 20)});
}

// The single-server netcall: at once, or inside a no-call window set for
// the minute after it (the clock stands at 12:00).
TEST_F(NetcallDriverTest, SingleNetcallWaitsForTheEndOfAWindow)
{
  struct Case {
    std::string from, to, at;  // at: the time set, empty: called at once
  };
  const std::vector<Case> cases = {
      {kFreeSlot, kFreeSlot, ""},
      {"11:00", "12:00", "12:01"},
      {"10:00", "12:59", "13:00"},
      {"00:00", "23:59", "00:00"},
      {"12:01", "13:00", ""},
  };
  int called = 0;
  registerfrontend(nt_uucp, [&](FrontEndCall&) { return ++called, 0; });
  std::string at;
  nc->routines.netcall_atf = ([&](const std::string& t, const std::string& box) { at = t + " " + box; });
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "SINGLE" + std::to_string(++n);
    addbox(name, name, nt_uucp, [&](BoxRec& b) { b.exclude[2] = {c.from, c.to}; });
    at.clear();
    called = 0;
    einzelnetcall(name);
    EXPECT_EQ(at, c.at.empty() ? "" : c.at + " " + name) << c.from;
    EXPECT_EQ(called, c.at.empty() ? 1 : 0) << c.from;
  }
  // Nothing picked, nothing called.
  nc->dialogs.pickboxf = ([](const std::string&) { return std::string(); });
  called = 0;
  at.clear();
  einzelnetcall("");
  EXPECT_EQ(at, "");
  EXPECT_EQ(called, 0);
}

}  // namespace dunrik
