// The Fido front end: names of packets and bundles, the request
// bookkeeping, crash targets, the disk poll and the sorting of what came
// in; then whole calls through the netcall driver against binkd on
// loopback, whose received packet crashmail tosses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "../msgbase/upcallfakes.h"
#include "../convert/crashmail_peer.h"
#include "../nodelist/nodeindex_fixture.h"
#include "../transport/binkd_peer.h"
#include "../transport/binkp_session.h"
#include "../objcom/testline.h"
#include "../transport/fido_process.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "convert/tulvo/tulvo.h"
#include "msgbase/upcalls.h"
#include "msgbase/control.h"
#include "msgbase/schema.h"
#include "database/database.h"
#include "base/strings.h"
#include "msgformat/nettype.h"
#include "netcall/fido.h"
#include "netcall/fidocrash.h"
#include "netcall/inbound.h"
#include "netcall/ncservices.h"
#include "netcall/netcalldriver.h"
#include "netcall_fixture.h"
#include "peer_fixture.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "services/ticfiles.h"
#include "../platform/shortsleeps.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;

// The name is day, hour, minute and second, two digits each: the 13th at 15:04:02 gives 13150402.
// The next name is that number plus one, without regard to the clock, so 01000059 is followed by
// 01000060 and not by the next minute.
TEST(FidoNames, PacketNamesCountOnFromTheMomentOfTheCall)
{
  std::tm t{};
  t.tm_mday = 13;
  t.tm_hour = 15;
  t.tm_min = 4;
  t.tm_sec = 2;
  const std::string first = fidopacketname(t);
  EXPECT_EQ(first, "13150402.PKT");
  EXPECT_EQ(nextpacketname(first), "13150403.PKT");
  EXPECT_EQ(nextpacketname(nextpacketname(first)), "13150404.PKT");
  t.tm_mday = 1;
  t.tm_hour = 0;
  t.tm_min = 0;
  t.tm_sec = 59;
  EXPECT_EQ(fidopacketname(t), "01000059.PKT");
  EXPECT_EQ(nextpacketname("01000059.PKT"), "01000060.PKT");
}

// Two differences in hexadecimal, modulo 65536, make the name: fake net less the target's net,
// then the sender's point less the target's node. In the second case 5020 - 5020 = 0 and 1 - 999 =
// -998 = FC1A; with fake net 0 the first half is 0 - 5020 = EC64. A sender without a point counts
// as point 0, hence 0 - 5 = FFFB in the first case. Weekday 0 is Monday.
TEST(FidoNames, ArcmailNames)
{
  defaultzone = 2;
  struct Case {
    const char *from, *to;
    uint16_t fakenet;
    int weekday;
    const char* name;
  } cases[] = {
      {"2:2426/3", "2:240/5", 2426, 3, "088AFFFB.TH1"},
      {"2:5020/999.1", "2:5020/999", 5020, 0, "0000FC1A.MO1"},
      {"2:5020/999.1", "2:5020/999", 0, 6, "EC64FC1A.SU1"},
      {"240/5.7", "2:240/5", 240, 4, "00000002.FR1"},
  };
  for (const Case& c : cases) EXPECT_EQ(getarcfilename(c.from, c.to, c.fakenet, c.weekday), c.name) << c.from;
}

// The last extension decides, in upper or lower case: a weekday's two letters and a digit. With
// extpfiles a letter may stand in place of the digit, as in TUE, but a name without an extension
// is still no bundle.
TEST(FidoNames, CompressedPacketsByTheirExtension)
{
  struct Case {
    const char* name;
    bool extpfiles, bundle;
  } cases[] = {
      {"NODE.TU0", false, true},        {"node.tu7", false, true},   {"NODE.TUE", false, false},
      {"NODE.TUE", true, true},         {"NODE.PKT", false, false},  {"README.TXT", false, false},
      {"/x/SPOOL/0000FFFF.SU9", false, true}, {"A.MO", false, false}, {"NOEXT", true, false},
      {"A.B.FR1", false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(iscompressedfidopacket(c.name, c.extpfiles), c.bundle) << c.name;
}

// Case does not matter. A wanted name without an extension accepts one, so FILES takes FILES.TXT.
// "*.*" on the other hand asks for an extension, so README does not match it.
TEST(FidoRequests, ReceivedNamesMatchRequestedOnes)
{
  struct Case {
    const char *wanted, *got;
    bool match;
  } cases[] = {
      {"*.ZIP", "NODELIST.ZIP", true}, {"*.ZIP", "nodelist.zip", true}, {"NODE????.Z*", "NODE1234.ZIP", true},
      {"A.TXT", "AB.TXT", false},      {"*.*", "README", false},         {"FILES", "FILES.TXT", true},
      {"NODELIST.Z*", "NODELIST.A01", false}, {"nodediff.a??", "NODEDIFF.A12", true},
  };
  for (const Case& c : cases) EXPECT_EQ(fidomatch(c.wanted, c.got), c.match) << c.wanted << " " << c.got;
}

TEST(FidoRequests, PickListLines)
{
  nodeinfo known;
  known.found = true;
  known.boxname = "Test BBS";
  known.standort = "Berlin";
  struct Case {
    RequestBlock b;
    bool listed;
    const char* line;
  } cases[] = {
      {{"2:240/5", true, true, true}, true, " Cr  2:240/5           Test BBS, Berlin                        "},
      {{"2:240/5", false, true, false}, false, "  R  2:240/5           ???"},
      {{"2:240/5.1", true, false, false}, false, " C   2:240/5.1         ???"},
  };
  for (const Case& c : cases) {
    const std::string l = crashlistline(c.b, c.listed ? known : nodeinfo());
    EXPECT_EQ(l, c.line);
    EXPECT_EQ(crashlistaddress(l), c.b.adr);
  }
  // One entry gives a height of 8 and three give 11; forty do not fit on 25 lines, so the height
  // stops at 19.
  EXPECT_EQ(crashlistheight(25, 1), 8);
  EXPECT_EQ(crashlistheight(25, 3), 11);
  EXPECT_EQ(crashlistheight(25, 40), 19);
  EXPECT_EQ(crashtmplines({" C   2:240/5           ???", " --  marked nodes", "  R  1:2/3             ???"}),
            (std::vector<std::string>{"2:240/5", "1:2/3"}));
  // The password is what follows the slash; the file names and the leading ">" stay readable.
  EXPECT_EQ(maskrequests(">FILES NODELIST.ZIP/geheim X.TXT"), ">FILES NODELIST.ZIP/*** X.TXT");
}

// Sets up a point with one Fido server, whose box file is FIDO. The tests call fidonetcall() for
// the front end alone, or netcall() for the whole way with import and report. settings() holds the
// values they share, and rewritebox() changes them for a single test.
class FidoTest : public test::NetcallFixture {
 protected:
  void SetUp() override
  {
    NetcallFixture::SetUp();
    // The test works inside its own directory, and TearDown has to leave it again before the base
    // class cleans up.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    for (const char* d : {"SPOOL", "FILES", "BAD", "IN", "OUT"}) fs::create_directories(path(d));
    filepath = ownpath + "FILES/";
    defaultzone = 2;
    addbox(kBox, "FIDO", nt_fido, [this](BoxRec& b) { settings(b); });
    // The domain is written straight into the server's row of the table; getpointadr() gives it
    // back as "@fidonet" when asked for the address with its domain.
    withtable("BOXEN", [](DB d) {
      dbseek(d, 1, kBox);
      if (dbfound()) dbwritestr(d, "domain", "fidonet");
    });
    readbox(nt_fido, "FIDO", boxpar);
    installfidofrontend();
    // Catches the report that would go out as a mail. Its text is read during the call and kept in
    // reports, where the tests search it for errors and passwords.
    fakecomposer().dosend = [this](const SendRequest& a) {
      reports.push_back(slurp(dospath(a.datei)));
      return false;
    };
  }
  void TearDown() override
  {
    if (::chdir("/") != 0) ADD_FAILURE() << "chdir";
    // The front end and the driver keep state outside the fixture, which the next test must not
    // inherit.
    resetfido();
    resetnetcalldriver();
    NetcallFixture::TearDown();
  }
  // An empty uparcer lets the packets go out as they are; tests of bundles set a zip command.
  // conn_mode 2 is a raw IP connection to the loopback address, and a single dial attempt keeps a
  // failing call short.
  void settings(BoxRec& b)
  {
    b.pointname = "1";
    b.username = "Max Muster";
    b.passwort = "secret";
    b.f4d = true;
    b.fpointnet = 5020;
    b.magicbrett = "/FIDO/";
    b.uparcer.clear();
    b.downarcer = "unzip -o -q $DOWNFILE";
    b.conn_mode = 2;
    b.conn_ip = "127.0.0.1";
    b.connwait = 10;
    b.redialmax = 1;
    b.redialwait = 1;
    if (extra) extra(b);
  }
  // A change has to reach two places: the box file, and the global boxpar that tests hand to
  // fidonetcall(). Reading the file back after writing keeps the two alike. A failing ASSERT
  // leaves this helper, not the test that called it.
  void rewritebox(const std::function<void(BoxRec&)>& set, const std::string& file = "FIDO")
  {
    BoxRec b;
    readbox(nt_fido, file, &b);
    set(b);
    ASSERT_TRUE(writebox(file, &b));
    readbox(nt_fido, file, boxpar);
  }
  void setscript(const std::string& box, int32_t script)
  {
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, box);
      if (dbfound()) dbwriteint(d, "script", script);
    });
  }
  // A packet from the node to the point holding msgs.
  std::string nodepacket(const std::vector<test::PktMsg>& msgs) { return test::packet(msgs); }

  // The server's name is its Fido address. Net 5020 and node 999 are 139C and 03E7 in hexadecimal,
  // which is how they appear in file names further down.
  static constexpr const char* kBox = "2:5020/999";
  std::function<void(BoxRec&)> extra;
  std::vector<std::string> reports;
};

