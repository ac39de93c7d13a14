// `dunrik Tulvo` against a real FidoNet tosser: crashmail (with its packet
// writer crashwrite) runs with its own configuration in a scratch
// directory. Packets we write are tossed into its netmail and echomail
// areas; packets it writes are converted back and read with the message
// base's reader and passed by the buffer checker.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "crashmail_peer.h"
#include "tulvo_test.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::get16;
using test::havecrashmail;
using test::quote;
using test::run;
using test::setupcrashmail;
using test::storedmsgs;

// The path comes back already quoted for the shell, so callers append their arguments straight to
// it. DUNRIK_BIN wins over the binary in the build directory whenever it is set, even if it is set
// to an empty string.
std::string dunrik()
{
  const char* bin = std::getenv("DUNRIK_BIN");
  return quote(bin ? bin : std::string(DUNRIK_BINARY_DIR) + "/dunrik");
}

// The point 2:999/1.5 writes a packet to its node 2:999/1. The header is checked byte by byte
// first, then the same file goes through the tosser, and the stored messages show whether a
// foreign program reads it the same way.
TEST(TulvoCrashmail, OurPacketIsTossedIntoItsAreas)
{
  ASSERT_TRUE(havecrashmail()) << "crashmail is not installed (scripts/packages.d/test/fido.txt)";
  test::Scratch d;
  fs::copy_file(std::string(DUNRIK_TEST_DATA) + "/tulvo/outgoing.zc", d / "outgoing.zc");
  std::string out;
  ASSERT_EQ(run(d.path(), dunrik() + " Tulvo -zf -h/FIDO/ outgoing.zc out.pkt 2:999/1.5 2:999/1", &out), 0) << out;
  EXPECT_NE(out.find("3 Nachrichten konvertiert"), std::string::npos) << out;

  // The packet header, field by field.
  const std::string pkt = test::slurp(d / "out.pkt");
  // The last field read below starts at offset 56 and ends at 58, so a shorter file has to stop
  // the test here.
  ASSERT_GE(pkt.size(), 60u);
  // Only the date is taken from the clock, since the packet's hour, minute and second are expected
  // to be 0. The month counts from 0 as in struct tm while the year is written in full: 24
  // December 2003 gives 2003, 11, 24.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Offsets are in bytes and each entry is a 16-bit value. The zones stand in the header twice, at
  // 34/36 and again at 46/48. The value at 40 is the one at 44 with its bytes swapped: 1 becomes
  // 0x0100. The point number 5 has a field of its own at 50, apart from net 999 and node 1.
  struct Field {
    size_t at;
    uint16_t value;
    const char* name;
  } fields[] = {
      {0, 1, "orgnode"},      {2, 1, "destnode"},      {4, static_cast<uint16_t>(tm.tm_year + 1900), "year"},
      {6, static_cast<uint16_t>(tm.tm_mon), "month"},    {8, static_cast<uint16_t>(tm.tm_mday), "day"},
      {10, 0, "hour"},        {12, 0, "min"},          {14, 0, "sec"},
      {16, 0, "baud"},        {18, 2, "pktver"},       {20, 999, "orgnet"},
      {22, 999, "destnet"},   {34, 2, "qorgzone"},     {36, 2, "qdestzone"},
      {38, 0, "fill"},        {40, 0x0100, "capvalid"}, {44, 1, "capword"},
      {46, 2, "orgzone"},     {48, 2, "destzone"},     {50, 5, "orgpoint"},
      {52, 0, "destpoint"},   {54, 0, "fill2"},        {56, 0, "fill2"},
  };
  for (const Field& f : fields) EXPECT_EQ(get16(pkt, f.at), f.value) << f.name;
  // These are single bytes, which the 16-bit table leaves out: 24 and 25 lie between destnet and
  // the password, 42 and 43 between capvalid and capword.
  EXPECT_EQ(static_cast<uint8_t>(pkt[24]), 0x0E) << "prdcodl";
  EXPECT_EQ(static_cast<uint8_t>(pkt[42]), 0x0F) << "prdcodh";
  EXPECT_EQ(static_cast<uint8_t>(pkt[25]), 0) << "hiversion";
  EXPECT_EQ(static_cast<uint8_t>(pkt[43]), 1) << "loversion";
  EXPECT_EQ(pkt.substr(26, 8), std::string(8, '\0')) << "password";

  // The addresses are the tosser's own, the point's and that of another node. This has to run
  // before the copy below, because nothing else here creates the inbound directory in the fresh
  // scratch directory.
  setupcrashmail(d.path(), "2:999/1", "2:999/1.5", "2:999/2");
  fs::copy_file(d / "out.pkt", d / "inb/0000abcd.pkt");
  ASSERT_EQ(run(d.path(), "crashmail SETTINGS crashmail.prefs TOSS", &out), 0) << out;
  const std::string log = test::slurp(d / "crashmail.log");

  // The count is asserted before the first element is used, and the tosser's log is printed if it
  // is wrong. The three converted messages are expected as one netmail and one message in each of
  // the two echo areas.
  auto net = storedmsgs(d / "msg/netmail");
  ASSERT_EQ(net.size(), 1u) << log;
  EXPECT_EQ(net[0].from, "Max Muster");
  EXPECT_EQ(net[0].to, "Sysop Test");
  EXPECT_EQ(net[0].subject, "Netmail an den Knoten");
  EXPECT_EQ(net[0].orignet, 999);
  EXPECT_EQ(net[0].orignode, 1);
  EXPECT_EQ(net[0].origpoint, 5);
  EXPECT_NE(net[0].text.find("\x01MSGID: 2:999/1.5 a0000001\r"), std::string::npos);
  EXPECT_NE(net[0].text.find("dies ist eine Netmail."), std::string::npos);

  auto test1 = storedmsgs(d / "msg/gertest");
  ASSERT_EQ(test1.size(), 1u) << log;
  EXPECT_EQ(test1[0].from, "Max Muster");
  EXPECT_EQ(test1[0].to, "Alle");
  EXPECT_EQ(test1[0].subject, "Erste Echomail");
  EXPECT_NE(test1[0].text.find("\x01MSGID: 2:999/1.5 a0000002\r"), std::string::npos);
  EXPECT_NE(test1[0].text.find(" * Origin: Punkt Fuenf (2:999/1.5)"), std::string::npos);

  auto talk = storedmsgs(d / "msg/gertalk");
  ASSERT_EQ(talk.size(), 1u) << log;
  EXPECT_EQ(talk[0].to, "All");
  EXPECT_EQ(talk[0].subject, "Zweite Echomail");
  // This message is a reply, so besides its own MSGID it must carry the ID of the message it
  // answers.
  EXPECT_NE(talk[0].text.find("\x01REPLY: 2:999/2 12345678\r"), std::string::npos);
  EXPECT_NE(talk[0].text.find("\x01MSGID: 2:999/1.5 a0000003\r"), std::string::npos);
  EXPECT_NE(talk[0].text.find(" * Origin: Punkt Fuenf (2:999/1.5)"), std::string::npos);

  EXPECT_TRUE(storedmsgs(d / "msg/bad").empty()) << log;
}

