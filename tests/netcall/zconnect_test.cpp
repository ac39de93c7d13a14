// The ZConnect front end: packet names, the identification block and its
// answers, unpacking received packets (fresh directory, plain files only,
// names as one argument), a failing packer, a disk poll, and a whole
// netcall from the driver against a scripted box on a pty (a Python peer
// with modem, login and identification, then lrzsz moving the packets).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../msgbase/upcallfakes.h"
#include "../objcom/logged.h"
#include "../objcom/testline.h"
#include "../transport/fido_process.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "msgbase/upcalls.h"
#include "msgformat/nettype.h"
#include "netcall/inbound.h"
#include "netcall/loginscript.h"
#include "netcall/netcalldriver.h"
#include "netcall/zconnect.h"
#include "netcall_fixture.h"
#include "platform/clock.h"
#include "platform/path.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;
using test::zmsg;

const std::string kOutgoing = zmsg("/T/OUT", "Out one", "o1@box.de") + zmsg("/T/OUT", "Out two", "o2@box.de");
const std::string kIncoming = zmsg("/T/IN", "In one", "i1@peer.de") + zmsg("/T/IN", "In two", "i2@peer.de");

bool havelrzsz() { return ::access("/usr/bin/sz", X_OK) == 0 && ::access("/usr/bin/rz", X_OK) == 0; }