// With f4d the own address is the server's plus the point number. Without it the point number
// takes the place of the node, in the fake net: point 1 gives 2:5020/1. The alias case sets the
// fake net to 0, so its 5020 must come from the server's address.
TEST_F(FidoTest, OwnAddressesTowardsTheServer)
{
  struct Case {
    bool f4d, alias, domain;
    const char* adr;
  } cases[] = {
      {true, false, false, "2:5020/999.1"},
      {true, false, true, "2:5020/999.1@fidonet"},
      {false, false, false, "2:5020/1"},
      {false, true, true, "2:5020/1@fidonet"},
  };
  for (const Case& c : cases) {
    rewritebox([&](BoxRec& b) {
      b.f4d = c.f4d;
      b.fpointnet = c.alias ? 0 : 5020;
    });
    setscript(kBox, c.alias ? 4 : 0);
    EXPECT_EQ(getpointadr(kBox, c.domain), c.adr);
  }
  // A fake net that differs from the server's 5020 shows which of the two is used. A server that
  // is not configured gives an empty address and an error.
  rewritebox([](BoxRec& b) {
    b.f4d = false;
    b.fpointnet = 30000;
  });
  setscript(kBox, 0);
  EXPECT_EQ(getpointadr(kBox, false), "2:30000/1");
  EXPECT_EQ(getpointadr("1:2/3", false), "");
  EXPECT_EQ(errors.back(), "E709 1:2/3");
}

// conn_mode chooses the form: 2 is raw IP, 3 telnet, 1 the init string of the serial port, and 0
// gives nothing. bport counts from 1 but comn from 0, so port 2 reads comn[1].
TEST_F(FidoTest, ConnectionStrings)
{
  BoxRec b = *boxpar;
  b.conn_port = 24554;
  EXPECT_EQ(fidoconnstring(b), "rawip 127.0.0.1:24554");
  b.conn_mode = 3;
  EXPECT_EQ(fidoconnstring(b), "telnet 127.0.0.1:24554");
  b.conn_mode = 1;
  b.bport = 2;
  comn[1].mcomminit = "Serial Port:/dev/ttyS1 Speed:57600";
  EXPECT_EQ(fidoconnstring(b), "Serial Port:/dev/ttyS1 Speed:57600");
  b.conn_mode = 0;
  EXPECT_EQ(fidoconnstring(b), "");
}

// A file that came takes its request off the list, also through a wildcard or in other case. What
// did not come stays, password included, with ">" in front; a request that has the mark gets no
// second one. With keeprequests off the list is emptied even though nothing came.
TEST_F(FidoTest, RequestsAfterACall)
{
  struct Case {
    bool keep;
    const char* before;
    std::vector<std::string> received;
    const char* after;
  } cases[] = {
      {true, "FILES NODELIST.ZIP/geheim X.TXT", {"X.TXT", "README"}, ">NODELIST.ZIP/geheim"},
      {true, ">A.TXT *.ZIP", {"B.ZIP"}, ">A.TXT"},
      {true, "X.TXT", {"x.txt"}, ""},
      {false, "NODELIST.ZIP X.TXT", {}, ""},
  };
  for (const Case& c : cases) {
    keeprequests = c.keep;
    ASSERT_TRUE(setrequest(kBox, c.before));
    // The crash mark keeps the server's block in REQUEST.DAT when its last request goes, so the
    // emptied block can be checked. It is taken away again at the end of each case.
    ASSERT_TRUE(setcrash(kBox, true));
    test::DebugLogCapture dbg(path("debug.txt"));
    processrequestresult(kBox, c.received);
    // The block keeps the line as written (">" for asked once already).
    const std::string dat = slurp(path("REQUEST.DAT"));
    if (*c.after)
      EXPECT_NE(dat.find(std::string("\r\n") + c.after + "\r\n"), std::string::npos) << dat;
    else
      EXPECT_EQ(dat, std::string(kBox) + "\r\n" + kCrashMarker + "\r\n\r\n");
    // The crash mark stays; no password reaches the log.
    EXPECT_NE(slurp(path("REQUEST.DAT")).find(kCrashMarker), std::string::npos);
    EXPECT_EQ(dbg.text().find("geheim"), std::string::npos);
    ASSERT_TRUE(setcrash(kBox, false));
  }
}