TEST(TulvoCrashmail, ItsPacketsConvertIntoABuffer)
{
  ASSERT_TRUE(havecrashmail()) << "crashmail is not installed (scripts/packages.d/test/fido.txt)";
  test::Scratch d;
  setupcrashmail(d.path(), "2:999/1", "2:999/1.5", "2:999/2");
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // crashwrite reads it.
  std::ofstream(d / "text.txt") << "Hallo vom Knoten\n\nZweite Zeile\n";
  std::string out;
  // A node sends an echomail and a netmail for the point; the tosser
  // forwards both to the point in packets of its own making.
  ASSERT_EQ(run(d.path(),
                "crashwrite DIR inb FROMNAME 'Karl Klammer' FROMADDR 2:999/2 TONAME All SUBJECT 'Echo Test' "
                "AREA GER.TEST ORIGIN 'Knoten Zwei' TEXT text.txt PKTTOADDR 2:999/1",
                &out),
            0)
      << out;
  ASSERT_EQ(run(d.path(),
                "crashwrite DIR inb FROMNAME 'Karl Klammer' FROMADDR 2:999/2 TONAME 'Max Muster' "
                "TOADDR 2:999/1.5 SUBJECT 'Netmail Test' TEXT text.txt",
                &out),
            0)
      << out;
  ASSERT_EQ(run(d.path(), "crashmail SETTINGS crashmail.prefs TOSS", &out), 0) << out;
  // The directory name is the node's address in hex: net 999 is 03e7 and node 1 is 0001. The
  // echomail and the netmail are expected in a packet each.
  ASSERT_EQ(test::copypackets(d.path(), {"pkt", "outb/03e70001.pnt"}).size(), 2u) << test::slurp(d / "crashmail.log");

  // The quotes keep the shell from expanding the wildcard, so Tulvo has to do it. With -via the
  // Via lines are kept, which the fline check at the end depends on.
  ASSERT_EQ(run(d.path(), dunrik() + " Tulvo -fz -h/FIDO/ -via 'in/*.PKT' PUFFER", &out), 0) << out;
  EXPECT_NE(out.find("2 Nachrichten konvertiert"), std::string::npos) << out;
  // The buffer checker passes the buffer, strict header checks included.
  EXPECT_EQ(run(d.path(), dunrik() + " Kelm -h -z PUFFER", &out), 0) << out;
  EXPECT_NE(out.find("davon fehlerhaft:        0"), std::string::npos) << out;
  const auto msgs = test::readzbuffer(test::slurp(d / "PUFFER"));
  ASSERT_EQ(msgs.size(), 2u);
  // The order of the two messages is left open: a recipient starting with '/' is a board, so that
  // one is the echomail and the other the netmail.
  const auto& echo = msgs[0].hd.GetFirstEmpfaenger()[0] == '/' ? msgs[0] : msgs[1];
  const auto& net = &echo == &msgs[0] ? msgs[1] : msgs[0];

  EXPECT_EQ(echo.hd.GetFirstEmpfaenger(), "/FIDO/GER.TEST");
  EXPECT_EQ(echo.hd.absender, "Karl Klammer@2:999/2");
  EXPECT_EQ(echo.hd.betreff, "Echo Test");
  EXPECT_EQ(echo.hd.fido_to, "All");
  EXPECT_EQ(echo.hd.msgid.rfind("2:999/2.0 ", 0), 0u) << echo.hd.msgid;
  // The second hop has no zone here, as FidoNet PATH lines carry only net/node; the netmail's path
  // below has the zone in both hops.
  EXPECT_EQ(echo.hd.pfad, "2:999/1!999/1");
  EXPECT_EQ(echo.hd.programm.rfind("CrashWrite", 0), 0u) << echo.hd.programm;
  EXPECT_EQ(echo.hd.netztyp, 30);
  // Only the start is compared, because the tearline goes on after the program's name. The netmail
  // body below has neither tearline nor origin line and is compared whole.
  EXPECT_EQ(echo.body.rfind("Hallo vom Knoten\r\n\r\nZweite Zeile\r\n--- CrashWrite", 0), 0u) << echo.body;
  EXPECT_NE(echo.body.find(" * Origin: Knoten Zwei (2:999/2.0)\r\n"), std::string::npos);
  EXPECT_EQ(echo.body.find("SEEN-BY"), std::string::npos);
  EXPECT_EQ(echo.body.find("PATH"), std::string::npos);

  EXPECT_EQ(net.hd.GetFirstEmpfaenger(), "Max Muster@2:999/1.5");
  EXPECT_EQ(net.hd.absender, "Karl Klammer@2:999/2");
  EXPECT_EQ(net.hd.betreff, "Netmail Test");
  EXPECT_EQ(net.hd.msgid.rfind("2:999/2.0 ", 0), 0u) << net.hd.msgid;
  EXPECT_EQ(net.body, "Hallo vom Knoten\r\n\r\nZweite Zeile\r\n");
  EXPECT_EQ(net.hd.pfad, "2:999/1!2:999/1");
  ASSERT_EQ(net.hd.fline.size(), 1u);
  // Only the part up to the '@' is fixed; what follows varies from run to run.
  EXPECT_EQ(net.hd.fline[0].rfind("VIA: 2:999/1 @", 0), 0u) << "[" << net.hd.fline[0] << "]";
}