TEST(ZConnect, PacketNames)
{
  struct Case {
    std::string name;
    bool janusplus, packet;
  };
  const std::vector<Case> cases = {
      {"README.TXT", false, true}, {"README.TXT", true, false},   {"AP0012.ZIP", true, true},
      {"bp.EXT", true, true},      {"CALLED.ZIP", true, true},    {"called.x", true, true},
      {"APX12.ZIP", true, false},  {"AP12", true, false},         {"/spool/xp1.a", true, true},
      {"A.P1", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(iscompressedzcpacket(c.name, c.janusplus), c.packet) << c.name << c.janusplus;
}

TEST(ZConnect, IdentificationBlock)
{
  EXPECT_EQ(zerbidblock("ABCD"), std::string("ABCD\x0a"));
  EXPECT_EQ(zerbidblock("ABCDEF"), std::string("ABCD\x0a"));
  EXPECT_EQ(zerbidblock("AB"), std::string("AB  \xc3"));
}

class ZConnectTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    for (const char* d : {"SPOOL", "FILES", "BAD", "BOXSIDE"}) fs::create_directories(path(d));
    script = "WAITFOR \"username:\"\nSEND $USER CR\nWAITFOR \"password:\"\nSEND $PASSWORD CR\n"
             "WAITFOR \"serial:\"\nEND\n";
    addbox("BOX", "BOX", nt_zconnect, [this](BoxRec& b) { settings(b); });
    readbox(nt_zconnect, "BOX", boxpar);
    storeoutgoing(kOutgoing);
    spit(path("BOX.PP"), kOutgoing);
    installzconnectfrontend();
    fakecomposer().dosend = [this](const SendRequest& a) {
      reports.push_back(slurp(dospath(a.datei)));
      return true;  // posted
    };
  }
  void TearDown() override
  {
    if (::chdir("/") != 0) ADD_FAILURE() << "chdir";
    NetcallFixture::TearDown();
  }
  void settings(BoxRec& b)
  {
    b.username = "me";
    b.passwort = "secret";
    b.zerbid = "ABCD";
    b.uparcer = "tar cf $UPFILE $PUFFER";
    b.downarcer = "tar xf $DOWNFILE";
    b.uparcext = "TAR";
    spit(path("BOX.SCR"), script);
    b.script = path("BOX.SCR");
    b.bport = 1;
    b.telefon = "0123";
    b.redialmax = 1;
    b.redialwait = 1;
    b.connwait = 10;
    b.loginwait = 20;
    if (extra) extra(b);
  }
  // The test's line is serial port 1, a Hayes modem on it (the box).
  static void modemline(test::TestLine& line, const char* comminit = "Serial Port:1 Speed:57600")
  {
    line.asport(1);
    hayescomm = true;
    comn[0].mcomminit = comminit;
    comn[0].minit = "ATZ";
    comn[0].mdial = "ATD";
  }
  void rewritebox(const std::function<void(BoxRec&)>& set)
  {
    extra = set;
    BoxRec b;
    readbox(nt_zconnect, "BOX", &b);
    set(b);
    ASSERT_TRUE(writebox("BOX", &b));
    readbox(nt_zconnect, "BOX", boxpar);
  }
  // Runs the shell line in directory d of the test.
  void sh(const std::string& d, const std::string& cmd)
  {
    ASSERT_EQ(std::system(("cd '" + path(d) + "' && " + cmd).c_str()), 0) << cmd;
  }
  std::vector<std::string> entries(const std::string& d)
  {
    std::vector<std::string> out;
    // The server's own spool directory aside.
    for (const auto& e : fs::directory_iterator(path(d)))
      if (e.path().filename() != "BOX") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  bool callscriptedbox(std::string& seen);
  std::string uploaded();

  std::string script;
  std::function<void(BoxRec&)> extra;
  std::vector<std::string> reports;
};

TEST_F(ZConnectTest, UnpacksInAFreshDirectoryAndTakesOnlyPlainFiles)
{
  // The unpacker notes its arguments and leaves a buffer, a file with a
  // name that is not plain, a link, a directory.
  spit(path("unpack.sh"),
       "printf '%s|' \"$#\" \"$@\" > \"$NOTE\"\n"
       "printf 'buffer' > PUFFER\nprintf x > 'bad name'\nln -s /etc/hostname LINK\nmkdir SUB\n"
       "printf y > SUB/inner\n");
  setenv("NOTE", path("note").c_str(), 1);
  BoxRec b = *boxpar;
  b.downarcer = "sh " + path("unpack.sh") + " $DOWNFILE";
  const std::string packet = path("SPOOL/a b;touch PWNED.ZER");
  spit(packet, "not an archive of a known kind");
  std::vector<std::string> files = {packet};
  processincomingfiles(files, ownpath + "SPOOL\\", ownpath + "FILES\\", b);
  unsetenv("NOTE");
  EXPECT_EQ(slurp(path("note")), "1|" + packet + "|");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(slurp(dospath(files[0])), "buffer");
  // The packet went, the work directory went; nothing ran from the name.
  EXPECT_EQ(entries("SPOOL"), std::vector<std::string>{"PUFFER"});
  EXPECT_FALSE(exists("PWNED.ZER"));
  EXPECT_FALSE(exists("SPOOL/PWNED.ZER"));
}

TEST_F(ZConnectTest, RequestedFilesBadPacketsAndUnsafeArchives)
{
  BoxRec b = *boxpar;
  b.janusplus = true;
  // A failing unpacker that notes what it was given.
  b.downarcer = "sh -c 'echo \"$0\" >> \"$NOTE\"; exit 1' $DOWNFILE";
  setenv("NOTE", path("note").c_str(), 1);
  spit(path("SPOOL/README.TXT"), "a file");
  spit(path("SPOOL/AP0012.ZIP"), "a broken packet");
  // A tar whose member leads outside: never handed to the unpacker.
  sh("BOXSIDE", "tar cf ../SPOOL/CALLED.TAR -P /etc/hostname");
  std::vector<std::string> files = {path("SPOOL/README.TXT"), path("SPOOL/AP0012.ZIP"), path("SPOOL/CALLED.TAR")};
  processincomingfiles(files, ownpath + "SPOOL\\", ownpath + "FILES\\", b);
  unsetenv("NOTE");
  EXPECT_EQ(slurp(path("note")), path("SPOOL/AP0012.ZIP") + "\n");
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(slurp(path("FILES/README.TXT")), "a file");
  EXPECT_EQ(entries("BAD"), (std::vector<std::string>{"AP0012.001", "CALLED.001"}));
  EXPECT_TRUE(entries("SPOOL").empty());
}

TEST_F(ZConnectTest, AFailingPackerLeavesTheBufferAlone)
{
  rewritebox([](BoxRec& b) { b.uparcer = "sh -c 'exit 1' $UPFILE $PUFFER"; });
  std::vector<std::string> incoming;
  EXPECT_EQ(zconnectnetcall("BOX", boxpar, path("BOX.PP"), false, path("NC.LOG"), incoming), fe_noconnect);
  EXPECT_EQ(errors, std::vector<std::string>{"E713"});
  EXPECT_EQ(slurp(path("BOX.PP")), kOutgoing);
  EXPECT_EQ(unsent(), 2);
  EXPECT_FALSE(exists("PUFFER"));
  EXPECT_TRUE(incoming.empty());
}

TEST_F(ZConnectTest, JanusPlusIsRefusedPlainly)
{
  rewritebox([](BoxRec& b) { b.janusplus = true; });
  std::vector<std::string> incoming;
  EXPECT_EQ(zconnectnetcall("BOX", boxpar, path("BOX.PP"), false, path("NC.LOG"), incoming), fe_noconnect);
  EXPECT_EQ(errors, std::vector<std::string>{"E714 BOX"});
  EXPECT_EQ(slurp(path("BOX.PP")), kOutgoing);
  EXPECT_FALSE(exists("PUFFER"));
}

TEST_F(ZConnectTest, DiskPoll)
{
  sh("BOXSIDE", "printf '%s' '" + kIncoming + "' > PUFFER && tar cf ../REPLY.TAR PUFFER");
  rewritebox([this](BoxRec& b) {
    b.sysopmode = true;
    b.sysopinp = path("REPLY.TAR");
    b.sysopout = path("BOXSIDE/UPLOAD.TAR");
  });
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  // The upload stays where the box's program takes it; the reply is in.
  sh("BOXSIDE", "mkdir up && cd up && tar xf ../UPLOAD.TAR");
  EXPECT_EQ(slurp(path("BOXSIDE/up/PUFFER")), kOutgoing);
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("BOX.PP"));
  EXPECT_FALSE(exists("REPLY.TAR"));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A packet received whole before the program was killed (noted in the
// journal, perhaps unpacked already): the next start unpacks it anew and
// imports its messages once; a file received under a name that is taken in
// the download directory gets a free one; the journal goes.
TEST_F(ZConnectTest, WhatAKilledCallReceivedIsImportedOnce)
{
  rewritebox([](BoxRec& b) { b.janusplus = true; });
  sh("BOXSIDE", "printf '%s' '" + kIncoming + "' > PUFFER && tar cf ../SPOOL/CALLED.TAR PUFFER");
  spit(path("SPOOL/README.TXT"), "new");
  spit(path("FILES/README.TXT"), "old");
  // What the first unpacking left.
  spit(path("SPOOL/PUFFER"), kIncoming.substr(0, 50));
  InboundJournal j("BOX", "BOX");
  j.received(ownpath + "SPOOL\\CALLED.TAR");
  j.received(ownpath + "SPOOL\\README.TXT");
  j.working(ownpath + "SPOOL\\PUFFER");
  EXPECT_TRUE(recoverinbound());
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
  EXPECT_TRUE(entries("SPOOL").empty());
  EXPECT_EQ(slurp(path("FILES/README.TXT")), "old");
  EXPECT_EQ(slurp(path("FILES/README.TXT.1")), "new");
  EXPECT_FALSE(existf(j.name()));
  EXPECT_TRUE(recoverinbound());
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
}

// The box answers the identification (ACK, NAK) or stays silent; the call
// goes on in every case, and silence is logged.
TEST_F(ZConnectTest, IdentificationAnswers)
{
  for (const std::string answer : {"\x06", "\x15", ""}) {
    SCOPED_TRACE(answer.empty() ? "silence" : answer == "\x06" ? "ACK" : "NAK");
    test::TestLine line(test::TestLine::Kind::socketpair);
    FakeClock fake;
    fake.setautostep(std::chrono::milliseconds(10));
    ClockGuard guard(fake);
    std::filesystem::remove(path("NC.LOG"));
    {
      TModemNetcall modem(line.openstream(), nullptr);
      modem.slogfilename(path("NC.LOG"));
      line.peerwrite("noise" + answer);
      sendzerbid(modem, "ABCD");
    }
    char got[16] = {};
    EXPECT_EQ(::read(line.peerfd(), got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "ABCD\x0a");
    const std::string log = slurp(path("NC.LOG"));
    EXPECT_EQ(log.find("Timeout sending serial number") != std::string::npos, answer.empty()) << log;
    // The identification is logged by its length only.
    const auto lines = test::loggedunder("dwnczconnect");
    ASSERT_FALSE(lines.empty());
    for (const std::string& l : lines) EXPECT_EQ(l.find("ABCD"), std::string::npos) << l;
  }
}

// A call to the scripted box on a test line (the box sends a packet of
// two messages); true when the call succeeded, seen: what the box saw.
bool ZConnectTest::callscriptedbox(std::string& seen)
{
  sh("BOXSIDE", "printf '%s' '" + kIncoming + "' > PUFFER && tar cf ../INCOMING.TAR PUFFER && rm PUFFER");
  test::TestLine line;
  modemline(line);
  const std::string record = path("box.rec");
  test::PeerProcess box(line.peerfd(), path("BOXSIDE"), path("box.err"),
                        {"python3", std::string(DUNRIK_SOURCE_DIR) + "/tests/netcall/zc_box.py", "--record", record, "--packet",
                         path("INCOMING.TAR"), "--max-real", "60"});
  const bool ok = netcall(true, "BOX", false, false, false);
  EXPECT_EQ(box.wait(std::chrono::seconds(20)), 0);
  seen = slurp(record);
  return ok;
}

// The upload the box received, unpacked: the buffer it holds.
std::string ZConnectTest::uploaded()
{
  std::string upload;
  for (const auto& e : fs::directory_iterator(path("BOXSIDE")))
    if (e.path().filename().string().find("caller") != std::string::npos ||
        e.path().filename().string().find("CALLER") != std::string::npos)
      upload = e.path().filename().string();
  if (upload.empty()) return "(no upload)";
  sh("BOXSIDE", "mkdir up && cd up && tar xf ../" + upload);
  return slurp(path("BOXSIDE/up/PUFFER"));
}

TEST_F(ZConnectTest, ANetcallToAScriptedBox)
{
  if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed (scripts/packages.d/test/zmodem.txt)";
  std::string seen;
  EXPECT_TRUE(callscriptedbox(seen));
  for (const char* want : {"dialled=0123", "user=me", "passwordok=True", "serial=414243440a", "checksumok=True",
                           "rz=0", "sz=0"})
    EXPECT_NE(seen.find(want), std::string::npos) << want << " not in\n" << seen;
  // The outgoing packet arrived whole.
  EXPECT_EQ(uploaded(), kOutgoing);
  // The incoming one was unpacked and imported; the sent ones are done.
  EXPECT_EQ(rowsofboard("/T/IN"), 2);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("BOX.PP"));
  EXPECT_FALSE(exists("CALLER.TAR"));
  EXPECT_TRUE(entries("SPOOL").empty());
  // The netcall report names both files; no log holds the password.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Sent CALLER.TAR"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("Rcvd"), std::string::npos) << reports[0];
  const std::string runlog = slurp(dospath(scripterrorlog()));
  EXPECT_NE(runlog.find("!WAITFOR serial: ended!"), std::string::npos) << runlog;
  EXPECT_EQ(runlog.find("secret"), std::string::npos) << runlog;
  EXPECT_EQ(reports[0].find("secret"), std::string::npos);
  for (const std::string& l : lastlogmessages()) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// An upload a killed call left in the program directory is made anew,
// not taken for this call's (the packer writing over it made no new file,
// and the buffer went without a byte sent).
TEST_F(ZConnectTest, AnUploadLeftByAKilledCallIsMadeAnew)
{
  if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed (scripts/packages.d/test/zmodem.txt)";
  sh(".", "printf old > PUFFER && tar cf CALLER.TAR PUFFER && rm PUFFER");
  std::string seen;
  EXPECT_TRUE(callscriptedbox(seen));
  EXPECT_EQ(uploaded(), kOutgoing) << seen;
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("BOX.PP"));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// The box still holds an older upload of the same size (every small tar
// is 10240 bytes): the new one replaces it, never taken as already there.
TEST_F(ZConnectTest, AnOlderUploadOfTheSameSizeInTheBoxIsReplaced)
{
  if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed (scripts/packages.d/test/zmodem.txt)";
  sh("BOXSIDE", "printf old > PUFFER && tar cf caller.tar PUFFER && rm PUFFER");
  ASSERT_EQ(fs::file_size(path("BOXSIDE/caller.tar")), 10240u);
  std::string seen;
  EXPECT_TRUE(callscriptedbox(seen));
  EXPECT_EQ(uploaded(), kOutgoing) << seen;
  EXPECT_EQ(unsent(), 0);
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A disk poll whose last upload the box has not collected makes no new one
// (the packer would write over it): the messages stay queued, and error
// 1203 says so. Once it is collected, they go.
TEST_F(ZConnectTest, ADiskPollLeavesAnUploadNotCollectedAlone)
{
  rewritebox([this](BoxRec& b) {
    b.sysopmode = true;
    b.sysopinp = path("REPLY.TAR");
    b.sysopout = path("BOXSIDE/UPLOAD.TAR");
  });
  spit(path("BOXSIDE/UPLOAD.TAR"), "not collected yet");
  EXPECT_FALSE(netcall(true, "BOX", false, false, false));
  EXPECT_EQ(errors, std::vector<std::string>{"E1203 " + path("BOXSIDE/UPLOAD.TAR")});
  EXPECT_TRUE(slurp(path("BOXSIDE/UPLOAD.TAR")) == "not collected yet") << "the upload not collected was written over";
  EXPECT_EQ(slurp(path("BOX.PP")), kOutgoing);
  EXPECT_EQ(unsent(), 2);
  fs::remove(path("BOXSIDE/UPLOAD.TAR"));
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  sh("BOXSIDE", "mkdir up && cd up && tar xf ../UPLOAD.TAR");
  EXPECT_EQ(slurp(path("BOXSIDE/up/PUFFER")), kOutgoing);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("BOX.PP"));
}

// A call killed once the box had the upload left the buffer under its
// "sent" name: the next call clears its messages and sends nothing again.
TEST_F(ZConnectTest, ABufferAKilledCallHandedOnIsSettledFirst)
{
  rewritebox([this](BoxRec& b) {
    b.sysopmode = true;
    b.sysopinp = path("REPLY.TAR");
    b.sysopout = path("BOXSIDE/UPLOAD.TAR");
  });
  fs::rename(path("BOX.PP"), path("BOX.SPP"));
  EXPECT_TRUE(netcall(true, "BOX", false, false, false));
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("BOX.SPP"));
  sh("BOXSIDE", "mkdir up && cd up && tar xf ../UPLOAD.TAR");
  EXPECT_EQ(slurp(path("BOXSIDE/up/PUFFER")).find("EMP:"), std::string::npos);
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A box that hangs up on a wrong password while the login script waits:
// told as the login refused (window, report, ERRORS.LOG), nothing sent.
TEST_F(ZConnectTest, ABoxHangingUpOnTheLoginRefusedIt)
{
  test::TestLine line;
  modemline(line);
  const std::string record = path("box.rec");
  {
    test::PeerProcess box(line.peerfd(), path("BOXSIDE"), path("box.err"),
                          {"python3", std::string(DUNRIK_SOURCE_DIR) + "/tests/netcall/zc_box.py", "--record", record,
                           "--packet", path("NONE"), "--password", "other", "--max-real", "60"});
    // The box alone holds the line's far end: its end is the line's.
    line.peerclose();
    EXPECT_FALSE(netcall(true, "BOX", false, false, false));
    EXPECT_EQ(box.wait(std::chrono::seconds(20)), 1);
  }
  EXPECT_NE(slurp(record).find("passwordok=False"), std::string::npos) << slurp(record);
  const std::string why = "BOX refused the login (hung up before the exchange).";
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(why), std::string::npos) << reports[0];
  EXPECT_NE(slurp(dospath(errorlogname())).find(why), std::string::npos);
  bool shown = false;
  for (const std::string& l : lastlogmessages()) shown = shown || l.find("Output mcError: " + why) != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(unsent(), 2);
  EXPECT_TRUE(exists("BOX.PP"));
}

// The box hangs up during the upload: as it begins (the line stays open on
// the box's side, so only the protocol's time-out tells), or in the middle
// on a line whose carrier signal is ignored, where the line's end is all
// there is to tell: the call ends at once, without waiting for a time-out.
TEST_F(ZConnectTest, AnUploadCutInTheMiddleSaysWhy)
{
  if (!havelrzsz()) GTEST_SKIP() << "lrzsz not installed (scripts/packages.d/test/zmodem.txt)";
  struct Case {
    const char* what;
    const char* cut;
    const char* count;
    const char* comminit;
    bool lineends;
  };
  for (const Case& c : {Case{"as the upload begins", "--cut-upload", "", "Serial Port:1 Speed:57600", false},
                        Case{"in the middle, carrier not tested", "--cut-after", "4000",
                             "Serial Port:1 Speed:57600 IgnoreCD", true}}) {
    SCOPED_TRACE(c.what);
    resetdebuglog();
    setloglevel("DEFAULT", 1);
    setloglevel("netcall", 3);
    setloglevel("zmodem", 2);
    reports.clear();
    _era(errorlogname());
    test::TestLine line;
    modemline(line, c.comminit);
    const std::string record = path("box.rec");
    _era(record);
    std::vector<std::string> args = {"python3", std::string(DUNRIK_SOURCE_DIR) + "/tests/netcall/zc_box.py",
                                     "--record", record, "--packet", path("NONE"), c.cut};
    if (*c.count) args.push_back(c.count);
    args.insert(args.end(), {"--max-real", "60"});
    {
      test::PeerProcess box(line.peerfd(), path("BOXSIDE"), path("box.err"), args);
      // The box alone holds the line's far end: its end is the line's.
      if (c.lineends) line.peerclose();
      EXPECT_FALSE(netcall(true, "BOX", false, false, false));
      EXPECT_EQ(box.wait(std::chrono::seconds(20)), 3);
    }
    EXPECT_NE(slurp(record).find(std::string("cut=") + (*c.count ? c.count : "8")), std::string::npos)
        << slurp(record);
    const std::string why = "The upload broke off: ";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(why), std::string::npos) << reports[0];
    EXPECT_NE(slurp(dospath(errorlogname())).find(why), std::string::npos);
    bool shown = false, waited = false;
    for (const std::string& l : lastlogmessages()) {
      shown = shown || l.find("Output mcError: " + why) != std::string::npos;
      waited = waited || l.find("getbyte timeout") != std::string::npos;
    }
    EXPECT_TRUE(shown);
    if (c.lineends) {
      EXPECT_FALSE(waited) << "a time-out was waited for on a line that had ended";
      EXPECT_NE(reports[0].find(why + "Abort"), std::string::npos) << reports[0];
    }
    resetdebuglog();
    // Nothing counts as sent.
    EXPECT_EQ(unsent(), 2);
    EXPECT_TRUE(exists("BOX.PP"));
  }
}

}  // namespace

}  // namespace dunrik