// A failing start program gives fe_sentonly if an end program is set, which is then not run, and
// fe_sendfailed if there is none. If the end program fails, the result is fe_sentonly as well. The
// input files are taken only with fe_complete, but the packet lies in the output directory in all
// five cases.
TEST_F(FidoTest, DiskPollResults)
{
  struct Case {
    const char *start, *end;
    int result;
    bool endran, taken;
  } cases[] = {
      {"", "", fe_complete, false, true},
      {"sh -c 'exit 1'", "touch ../ENDRAN", fe_sentonly, false, false},
      {"sh -c 'exit 1'", "", fe_sendfailed, false, false},
      {"true", "sh -c 'touch ../ENDRAN; exit 3'", fe_sentonly, true, false},
      {"true", "touch ../ENDRAN", fe_complete, true, true},
  };
  for (const Case& c : cases) {
    // Cleared so that what an earlier case left behind does not pass for this one's result.
    fs::remove(path("ENDRAN"));
    fs::remove(path("OUT/UP.PKT"));
    spit(path("IN/NODE.PKT"), "p");
    spit(path("IN/NODELIST.Z01"), "n");
    spit(path("UP.PKT"), "up");
    BoxRec b = *boxpar;
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT/";
    b.sysopstart = c.start;
    b.sysopend = c.end;
    // The old entry must be gone afterwards, also when the poll fails and nothing is taken.
    std::vector<std::string> in = {"stale"};
    EXPECT_EQ(fidodiskpoll(b, {ownpath + "UP.PKT"}, in), c.result) << c.start << "|" << c.end;
    EXPECT_EQ(exists("ENDRAN"), c.endran) << c.start << "|" << c.end;
    EXPECT_EQ(slurp(path("OUT/UP.PKT")), "up");
    const std::vector<std::string> taken = {ownpath + "IN/NODE.PKT", ownpath + "IN/NODELIST.Z01"};
    EXPECT_EQ(in, c.taken ? taken : std::vector<std::string>());
    // The end program runs one level below dir, as its "../ENDRAN" shows, so the poll has to
    // change back, whether it succeeded or not.
    EXPECT_EQ(fs::current_path(), fs::path(dir));
  }
}

// Six files come in at once: a good bundle, a plain packet, a broken packet, two requested files
// and a bundle whose unpacker misbehaves. Afterwards files holds nothing but the converted buffer,
// requested holds the names of the other files, and storedas maps a name to the one it was stored
// under.
TEST_F(FidoTest, IncomingFilesAreSortedUnpackedAndConverted)
{
  test::PktMsg echo;
  echo.text = "AREA:GER.TEST\r\x01MSGID: 2:5020/999 1\rText\r";
  echo.to = "All";
  echo.subject = "In the bundle";
  spit(path("SPOOL/inner.pkt"), nodepacket({echo}));
  // The packet is deleted after zipping, so its message can reach the buffer only by way of the
  // unpacker.
  ASSERT_EQ(std::system(("cd '" + path("SPOOL") + "' && zip -q 0000FFFF.TU0 inner.pkt && rm inner.pkt").c_str()), 0);
  test::PktMsg net;
  net.subject = "Plain packet";
  net.text = "Hello\r";
  spit(path("SPOOL/12345678.PKT"), nodepacket({net}));
  spit(path("SPOOL/BROKEN.PKT"), "this is no packet at all, not even its header...............");
  spit(path("SPOOL/FOO.ZIP"), "requested");
  spit(path("FILES/FOO.ZIP"), "old");
  spit(path("FILES/FOO.ZIP.1"), "older");
  // A bundle whose unpacker leaves a link and an odd name behind.
  spit(path("SPOOL/0000FFFF.WE1"), "x");
  spit(path("SPOOL/BAR.ZIP"), "new");
  std::vector<std::string> files, requested;
  for (const char* f : {"0000FFFF.TU0", "12345678.PKT", "BROKEN.PKT", "FOO.ZIP", "BAR.ZIP", "0000FFFF.WE1"})
    files.push_back(ownpath + "SPOOL\\" + f);
  BoxRec b = *boxpar;
  test::DebugLogCapture dbg(path("debug.txt"));
  std::map<std::string, std::string> storedas;
  processfidoincoming(files, requested, ownpath + "SPOOL\\", filepath,
                      "sh -c 'case \"$0\" in *WE1) ln -s /etc/passwd LINK.PKT; : > \"a b.PKT\";; *) unzip -q \"$0\";; "
                      "esac' $DOWNFILE",
                      b, &storedas);
  EXPECT_EQ(files, std::vector<std::string>{ownpath + "FPUFFER"}) << dbg.text();
  EXPECT_EQ(requested, (std::vector<std::string>{"FOO.ZIP", "BAR.ZIP"}));
  // The files found there stay as they are; what came takes the first
  // free number behind its name.
  EXPECT_EQ(slurp(path("FILES/FOO.ZIP")), "old");
  EXPECT_EQ(slurp(path("FILES/FOO.ZIP.1")), "older");
  EXPECT_EQ(slurp(path("FILES/FOO.ZIP.2")), "requested");
  EXPECT_EQ(slurp(path("FILES/BAR.ZIP")), "new");
  // Lists just the files that were stored under another name; BAR.ZIP kept its own and is not in
  // it.
  EXPECT_EQ(storedas, (std::map<std::string, std::string>{{"FOO.ZIP", "FOO.ZIP.2"}}));
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "E719"), 1);
  // Only the beginning of the name is compared, as the file may get another ending when it is
  // moved.
  bool bad = false;
  for (const auto& e : fs::directory_iterator(path("BAD"))) bad = bad || e.path().filename().string().starts_with("BROKEN");
  EXPECT_TRUE(bad);
  const std::string zc = slurp(path("FPUFFER"));
  EXPECT_NE(zc.find("BET: In the bundle"), std::string::npos) << zc;
  // The board's name is magicbrett, "/FIDO/", followed by the name in the AREA line.
  EXPECT_NE(zc.find("EMP: /FIDO/GER.TEST"), std::string::npos) << zc;
  EXPECT_NE(zc.find("BET: Plain packet"), std::string::npos) << zc;
  // Nothing but the server's own directory is left in the spool; the link
  // was not taken.
  for (const auto& e : fs::directory_iterator(path("SPOOL")))
    if (e.path().filename() != "FIDO") ADD_FAILURE() << e.path();
  EXPECT_FALSE(exists("LINK.PKT"));
}