// An uplink sets a packet password of its own, which need not be the
// password the point knows (the session's): the packet is read all the
// same, nothing goes to BAD.
TEST(TulvoCrashmail, ItsPacketWithAPacketPasswordIsRead)
{
  ASSERT_TRUE(havecrashmail()) << "crashmail is not installed (scripts/packages.d/test/fido.txt)";
  test::Scratch d;
  setupcrashmail(d.path(), "2:999/1", "2:999/1.5", "2:999/2", "UPLINKPW");
  std::ofstream(d / "text.txt") << "Mit Paketpasswort\n";
  std::string out;
  ASSERT_EQ(run(d.path(),
                "crashwrite DIR inb FROMNAME 'Karl Klammer' FROMADDR 2:999/2 TONAME 'Max Muster' "
                "TOADDR 2:999/1.5 SUBJECT 'Mit Passwort' TEXT text.txt",
                &out),
            0)
      << out;
  ASSERT_EQ(run(d.path(), "crashmail SETTINGS crashmail.prefs TOSS", &out), 0) << out;
  const auto packets = test::copypackets(d.path(), {"pkt", "outb/03e70001.pnt"});
  ASSERT_EQ(packets.size(), 1u) << test::slurp(d / "crashmail.log");
  const std::string pkt = test::slurp(packets[0]);
  // The password field covers bytes 26 to 33. UPLINKPW has exactly eight characters and fills it
  // without padding.
  ASSERT_GE(pkt.size(), 34u);
  EXPECT_EQ(pkt.substr(26, 8), "UPLINKPW");
  // is_empty throws on a missing path, so the directory must exist even though nothing should land
  // in it.
  fs::create_directories(d / "bad");

  // A differing password, the matching one and none at all must give the same result. The packet
  // is copied only once, so each pass also relies on the one before having left it in place.
  for (const char* own : {"-p:SESSION", "-p:UPLINKPW", ""}) {
    // Without this, a buffer left by the previous pass could satisfy the checks.
    fs::remove(d / "PUFFER");
    EXPECT_EQ(run(d.path(), dunrik() + " Tulvo -fz -h/FIDO/ " + own + " 'in/*.PKT' PUFFER", &out), 0) << own << out;
    const auto msgs = test::readzbuffer(test::slurp(d / "PUFFER"));
    ASSERT_EQ(msgs.size(), 1u) << own << out;
    EXPECT_EQ(msgs[0].hd.betreff, "Mit Passwort");
    EXPECT_EQ(msgs[0].body, "Mit Paketpasswort\r\n");
    EXPECT_TRUE(fs::is_empty(d / "bad")) << own;
  }
}