// Two calls in the same minute, each with a TIC whose file found its name
// taken: both announcements stay, each naming the file it announces.
TEST_F(FidoTest, EveryTicAnnouncementStaysAndNamesTheFileStored)
{
  const std::string tic =
      "Area TESTAREA\r\nFile FOO.ZIP\r\nOrigin 2:5020/999\r\nPw " + boxpar->filescanpw + "\r\nDesc ";
  spit(path("FILES/FOO.ZIP"), "first");
  spit(path("FILES/FOO.TIC"), tic + "First\r\n");
  testticfiles(*boxpar, {"FOO.ZIP", "FOO.TIC"});
  spit(path("FILES/FOO.ZIP.1"), "second");
  spit(path("FILES/FOO.TIC"), tic + "Second\r\n");
  // The TIC still says FOO.ZIP, but the map says the file was stored as FOO.ZIP.1, and the
  // announcement has to follow the map. The first call passes no map, so there the name in the TIC
  // holds.
  testticfiles(*boxpar, {"FOO.ZIP", "FOO.TIC"}, {{"FOO.ZIP", "FOO.ZIP.1"}});
  ASSERT_EQ(rows(), 2);
  // Being a set, it would end with one entry if the two announcements had the same message ID.
  std::set<std::string> ids;
  std::vector<std::string> files;
  dbsetindex(mbase, 0);
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
    ids.insert(dbreadstrn(mbase, mb_msgid));
    const std::string betreff = dbreadstrn(mbase, mb_betreff);
    // Takes what follows the last slash. Without a slash find_last_of gives npos, and npos + 1 is
    // 0, so the whole subject is kept.
    files.push_back(betreff.substr(betreff.find_last_of('/') + 1));
  }
  EXPECT_EQ(ids.size(), 2u);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"FOO.ZIP", "FOO.ZIP.1"}));
}

// What a Fido call received and did not get to import (the program was
// killed): packets and a bundle noted in the journal, a half-made
// "FPUFFER", a half-received file the journal does not name. The next
// start unpacks and converts the noted files anew and imports every
// message once; the half-received file stays for the node to resume.
TEST_F(FidoTest, WhatAKilledCallReceivedIsImportedOnce)
{
  // n gives each message its own MSGID, so that none can be taken for a copy of another.
  auto echo = [](const std::string& subject, int n) {
    test::PktMsg m;
    m.text = "AREA:GER.TEST\r\x01MSGID: 2:5020/999 " + std::to_string(n) + "\rText\r";
    m.to = "All";
    m.subject = subject;
    return m;
  };
  spit(path("SPOOL/inner.pkt"), nodepacket({echo("In the bundle", 1)}));
  ASSERT_EQ(std::system(("cd '" + path("SPOOL") + "' && zip -q 0000FFFF.TU0 inner.pkt && rm inner.pkt").c_str()), 0);
  spit(path("SPOOL/00000001.PKT"), nodepacket({echo("First", 2), echo("Second", 3)}));
  spit(path("SPOOL/00000002.PKT"), nodepacket({echo("Third", 4)}));
  spit(path("SPOOL/00000003.PKT"), nodepacket({echo("Resumed later", 5)}).substr(0, 100));
  // The journal is filled by hand in the order of a real call: received() for the complete files,
  // then working() for the buffer being made. The packet cut to 100 bytes is left out of it, which
  // is what marks it as unfinished.
  InboundJournal j("FIDO", kBox);
  for (const char* f : {"0000FFFF.TU0", "00000001.PKT", "00000002.PKT"}) j.received(ownpath + "SPOOL\\" + f);
  // The conversion had begun.
  spit(path("FPUFFER"), "EMP: /FIDO/GER.TEST\r\nBET: half");
  j.working(ownpath + "FPUFFER");
  EXPECT_TRUE(recoverinbound());
  // One message from the bundle, two from the first packet and one from the second make four; a
  // fifth would come from the cut packet.
  EXPECT_EQ(rowsofboard("/FIDO/GER.TEST"), 4);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(path("SPOOL")))
    if (e.is_regular_file()) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"00000003.PKT"});
  EXPECT_FALSE(exists("FPUFFER"));
  EXPECT_FALSE(existf(j.name()));
  // The journal is gone by now, so a second recovery has nothing to do and the count must stay at
  // four.
  EXPECT_TRUE(recoverinbound());
  EXPECT_EQ(rowsofboard("/FIDO/GER.TEST"), 4);
}

// processcrash() turns the box record into one for the node to be called and answers through crash
// and buffer as well as its result. Tried in turn are a node called with the settings of the
// template server 99:99/99, an address the nodelist lacks, a configured server, for which crash
// becomes false, and picks that name no single node.
TEST_F(FidoTest, CrashTargets)
{
  addbox("99:99/99", "CRASHT", nt_fido, [](BoxRec& b) {
    b.pointname = "1";
    b.conn_mode = 2;
    b.conn_ip = "10.0.0.1";
    b.uparcer = "zip $UPFILE $PUFFER";
    b.additionalservers = "2:5020/999";
    b.passwort = "tmpl";
  });
  // Gives the node a password of its own, which must win over the template's "tmpl".
  withtable("SYSTEME", [](DB d) {
    dbappend(d);
    dbwritestr(d, "name", "2:240/1");
    dbwritestr(d, "fs-passwd", "frq");
  });
  test::FidoDirScope fidodir;
  fidodir.nodeandbosslists();
  opennodeindex(fidodir.fido("NODELIST.IDX").string());
  // A plain address: the template's settings, crash fields prepared.
  BoxRec b = *boxpar;
  b.boxname = "2:240/1";
  bool crash = true;
  std::string buffer;
  ASSERT_TRUE(processcrash(b, crash, buffer));
  EXPECT_TRUE(crash);
  EXPECT_EQ(buffer, crashfile("2:240/1"));
  EXPECT_EQ(b.boxname, "2:240/1");
  EXPECT_EQ(b.conn_ip, "10.0.0.1");
  // The template has a packer and an additional server; neither may carry over to the crash call.
  EXPECT_TRUE(b.uparcer.empty());
  EXPECT_TRUE(b.additionalservers.empty());
  EXPECT_TRUE(b.f4d);
  EXPECT_EQ(b.passwort, "frq");
  // An address the nodelist lacks is not called.
  b = *boxpar;
  b.boxname = "2:5020/7";
  crash = true;
  buffer.clear();
  EXPECT_FALSE(processcrash(b, crash, buffer));
  EXPECT_EQ(errors, std::vector<std::string>{"E2115"});
  EXPECT_TRUE(buffer.empty());
  // A configured server: an ordinary call.
  b = *boxpar;
  b.boxname = kBox;
  crash = true;
  ASSERT_TRUE(processcrash(b, crash, buffer));
  EXPECT_FALSE(crash);
  // A run of several nodes, and a cancelled pick.
  for (const char* pick : {" alle ", "CRASH.TMP", ""}) {
    // With an empty box name the node is asked for through this routine. " alle " and "CRASH.TMP"
    // are not addresses but stand for several nodes: processcrash() returns false and leaves the
    // choice in autocrash for its caller. After an empty pick autocrash stays empty, so nothing
    // further is called.
    nc->routines.getcrashboxf = ([pick] { return std::string(pick); });
    autocrash.clear();
    b = *boxpar;
    b.boxname.clear();
    crash = true;
    EXPECT_FALSE(processcrash(b, crash, buffer));
    EXPECT_EQ(autocrash, pick);
  }
}

// An empty pick has to end the call before the buffer is touched: the result is fe_noconnect,
// FIDO.PP is still there, and no packet lies in the directory.
TEST_F(FidoTest, AnAbandonedCrashCallSendsNothing)
{
  nc->routines.getcrashboxf = ([] { return std::string(); });
  spit(path("FIDO.PP"), test::zmsg("Sysop@2:5020/999", "x", "1@x"));
  std::vector<std::string> in;
  BoxRec b = *boxpar;
  b.boxname.clear();
  EXPECT_EQ(fidonetcall(kBox, &b, true, false, "", in), fe_noconnect);
  EXPECT_TRUE(exists("FIDO.PP"));
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_FALSE(e.path().extension() == ".PKT") << e.path();
}

// A disk poll with packing: the packets go out in one ARCmail bundle, the
// attached files beside it; what lies in the input directory comes in.
TEST_F(FidoTest, ADiskPollSendsABundleAndTheAttachedFiles)
{
  spit(path("ATTACH.TXT"), "attached");
  // X-DW-ATT marks a message whose subject is the path of a file to attach. One of the two files
  // does not exist; that is reported as an error, and the call is still complete.
  spit(path("FIDO.PP"),
       test::zcmsg({"EMP: Sysop Test@2:5020/999", "ABS: Max Muster@2:5020/999.1 (Max Muster)", "BET: " + path("ATTACH.TXT"),
                    "EDA: 20261210120000W+0", "MID: 2:5020/999.1 f1", "X-DW-ATT: 0010"},
                   "") +
           test::zcmsg({"EMP: Sysop Test@2:5020/999", "ABS: Max Muster@2:5020/999.1 (Max Muster)",
                        "BET: " + path("MISSING.TXT"), "EDA: 20261210120000W+0", "MID: 2:5020/999.1 f2",
                        "X-DW-ATT: 0010"},
                       ""));
  test::PktMsg net;
  net.subject = "From the node";
  net.text = "Hi\r";
  spit(path("IN/NODE.PKT"), nodepacket({net}));
  rewritebox([&](BoxRec& b) {
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT/";
    b.sysoppack = true;
    b.uparcer = "zip -q $UPFILE $PUFFER";
  });
  std::vector<std::string> in;
  EXPECT_EQ(fidonetcall(kBox, boxpar, false, true, "", in), fe_complete);
  EXPECT_EQ(in, std::vector<std::string>{ownpath + "FPUFFER"});
  EXPECT_NE(slurp(path("FPUFFER")).find("BET: From the node"), std::string::npos);
  EXPECT_EQ(slurp(path("OUT/ATTACH.TXT")), "attached");
  EXPECT_NE(std::find(errors.begin(), errors.end(), path("MISSING.TXT") + " fehlt!"), errors.end());
  std::string bundle;
  for (const auto& e : fs::directory_iterator(path("OUT")))
    if (iscompressedfidopacket(e.path().string(), false)) bundle = e.path().filename().string();
  // Eight hexadecimal digits, a dot and an extension of three characters make 12. If no bundle was
  // found the name is empty and the test stops here.
  ASSERT_EQ(bundle.size(), 12u);
  EXPECT_EQ(std::system(("unzip -l '" + path("OUT/" + bundle) + "' | grep -q '.PKT'").c_str()), 0);
  EXPECT_FALSE(exists("FIDO.PP"));
  // Packets and bundles are made in this directory and must be gone once they have been handed
  // over.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".PKT" && !iscompressedfidopacket(ext, false)) << "left behind: " << e.path();
  }
}

// A crash call whose target is a configured server calls that server with
// its own buffer and settings, not the default server's.
TEST_F(FidoTest, ACrashTargetThatIsAServerIsCalledAsItself)
{
  // Two output directories tell the servers apart: the default server DEF writes to OUT, the real
  // target to OUT2.
  fs::create_directories(path("OUT2"));
  addbox("2:240/5", "DEF", nt_fido, [this](BoxRec& b) {
    settings(b);
    b.passwort = "other";
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT/";
  });
  rewritebox([&](BoxRec& b) {
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT2/";
  });
  spit(path("FIDO.PP"), test::zmsg("Sysop@2:5020/999", "one", "1@x"));
  BoxRec b;
  readbox(nt_fido, "DEF", &b);
  // The record holds DEF's settings with the target's name put over them. The call must load the
  // target's own settings, which the password shows afterwards: "secret" and not "other".
  b.boxname = kBox;
  std::vector<std::string> in;
  EXPECT_EQ(fidonetcall("2:240/5", &b, true, true, "", in), fe_complete);
  EXPECT_EQ(b.passwort, "secret");
  EXPECT_FALSE(exists("FIDO.PP"));
  int pkts = 0;
  for (const auto& e : fs::directory_iterator(path("OUT2"))) pkts += e.path().extension() == ".PKT";
  EXPECT_EQ(pkts, 1);
  EXPECT_TRUE(fs::is_empty(path("OUT")));
}

// A buffer the converter cannot read to its end stays, with its unsent
// flags, although the call itself succeeded.
TEST_F(FidoTest, ABufferThatDidNotConvertStays)
{
  // The second message promises 99999 bytes but has five, so the conversion cannot reach the end.
  // The first message is good, yet it must not go out alone: the buffer stays as a whole, and the
  // next call would send it again.
  const std::string pp = test::zmsg("Sysop@2:5020/999", "one", "1@x") + "EMP: broken\r\nLEN: 99999\r\n\r\nshort";
  spit(path("FIDO.PP"), pp);
  rewritebox([&](BoxRec& b) {
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT/";
  });
  std::vector<std::string> in;
  EXPECT_EQ(fidonetcall(kBox, boxpar, false, true, "", in), fe_complete);
  EXPECT_EQ(slurp(path("FIDO.PP")), pp);
  for (const auto& e : fs::directory_iterator(path("OUT"))) ADD_FAILURE() << "sent: " << e.path();
}

// The outgoing buffer of the e2e calls: a netmail to the node's sysop and
// two echomails.
std::string outgoingbuffer()
{
  // Dates and message IDs are fixed, so two calls give the same text. The tests rely on this when
  // they store the messages with storeoutgoing() and write the same buffer to a file.
  return test::zcmsg({"EMP: Sysop Test@2:5020/999", "ABS: Max Muster@2:5020/999.1 (Max Muster)", "BET: Netmail to the node",
                      "EDA: 20261210120000W+0", "MID: 2:5020/999.1 a0000001"},
                     "Hello sysop,\r\nthis is a netmail.\r\n") +
         test::zcmsg({"EMP: /FIDO/GER.TEST", "ABS: Max Muster@2:5020/999.1 (Max Muster)", "BET: First echomail",
                      "EDA: 20261210120100W+0", "MID: 2:5020/999.1 a0000002", "F-TO: All"},
                     "Text of the first echomail.\r\n") +
         test::zcmsg({"EMP: /FIDO/GER.TALK", "ABS: Max Muster@2:5020/999.1 (Max Muster)", "BET: Second echomail",
                      "EDA: 20261210120200W+0", "MID: 2:5020/999.1 a0000003"},
                     "Text of the second echomail.\r\n");
}

// A call killed after the node confirmed a packet left its buffer under
// the name of a sent one: the next call clears its messages first and
// does not send them again.
TEST_F(FidoTest, ABufferAKilledCallGotConfirmedIsSettledFirst)
{
  // The messages are marked unsent and lie in FIDO.SPP, but there is no FIDO.PP, so the call has
  // nothing new to send. A file in OUT would mean that they went out a second time.
  storeoutgoing(outgoingbuffer());
  spit(path("FIDO.SPP"), outgoingbuffer());
  rewritebox([&](BoxRec& b) {
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT/";
  });
  std::vector<std::string> in;
  EXPECT_EQ(fidonetcall(kBox, boxpar, false, true, "", in), fe_complete);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("FIDO.SPP"));
  for (const auto& e : fs::directory_iterator(path("OUT"))) ADD_FAILURE() << "sent: " << e.path();
}