// Needs no crashmail: the usage text and the errors come from the tool alone, and each of these
// runs must exit with 1.
TEST(TulvoTool, HelpErrorsAndTheBadDirectory)
{
  test::Scratch d;
  std::string out;
  EXPECT_EQ(run(d.path(), dunrik() + " Tulvo", &out), 1);
  EXPECT_NE(out.find("dunrik Tulvo -zf -hBrettebene [-p:PW] [-2d:Fake] <Infile> <OutPKT> <FromAdr> <ToAdr>\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("      InPKT kann Wildcards enthalten.\n"), std::string::npos);
  EXPECT_EQ(run(d.path(), dunrik() + " tulvo -?", &out), 1);
  EXPECT_NE(out.find("      -via        =  Via-Zeilen *nicht* l\xC3\xB6schen\n"), std::string::npos) << out;

  // The input exists, though empty, so the next two runs can only complain about the addresses:
  // 2:0/0 has net 0, and 999/1 lacks its zone.
  d.put("buf.zc", "");
  EXPECT_EQ(run(d.path(), dunrik() + " Tulvo -zf buf.zc out.pkt 2:0/0 2:999/1", &out), 1);
  EXPECT_NE(out.find("Fehler: ung\xC3\xBCltige From-Adresse: 2:0/0\n"), std::string::npos) << out;
  EXPECT_EQ(run(d.path(), dunrik() + " Tulvo -zf buf.zc out.pkt 2:999/1.5 999/1", &out), 1);
  EXPECT_NE(out.find("Fehler: ung\xC3\xBCltige To-Adresse: 999/1\n"), std::string::npos) << out;
  EXPECT_EQ(run(d.path(), dunrik() + " Tulvo -zf fehlt.zc out.pkt 2:999/1.5 2:999/1", &out), 1);
  EXPECT_NE(out.find("Fehler: Eingabedatei fehlt: fehlt.zc\n"), std::string::npos) << out;

  // A damaged packet: reported, moved to BAD under its numbered names,
  // and the run fails.
  fs::create_directories(d / "bad");
  test::PktMsg m;
  std::string pkt = test::packet({m, m});
  // The first message stays intact; the byte overwritten is the first one after it, where the
  // second message begins.
  pkt[tulvo::kPacketHeaderSize + test::packmsg(m).size()] = '\x07';
  d.put("X.PKT", pkt);
  EXPECT_EQ(run(d.path(), dunrik() + " Tulvo -fz -h/FIDO/ X.PKT PUFFER", &out), 1);
  EXPECT_TRUE(fs::exists(d / "bad/X.000")) << out;
  // The failed run moved the packet away, so it is put back. X.000 is now taken, and the second
  // failure must get the next number instead of replacing it.
  d.put("X.PKT", pkt);
  EXPECT_EQ(run(d.path(), dunrik() + " Tulvo -fz -h/FIDO/ X.PKT PUFFER", &out), 1);
  EXPECT_TRUE(fs::exists(d / "bad/X.001")) << out;
}

}  // namespace
}  // namespace dunrik