// The first name of today's bundle towards the node, and the buffer of
// netmails to its sysop numbered first to last.
std::string bundlename()
{
  // std::tm counts weekdays from Sunday = 0, getarcfilename() from Monday = 0. Sunday becomes (0 +
  // 6) % 7 = 6 and Monday (1 + 6) % 7 = 0.
  const std::tm now = localnow();
  return getarcfilename(getpointadr("2:5020/999", false), "2:5020/999", 5020, (now.tm_wday + 6) % 7);
}
std::string netmails(int first, int last)
{
  // The number goes into subject, text and message ID, so netmails(3, 3) is a mail of its own
  // beside those of netmails(1, 2).
  std::string pp;
  for (int n = first; n <= last; ++n)
    pp += test::zcmsg({"EMP: Sysop Test@2:5020/999", "ABS: Max Muster@2:5020/999.1 (Max Muster)",
                       "BET: Netmail " + std::to_string(n), "EDA: 20261210120000W+0",
                       "MID: 2:5020/999.1 b000000" + std::to_string(n)},
                      "Text " + std::to_string(n) + "\r\n");
  return pp;
}

// What lies in a disk poll's output directory is not collected yet: a
// bundle of today's name makes the new one take the next name, a file of
// an attachment's name stays as it is (the new one is not handed over,
// which says so). A packer that makes no file sends nothing, and the
// buffer stays.
TEST_F(FidoTest, ADiskPollNeverReplacesWhatIsNotCollectedYet)
{
  rewritebox([&](BoxRec& b) {
    b.sysopinp = ownpath + "IN/";
    b.sysopout = ownpath + "OUT/";
    b.sysoppack = true;
    b.uparcer = "zip -q $UPFILE $PUFFER";
  });
  const std::string first = bundlename();
  // The first eleven characters are the address part, the dot and the weekday; the last is the
  // digit that counts up, so an extension TU1 becomes TU2.
  const std::string second = first.substr(0, 11) + "2";
  spit(path("OUT/" + first), "an earlier poll's bundle");
  spit(path("OUT/ATTACH.TXT"), "an earlier attachment");
  spit(path("ATTACH.TXT"), "attached now");
  const std::string pp = netmails(1, 2) + test::zcmsg({"EMP: Sysop Test@2:5020/999",
                                                       "ABS: Max Muster@2:5020/999.1 (Max Muster)",
                                                       "BET: " + path("ATTACH.TXT"), "EDA: 20261210120000W+0",
                                                       "MID: 2:5020/999.1 f1", "X-DW-ATT: 0010"},
                                                      "");
  storeoutgoing(pp);
  spit(path("FIDO.PP"), pp);
  std::vector<std::string> in;
  EXPECT_EQ(fidonetcall(kBox, boxpar, false, true, "", in), fe_complete);
  EXPECT_EQ(slurp(path("OUT/" + first)), "an earlier poll's bundle");
  EXPECT_EQ(slurp(path("OUT/ATTACH.TXT")), "an earlier attachment");
  // The attachment accounts for the only error; giving the bundle the next name is not one.
  EXPECT_EQ(errors, std::vector<std::string>{"E1202 " + ownpath + "OUT/ATTACH.TXT"});
  ASSERT_TRUE(exists("OUT/" + second));
  EXPECT_EQ(std::system(("unzip -l '" + path("OUT/" + second) + "' | grep -q '.PKT'").c_str()), 0);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("FIDO.PP"));

  spit(path("FIDO.PP"), netmails(3, 3));
  storeoutgoing(netmails(3, 3));
  // The command true succeeds without writing anything, so its exit status does not tell that the
  // bundle is missing. The call still returns fe_complete, but the buffer and the unsent flag have
  // to stay for the next one.
  rewritebox([&](BoxRec& b) { b.uparcer = "true $UPFILE $PUFFER"; });
  errors.clear();
  EXPECT_EQ(fidonetcall(kBox, boxpar, false, true, "", in), fe_complete);
  EXPECT_EQ(slurp(path("FIDO.PP")), netmails(3, 3));
  EXPECT_EQ(unsent(), 1);
}

// A call killed as soon as its bundle lies in the program directory
// leaves that bundle behind: the next call never updates it with the
// netmails (the packer would add to it and nothing new would go), they go
// to binkd in a bundle of the next name, and only once binkd confirmed it
// does the buffer go. binkd gets each of the five netmails once.
TEST_F(FidoTest, ABundleLeftByAKilledCallIsNeverUpdatedWithNewMail)
{
  if (!test::havebinkd()) GTEST_SKIP() << "binkd not installed (scripts/packages.d/test/binkp.txt)";
  if (!test::havecrashmail()) GTEST_SKIP() << "crashmail not installed (scripts/packages.d/test/fido.txt)";
  test::BinkdPeer peer("secret", false, "");
  ASSERT_TRUE(peer.up()) << slurp(peer.dir + "/binkd.out");
  rewritebox([&](BoxRec& b) {
    b.conn_port = peer.port;
    b.uparcer = "zip -q $UPFILE $PUFFER";
  });
  storeoutgoing(netmails(1, 5));
  spit(path("FIDO.PP"), netmails(1, 5));
  ASSERT_EQ(unsent(), 5);
  const std::string first = path(bundlename());
  // The killed call runs in a child process, while binkd belongs to the test and is still there
  // for the second call. The kill waits for the bundle's name, which is worked out beforehand from
  // the addresses and the weekday.
  EXPECT_TRUE(test::killedcall(test::killwhenexists(first), [&] { return netcall(true, kBox, false, false, false); }));
  // Without a bundle left behind, the checks that follow would say nothing about the case.
  ASSERT_TRUE(fs::exists(first));
  const std::string left = slurp(first);
  test::DebugLogCapture dbg(path("debug.txt"));
  EXPECT_TRUE(netcall(true, kBox, false, false, false)) << peer.log() << dbg.text();
  // Compared byte by byte, since a packer that added to the old bundle would change it.
  EXPECT_EQ(slurp(first), left);
  EXPECT_EQ(unsent(), 0);
  EXPECT_FALSE(exists("FIDO.PP"));
  EXPECT_FALSE(exists("FIDO.SPP"));
  // crashmail tosses what binkd received: each netmail once.
  const std::string cm = peer.dir + "/cm/";
  test::setupcrashmail(cm, "2:5020/999", "2:5020/999.1", "2:5020/2");
  std::string out;
  int bundles = 0;
  // Each bundle is unpacked and tossed before the next one, because unzip -o would overwrite a
  // packet of the same name from another bundle that is still waiting.
  for (const auto& e : fs::directory_iterator(peer.dir + "/in")) {
    if (!iscompressedfidopacket(e.path().string(), false)) continue;
    ++bundles;
    ASSERT_EQ(test::run(cm + "inb", "unzip -q -o '" + e.path().string() + "'", &out), 0) << out;
    ASSERT_EQ(test::run(cm, "crashmail SETTINGS crashmail.prefs TOSS", &out), 0) << out;
  }
  // The number of bundles is left open; that no netmail came twice is shown by the subjects
  // compared below.
  EXPECT_GE(bundles, 1) << peer.log() << dbg.text();
  std::vector<std::string> subjects;
  for (const test::StoredMsg& m : test::storedmsgs(cm + "msg/netmail")) subjects.push_back(m.subject);
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, (std::vector<std::string>{"Netmail 1", "Netmail 2", "Netmail 3", "Netmail 4", "Netmail 5"}))
      << slurp(cm + "crashmail.log");
}

TEST_F(FidoTest, ACallToBinkd)
{
  if (!test::havebinkd()) GTEST_SKIP() << "binkd not installed (scripts/packages.d/test/binkp.txt)";
  if (!test::havecrashmail()) GTEST_SKIP() << "crashmail not installed (scripts/packages.d/test/fido.txt)";
  // binkd serves file requests through a script that answers the SRIF.
  const std::string peerfiles = path("PEERFILES");
  fs::create_directories(peerfiles);
  spit(peerfiles + "/HELLO.TXT", "a requested file\n");
  // Takes the paths of the request list and the response list from the SRIF file, strips the
  // carriage returns from the requests, and adds a "+path" line to the response for each requested
  // file that exists. A name without a file is passed over. binkd puts the SRIF file's name in
  // place of *S.
  spit(path("freq.sh"),
       "req=$(awk '$1==\"RequestList\"{print $2}' \"$1\")\n"
       "resp=$(awk '$1==\"ResponseList\"{print $2}' \"$1\")\n"
       "tr -d '\\r' < \"$req\" | while read name rest; do\n"
       "  [ -f '" + peerfiles + "'/\"$name\" ] && echo \"+" + peerfiles + "/$name\" >> \"$resp\"\n"
       "done\nexit 0\n");
  test::BinkdPeer peer("secret", false, "exec \"/bin/sh " + path("freq.sh") + " *S\" *.req\n");
  peer.keep = getenv("FIDO_KEEP") != nullptr;
  ASSERT_TRUE(peer.up()) << slurp(peer.dir + "/binkd.out");
  rewritebox([&](BoxRec& b) { b.conn_port = peer.port; });

  // Waiting for us at binkd: a packet of crashmail's making and an ARCmail
  // bundle holding another.
  const std::string cm = peer.dir + "/cm/";
  test::setupcrashmail(cm, "2:5020/999", "2:5020/999.1", "2:5020/2");
  spit(cm + "text.txt", "Greetings from the node\n");
  std::string out;
  ASSERT_EQ(test::run(cm, "crashwrite DIR pkt FROMNAME 'Sysop Test' FROMADDR 2:5020/999 TONAME 'Max Muster' "
                          "TOADDR 2:5020/999.1 SUBJECT 'Netmail for the point' TEXT text.txt",
                      &out),
            0)
      << out;
  ASSERT_EQ(test::run(cm, "crashwrite DIR tmp FROMNAME 'Karl Klammer' FROMADDR 2:5020/999 TONAME All "
                          "SUBJECT 'Echo in a bundle' AREA GER.TALK TEXT text.txt PKTTOADDR 2:5020/999.1",
                      &out),
            0)
      << out;
  for (const auto& e : fs::directory_iterator(cm + "pkt")) fs::copy_file(e.path(), peer.dir + "/obox/" + e.path().filename().string());
  // 139C03E7 is 5020 and 999 in hexadecimal. The weekday in the name is fixed, as a bundle is
  // recognised by the form of its name and not by today's date. The packet is removed after
  // zipping, so its message can come only through the bundle.
  const std::string zip = "cd '" + cm + "tmp' && zip -q '" + peer.dir + "/obox/139C03E7.TU1' * && rm -f ./*";
  ASSERT_EQ(std::system(zip.c_str()), 0);

  // Ours: the buffer (stored with unsent flags) and a file request.
  storeoutgoing(outgoingbuffer());
  spit(path("FIDO.PP"), outgoingbuffer());
  ASSERT_EQ(unsent(), 3);
  ASSERT_TRUE(setrequest(kBox, "HELLO.TXT"));

  test::DebugLogCapture dbg(path("debug.txt"));
  EXPECT_TRUE(netcall(true, kBox, false, false, false)) << peer.log() << dbg.text();
  const std::string binkdlog = peer.log();

  // Sent: the buffer is gone, the flags cleared; the request was served.
  EXPECT_FALSE(exists("FIDO.PP"));
  EXPECT_EQ(unsent(), 0);
  EXPECT_EQ(slurp(path("FILES/HELLO.TXT")), "a requested file\n") << binkdlog;
  std::string left;
  // The file came, so its request must be off the list and no later call asks for it again.
  getreqfiles(kBox, left);
  EXPECT_EQ(left, "");
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".PKT" && ext != ".REQ") << "left behind: " << e.path();
  }

  // Received: the echomail of the bundle joins our own in its board.
  EXPECT_EQ(rowsofboard("/FIDO/GER.TALK"), 2) << dbg.text();
  EXPECT_FALSE(exists("FPUFFER"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Rcvd 139C03E7.TU1"), std::string::npos) << reports[0];

  // crashmail tosses what binkd received from us.
  int pkts = 0;
  // upper437 makes the check independent of the case in which the name was stored. The packet is
  // copied, not moved, so binkd's own directory stays as the call left it.
  for (const auto& e : fs::directory_iterator(peer.dir + "/in"))
    if (upper437(e.path().extension().string()) == ".PKT") {
      fs::copy_file(e.path(), cm + "inb/" + e.path().filename().string());
      ++pkts;
    }
  // All three messages go to the same node and therefore travel in one packet.
  ASSERT_EQ(pkts, 1) << binkdlog;
  ASSERT_EQ(test::run(cm, "crashmail SETTINGS crashmail.prefs TOSS", &out), 0) << out;
  const std::string cmlog = slurp(cm + "crashmail.log");
  auto net = test::storedmsgs(cm + "msg/netmail");
  ASSERT_EQ(net.size(), 1u) << cmlog;
  EXPECT_EQ(net[0].from, "Max Muster");
  EXPECT_EQ(net[0].to, "Sysop Test");
  EXPECT_EQ(net[0].subject, "Netmail to the node");
  EXPECT_EQ(net[0].origpoint, 1);
  auto echo = test::storedmsgs(cm + "msg/gertest");
  ASSERT_EQ(echo.size(), 1u) << cmlog;
  EXPECT_EQ(echo[0].from, "Max Muster");
  EXPECT_EQ(echo[0].subject, "First echomail");
  auto talk = test::storedmsgs(cm + "msg/gertalk");
  ASSERT_EQ(talk.size(), 1u) << cmlog;
  EXPECT_EQ(talk[0].subject, "Second echomail");
  // A message in the bad area would mean that crashmail received it but could not place it.
  EXPECT_TRUE(test::storedmsgs(cm + "msg/bad").empty()) << cmlog;

  // No password in any log.
  for (const std::string& l : {dbg.text(), reports[0]}) EXPECT_EQ(l.find("secret"), std::string::npos);
}

// binkd confirms our bundle, then the line breaks while its own file for
// us is still coming (sent slowly): what it confirmed is sent, and the
// next call does not send it again.
TEST_F(FidoTest, WhatBinkdConfirmedBeforeABreakIsSent)
{
  if (!test::havebinkd()) GTEST_SKIP() << "binkd not installed (scripts/packages.d/test/binkp.txt)";
  // At 20000 bytes a second the 400000 bytes of BIG.DAT take 20 seconds, longer than the 15 that
  // the breaker waits at most, so the break falls into the transfer.
  test::BinkdPeer peer("secret", false, "limit-rate 20000 *\n");
  ASSERT_TRUE(peer.up()) << slurp(peer.dir + "/binkd.out");
  rewritebox([&](BoxRec& b) { b.conn_port = peer.port; });
  spit(peer.dir + "/obox/BIG.DAT", std::string(400000, 'b'));
  storeoutgoing(outgoingbuffer());
  spit(path("FIDO.PP"), outgoingbuffer());
  ASSERT_EQ(unsent(), 3);
  // The error_code form does not throw if the directory cannot be opened. That matters because the
  // breaker thread calls this too, and an exception leaving a thread ends the program.
  const auto received = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(peer.dir + "/in", ec))
      if (upper437(e.path().extension().string()) == ".PKT") return true;
    return false;
  };
  // The break: once our side took the confirmation (or, should it never
  // do so, a while after binkd has the packet).
  std::atomic<bool> done{false};
  std::thread breaker([&] {
    // max() means that the packet has not been seen yet. now() - max() is far below zero, so the
    // test for 1500 ms cannot hold before received() has set a real time.
    auto since = std::chrono::steady_clock::time_point::max();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done && std::chrono::steady_clock::now() < until) {
      if (exists("FIDO.SPP")) break;
      if (since == std::chrono::steady_clock::time_point::max() && received()) since = std::chrono::steady_clock::now();
      if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(1500)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer.stop();
  });
  test::DebugLogCapture dbg(path("debug.txt"));
  EXPECT_FALSE(netcall(true, kBox, false, false, false));
  // Tells the breaker to stop waiting if the call ended by itself. The join has to come before the
  // ASSERTs: they return from the test, and destroying a thread that was not joined ends the
  // program. After the join binkd is stopped as well, so its log is complete.
  done = true;
  breaker.join();
  ASSERT_TRUE(received()) << peer.log() << dbg.text();
  EXPECT_EQ(peer.log().find("BIG.DAT: sent"), std::string::npos) << "the break came too late";
  // The flags are cleared although the call as a whole failed, because the confirmation of the
  // packet decides and not the result of the call.
  EXPECT_EQ(unsent(), 0) << dbg.text();
  EXPECT_FALSE(exists("FIDO.PP"));
  EXPECT_FALSE(exists("FIDO.SPP"));
}

// The same over a modem line: ifcico answers an EMSI call on a pty.
TEST_F(FidoTest, AnEmsiCallToIfcico)
{
  const char* ifcico = "/usr/lib/ifmail/ifcico";
  if (::access(ifcico, X_OK) != 0) GTEST_SKIP() << "ifcico not installed (scripts/packages.d/test/ifcico.txt)";
  if (!test::havecrashmail()) GTEST_SKIP() << "crashmail not installed (scripts/packages.d/test/fido.txt)";
  const std::string n = path("NODE");
  // outb/139c03e7.pnt is the outbound directory for the points of 5020/999, whose numbers are 139c
  // and 03e7 in hexadecimal. The file 00000001.flo, written there below, lists what waits for
  // point 1, one path to a line.
  for (const char* d : {"in", "outb/139c03e7.pnt", "files", "pub", "cw"}) fs::create_directories(n + "/" + d);
  spit(n + "/config", "logfile " + n + "/iflog\ndebugfile " + n + "/ifdebug\naddress 2:5020/999\n"
                      "password 2:5020/999.1 secret\ninbound " + n + "/in\nlistinbound " + n + "/in\n"
                      "protinbound " + n + "/in\noutbound " + n + "/outb\npublic " + n + "/pub\n"
                      "nodelist " + n + "/nodelist\ndatabase " + n + "/ifdbm\nsequencer " + n + "/seq\n"
                      "Name Answering Node\nLocation Nowhere\nSysOp Node Sysop\nPhone -Unpublished-\n"
                      "Speed 9600\nFlags XA\n");
  // ifcico holds an echomail packet for the point.
  spit(n + "/cw/text.txt", "Greetings over the modem\n");
  std::string out;
  ASSERT_EQ(test::run(n + "/cw/", "crashwrite DIR " + n + "/files FROMNAME 'Node Sysop' FROMADDR 2:5020/999 TONAME All "
                                  "SUBJECT 'Echo over EMSI' AREA GER.TEST TEXT text.txt PKTTOADDR 2:5020/999.1",
                      &out),
            0)
      << out;
  std::string flo;
  for (const auto& e : fs::directory_iterator(n + "/files")) flo += e.path().string() + "\n";
  spit(n + "/outb/139c03e7.pnt/00000001.flo", flo);

  // A pseudo terminal takes the place of serial port 1, with ifcico on its other end. The two are
  // joined directly, so there is no number to dial and telefon is cleared. Port 1 is comn[0].
  test::TestLine line;
  line.asport(1);
  hayescomm = false;
  comn[0].mcomminit = "Serial Port:1 Speed:57600";
  rewritebox([](BoxRec& b) {
    b.conn_mode = 1;
    b.bport = 1;
    b.telefon.clear();
    b.emsienable = true;
  });
  spit(path("FIDO.PP"), outgoingbuffer());
  // Started before the call, so that it is there to answer when the program opens the line.
  test::PeerProcess node(line.peerfd(), n, n + "/stderr", {ifcico, "-I" + n + "/config", "-r", "0"});
  test::DebugLogCapture dbg(path("debug.txt"));
  {
    // The pauses between frames and the progress window's last look take
    // a tenth of their time; every time-out stays real.
    test::ShortSleeps quick(10);
    // Declared after quick and so destroyed before it. The block ends before the wait for ifcico,
    // which is meant to last up to ten real seconds.
    ClockGuard clockguard(quick);
    EXPECT_TRUE(netcall(true, kBox, false, false, false)) << dbg.text();
  }
  // ifcico may still write to its log and its inbound directory until it ends, so both are read
  // after this wait.
  node.wait(std::chrono::seconds(10));
  const std::string iflog = slurp(n + "/iflog");
  EXPECT_FALSE(exists("FIDO.PP")) << iflog;
  int pkts = 0;
  for (const auto& e : fs::directory_iterator(n + "/in")) pkts += upper437(e.path().extension().string()) == ".PKT";
  EXPECT_EQ(pkts, 1) << iflog;
  // Here the buffer was not stored in the message base as well, so the one row is the echomail
  // that came in; with binkd the own message made it two.
  EXPECT_EQ(rowsofboard("/FIDO/GER.TEST"), 1) << dbg.text();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].find("secret"), std::string::npos);
  EXPECT_EQ(dbg.text().find("secret"), std::string::npos);
}

}  // namespace
}  // namespace dunrik
