// Control messages: cancels and supersedes applied to stored messages
// (crossposts, foreign senders, index-key twins, the ignore switch), board
// and file lists, key requests, the support configuration, receipts and
// the user's cancel and supersede commands as recorded composer calls.
#include "upcallfakes.h"
#include "msgbase/control.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "msgbase/boards.h"
#include "msgbase/references.h"
#include "platform/path.h"
#include "msgbase/upcalls.h"
#include "msgbase_testutil.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// Puts control messages and user commands through the message base and checks the marks on the
// stored records, the files written and the calls the fakes record. A test stores messages from
// Msg records, builds a THeader by hand and passes both on through the fixture's shared ctx. The
// header is not parsed from the stored text, so a test must fill in both wherever the tested code
// reads both. Collecting requests and applying them are two steps joined by the list file, and the
// collecting step must run first. The receipt and command tests work on the current record of
// mbase, so the record wanted must be current before the call.
struct Msg {
  std::string id, abs;
  std::string extra;  // further header lines, each ending in CR LF
  // The length 5 is needed because the key holds zero bytes. Built from the bare literal, the
  // string would end after the A.
  std::string brett = std::string("A\0\0\0\1", 5);
  // Six bytes. This is the size that the receipt test later expects in its Size line.
  std::string body = "text\r\n";
};

class Control : public MsgbaseTest {
 protected:
  // The base fixture goes first because path() and ctx.listfile build on it. A resource file still
  // open is closed before the English one is opened, since the receipt tests compare English
  // texts.
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    resetcontrol();
    fakescreen().rfehler_ = [this](int nr) { rerrors.push_back(nr); };
    // Errors with a text land in rerrors as well, so a check of that list covers both kinds of
    // error box. rerrtext keeps just the latest text.
    fakescreen().rfehler1_ = [this](int nr, const std::string& s) { rerrors.push_back(nr), rerrtext = s; };
    ctx.listfile = path("cmsg.tmp");
    std::filesystem::create_directories(path("TEMP"));
  }
  void TearDown() override
  {
    resetcontrol();
    closeresource();
    MsgbaseTest::TearDown();
  }

  // Stores the message with its reference row; returns its record.
  int32_t store(const Msg& m, int32_t netztyp = 2)
  {
    // A subject among the extra lines takes the place of the default one.
    const bool ownbet = m.extra.starts_with("BET: ") || m.extra.find("\r\nBET: ") != std::string::npos;
    // LEN follows the extra lines directly, so an extra that lacks its final CR LF would run into
    // it. The test for BET looks at the start of extra or just after a line end, so that a BET
    // inside another line's value does not count.
    const std::string text = "EMP: group\r\nABS: " + m.abs + (ownbet ? "" : "\r\nBET: Subject") + "\r\nMID: " + m.id +
                             "\r\nEDA: 20241214103000W+0\r\n" + m.extra + "LEN: " +
                             std::to_string(m.body.size()) + "\r\n\r\n" + m.body;
    const int32_t rec = addmsg(10, text, static_cast<int32_t>(m.body.size()), netztyp);
    // These fields go to the record that addmsg has just made, which stays current. Callers such
    // as own() rely on this and run a command straight after storing.
    dbwritenstr(mbase, mb_brett, m.brett);
    dbwritenint(mbase, mb_empfdatum, ixdat("2412141030"));
    dbwritenint(mbase, mb_origdatum, ixdat("2412141030"));
    dbflush(mbase);
    // The row ties the id's index key to the record. Storing the same id again adds another row
    // with the same key, which is how the crosspost test gets its three copies. A message without
    // an id gets no row.
    if (!m.id.empty()) addnewbezug(rec, msgidindex(m.id), 0, ixdat("2412141030"));
    return rec;
  }
  // A record counts as cancelled when all three marks are there: halteflags 2, gelesen 1 and bit
  // 0x80 in unversandt. The check moves mbase to rec, so a test that needs another record
  // afterwards has to go back to it.
  bool cancelled(int32_t rec)
  {
    dbgo(mbase, rec);
    return dbreadintn(mbase, mb_halteflags) == 2 && dbreadintn(mbase, mb_gelesen) == 1 &&
           (dbreadintn(mbase, mb_unversandt) & 0x80);
  }
  // Runs the control test on the stored control message rec with header
  // hd, then applies the collected records.
  void control(int32_t rec, THeader& hd)
  {
    dbgo(mbase, rec);
    // ctx holds the address of the caller's header, so hd must live until both calls below are
    // done. A test that calls testcontrolmessage again has to set hdp to a header that still
    // exists.
    ctx.hdp = &hd;
    testcontrolmessage(ctx);
    bearbeite_cancels_supersedes(ctx);
  }
  // Builds the header of a cancel message. The target id is put in angle brackets here, so callers
  // pass it bare.
  static THeader cancelheader(const std::string& target, const std::string& abs)
  {
    THeader hd;
    hd.empfaenger = {"Agroup"};
    hd.absender = abs;
    hd.msgid = "c1@example.net";
    hd.attrib = attrControl;
    hd.control = "cancel <" + target + ">";
    return hd;
  }
  ControlContext ctx;
  std::vector<int> rerrors;
  std::string rerrtext;
};

TEST_F(Control, CancelOfCrosspostMarksEveryCopyAndItself)
{
  const int32_t a = store({"t1@example.net", "joe@example.net", ""});
  const int32_t b = store({"t1@example.net", "joe@example.net", "", std::string("A\0\0\0\2", 5)});
  const int32_t c = store({"t1@example.net", "joe@example.net", "", std::string("A\0\0\0\3", 5)});
  const int32_t other = store({"t2@example.net", "joe@example.net", ""});
  const int32_t cm = store({"c1@example.net", "joe@example.net", ""});
  THeader hd = cancelheader("t1@example.net", "joe@example.net");
  control(cm, hd);
  // One request counts once, although three stored copies carry the id.
  EXPECT_EQ(ctx.count, 1);
  for (int32_t r : {a, b, c, cm}) EXPECT_TRUE(cancelled(r)) << r;
  EXPECT_FALSE(cancelled(other));
  // Every removed copy is logged with the sender who asked for it.
  int logged = 0;
  for (const std::string& l : lastlogmessages())
    logged += l.find("cancelled: <t1@example.net> by joe@example.net") != std::string::npos;
  EXPECT_EQ(logged, 3);
}

TEST_F(Control, WhoMayCancel)
{
  // usender goes into the header's cust1 and wab into its wab field. targetextra holds raw header
  // lines for the stored target.
  struct Case {
    const char* name;
    std::string targetabs, targetextra;  // the stored target
    std::string abs, usender, wab;       // the cancel message
    std::string id;                      // cancelled id
    bool removed;
  };
  // A secondary sender in the request takes precedence over its plain sender: with abs joe and
  // usender eve, joe's own message stays. On the target's side a WAB line can likewise stand for
  // the sender, so a request with wab joe removes a message from gw that names joe there. Two
  // empty senders are equal as strings, yet they do not count as a match.
  const std::vector<Case> cases = {
      {"own", "joe@example.net", "", "joe@example.net", "", "", "<t1@example.net>", true},
      {"foreign sender", "joe@example.net", "", "eve@example.org", "", "", "<t1@example.net>", false},
      {"secondary sender is target's sender", "joe@example.net", "", "gw@example.org", "joe@example.net", "",
       "<t1@example.net>", true},
      {"secondary sender is target's WAB", "gw@example.org", "WAB: joe@example.net\r\n", "x@example.org", "",
       "joe@example.net", "<t1@example.net>", true},
      {"secondary sender given but foreign", "joe@example.net", "", "joe@example.net", "eve@example.org", "",
       "<t1@example.net>", false},
      {"id without at-sign", "joe@example.net", "", "joe@example.net", "", "", "<t1>", false},
      {"empty sender", "", "", "", "", "", "<t1@example.net>", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases share one ctx. Without clearing the list and the count, entries of an earlier case
    // could be applied again in this one.
    std::filesystem::remove(ctx.listfile);
    ctx.count = 0;
    // The target gets the very id that the request names, and the senders agree too, so in the
    // case "<t1>" just the missing at-sign can be the reason for the refusal.
    const std::string tid = k.id == "<t1>" ? "t1" : "t1@example.net";
    const int32_t t = store({tid, k.targetabs, k.targetextra});
    const int32_t cm = store({"c@example.net", k.abs, ""});
    THeader hd = cancelheader("", k.abs);
    // Replaces the line made by cancelheader. The capital C and the trailing blank are deliberate
    // input: the cases that expect removal also prove that both are accepted.
    hd.control = "Cancel " + k.id + " ";
    hd.cust1 = k.usender;
    hd.wab = k.wab;
    control(cm, hd);
    EXPECT_EQ(cancelled(t), k.removed);
    // The cancel message is marked in every case, even when its target stays.
    EXPECT_TRUE(cancelled(cm));
    // Leave no target behind for the next case.
    dbgo(mbase, t);
    delmsg();
  }
}

// Index keys need not be unique, so a row found by key does not prove the id. Here the sender
// matches as well, which leaves the comparison of the full id as the one thing that can save the
// message.
TEST_F(Control, IndexKeyTwinWithAnotherIdIsLeftAlone)
{
  const int32_t twin = store({"other@example.net", "joe@example.net", ""});
  // A reference row with the key of the cancelled id that leads to a
  // message of another id.
  addnewbezug(twin, msgidindex("t1@example.net"), 0, 0);
  const int32_t cm = store({"c1@example.net", "joe@example.net", ""});
  THeader hd = cancelheader("t1@example.net", "joe@example.net");
  control(cm, hd);
  EXPECT_FALSE(cancelled(twin));
  EXPECT_TRUE(cancelled(cm));
}

TEST_F(Control, Supersede)
{
  const int32_t t = store({"t1@example.net", "joe@example.net", ""});
  const int32_t self = store({"s1@example.net", "joe@example.net", "ERSETZT: s1@example.net\r\n"});
  const int32_t n = store({"t2@example.net", "joe@example.net", ""});
  for (const char* target : {"t1@example.net", "s1@example.net"}) {
    // No attrControl and no control line: the ersetzt field alone starts the supersede. For the
    // same reason the record n is not marked, unlike a cancel message.
    THeader hd;
    hd.empfaenger = {"Agroup"};
    hd.absender = "joe@example.net";
    hd.ersetzt = target;
    control(n, hd);
  }
  EXPECT_TRUE(cancelled(t));
  EXPECT_FALSE(cancelled(self));  // supersedes its own id
  EXPECT_FALSE(cancelled(n));     // the replacement stays
}

TEST_F(Control, IgnoreSwitchKeepsEverything)
{
  ignoresupcancel = true;
  const int32_t t = store({"t1@example.net", "joe@example.net", ""});
  const int32_t cm = store({"c1@example.net", "joe@example.net", ""});
  THeader hd = cancelheader("t1@example.net", "joe@example.net");
  // The header now asks for a cancel and a supersede at once, so the switch has to stop both.
  // Nothing may be collected, which is why the list file must not even exist.
  hd.ersetzt = "t1@example.net";
  control(cm, hd);
  EXPECT_EQ(ctx.count, 0);
  EXPECT_FALSE(std::filesystem::exists(ctx.listfile));
  EXPECT_FALSE(cancelled(t));
  EXPECT_FALSE(cancelled(cm));
}

TEST_F(Control, DamagedListIsSkipped)
{
  const int32_t t = store({"t1@example.net", "joe@example.net", ""});
  // A hand-written list: a stray line, one complete cancel entry and a supersedes entry that ends
  // after its keyword. The reader has to get past the first and survive the last while still
  // applying the one between them.
  spit(ctx.listfile, "garbage\r\ncancel\r\n999999\r\n<t1@example.net>\r\njoe@example.net\r\n\r\nsupersedes\r\n");
  bearbeite_cancels_supersedes(ctx);
  EXPECT_TRUE(cancelled(t));
}

TEST_F(Control, BoardListFileListSysFileAndKeyRequest)
{
  int maps = 0, files = 0, sys = 0;
  std::vector<std::string> keyto;
  std::string askedserver;
  fakeservices().mapsreadlist = [&](const std::string&) { ++maps; };
  // Adds 1 for a call with true and nothing for a call with false.
  fakeservices().fs_readlist = [&](bool m) { files += m; };
  fakeservices().isserver = [&](const std::string& s, int& typ) {
    askedserver = s;
    typ = s == "fs" ? 1 : 3;
    return true;
  };
  fakeservices().getsysfile = [&] { ++sys; };
  fakecomposer().pgp_sendkey = [&](const std::string& to, const SendRequest& g) {
    keyto.push_back(to + "|" + g.forcebox + "|" + g.bezug);
  };
  const int32_t rec = store({"m@example.net", "x@example.net", ""});
  struct Case {
    const char* name;
    std::string abs, betreff, first;
    bool aufnehmen;
    int maps, files, sys;
  };
  ctx.mapsname = "MAPS";
  ctx.pollbox = "BOX";
  ctx.sysbetreff = "ChangeSys";
  // The first recipient's leading character separates private mail (1) from a board (A). A list
  // from the board manager needs private mail and aufnehmen, and its name must match in full
  // though not in case: "maps@BOX" counts, "MAPSX@box" does not. Lists from SYSTEM count even on a
  // board and without aufnehmen. The file list needs a sender whose server has type 1, and the sys
  // file one at the polled box.
  const std::vector<Case> cases = {
      {"board manager", "maps@BOX", "Bretter", "1me", true, 1, 0, 0},
      {"board manager, your list", "MAPS@box", "Re: your list", "1me", true, 1, 0, 0},
      {"name only begins with it", "MAPSX@box", "Bretter", "1me", true, 0, 0, 0},
      {"not accepted", "MAPS@box", "Bretter", "1me", false, 0, 0, 0},
      {"board copy", "MAPS@box", "Bretter", "Agroup", true, 0, 0, 0},
      {"system", "SYSTEM@box", "Netzbretter neu", "Agroup", false, 1, 0, 0},
      {"system list", "SYSTEM@box", "bestellbare bretter", "Agroup", false, 1, 0, 0},
      {"file server", "list@fs.example.net", "files.lst", "1me", false, 0, 1, 0},
      {"server of type 3", "list@other.example.net", "FILES.lst", "1me", false, 0, 0, 0},
      {"sys file", "news@box.example.net", "changesys", "1me", false, 0, 0, 1},
      {"sys file from elsewhere", "news@other", "changesys", "1me", false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    maps = files = sys = 0;
    THeader hd;
    hd.empfaenger = {k.first};
    hd.absender = k.abs;
    hd.betreff = k.betreff;
    hd.typ = "T";
    ctx.aufnehmen = k.aufnehmen;
    dbgo(mbase, rec);
    ctx.hdp = &hd;
    testcontrolmessage(ctx);
    EXPECT_EQ(maps, k.maps);
    EXPECT_EQ(files, k.files);
    EXPECT_EQ(sys, k.sys);
  }
  EXPECT_EQ(askedserver, "other");

  usepgp = true;
  ctx.ebest = true;
  THeader hd;
  hd.empfaenger = {"1me"};
  hd.absender = "joe@example.net";
  hd.msgid = "k@example.net";
  hd.pgpflags = fPGP_request;
  // With no pollbox set, the first call must take the box from the first station of the path, so
  // "gate!far" gives gate. The second call has a pollbox, which wins over the path, and a pgp_uid,
  // which replaces the sender as addressee.
  hd.pfad = "gate!far";
  ctx.hdp = &hd;
  ctx.pollbox = "";
  testcontrolmessage(ctx);
  hd.pgp_uid = "Joe <joe@example.net>";
  ctx.pollbox = "BOX";
  testcontrolmessage(ctx);
  // With ebest off the third call sends no key, so keyto ends with two entries.
  ctx.ebest = false;
  testcontrolmessage(ctx);
  EXPECT_EQ(keyto, (std::vector<std::string>{"joe@example.net|gate|k@example.net",
                                             "Joe <joe@example.net>|BOX|k@example.net"}));
}

TEST_F(Control, SupportConfiguration)
{
  const int32_t rec = store({"sup@example.net", "support@dunrik.example", "", "1\0\0\0\1", "settings\r\n"});
  THeader hd;
  hd.empfaenger = {"1me"};
  hd.netztyp = 2;
  hd.absender = "support@dunrik.example";
  hd.datum = "2412141030";
  hd.msgid = "sup@example.net";
  const int32_t sum = dwctlchecksum(hd.datum, hd.msgid);
  ctx.hdp = &hd;
  const std::string cfg = path("SUPPORT.CFG");
  // The old file is removed first, so finding one afterwards proves that this very call wrote it.
  auto run = [&] {
    std::filesystem::remove(cfg);
    dbgo(mbase, rec);
    testcontrolmessage(ctx);
    return std::filesystem::exists(cfg);
  };
  // The control number is the checksum times the divisor plus a remainder. The extra 1 falls into
  // the remainder and is accepted below, whereas (sum + 1) * dwctldivisor changes the quotient and
  // is refused.
  hd.dunrikctl = sum * dwctldivisor + 1;
  EXPECT_FALSE(run()) << "no support name configured";
  // The same header passes once this name is set, so the first refusal was due to the missing name
  // alone. The name matches without the sender's ".example"; for net type 20 the full address is
  // set instead.
  supportname = "support@dunrik";
  EXPECT_TRUE(run());
  EXPECT_NE(slurp(cfg).find("settings"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("SUPPORT.$$$")));
  hd.dunrikctl = (sum + 1) * dwctldivisor;
  EXPECT_FALSE(run()) << "wrong control number";
  hd.dunrikctl = sum * dwctldivisor;
  hd.netztyp = 20;
  EXPECT_FALSE(run()) << "MausTausch needs the address";
  supportadresse = "support@dunrik.example";
  hd.betreff = "SUPPORT.CFG 3";
  EXPECT_TRUE(run());
  // Address and sender are now both empty. A plain comparison would call them equal and let any
  // message without a sender replace the configuration.
  supportadresse.clear();
  hd.absender.clear();
  EXPECT_FALSE(run()) << "empty address matches nobody";
}

class Receipt : public Control {
 protected:
  int32_t storepm(const std::string& extra, const std::string& brett = std::string("1\0\0\0\1", 5))
  {
    const int32_t r = store({"r1@example.net", "joe@example.net", "BET: x\r\n" + extra, brett});
    return r;
  }
};

// Checks when an automatic receipt is sent, to whom and under which subject. The header handed
// over has no sender and no reply addresses, so those must come from the stored message.
TEST_F(Receipt, SubjectsAndAddresses)
{
  empfbest = true;
  empfbkennung = "##";
  ctx.ebest = true;
  ctx.pollbox = "BOX";
  struct Case {
    const char* name;
    std::string betreff;
    uint16_t attrib;
    std::string extra;
    std::string to, subject;  // empty to: no receipt
  };
  // The prefix is also found behind "QPC:" or "DES:" in capitals, and both parts are dropped from
  // the subject: "QPC:##Bericht" gives "E: Bericht", and "DES:##" leaves "E:" without a trailing
  // blank. An EB address counts if its host has a dot; eb@localhost falls back to the sender. A
  // receipt is not answered with another one, which would otherwise go on between two systems
  // without end.
  const std::vector<Case> cases = {
      {"requested by attribute", "Hello", attrReqEB, "", "joe@example.net", "E: Hello"},
      {"is a receipt itself", "Hello", attrReqEB | attrIsEB, "", "", ""},
      {"prefix", "##Hello", 0, "", "joe@example.net", "E: Hello"},
      {"QPC and prefix", "QPC:##Bericht", 0, "", "joe@example.net", "E: Bericht"},
      {"DES and prefix", "DES:##", 0, "", "joe@example.net", "E:"},
      {"prefix case matters", "qpc:##x", 0, "", "", ""},
      {"receipt address", "##x", 0, "EB: eb@example.org\r\n", "eb@example.org", "E: x"},
      {"receipt address without dot", "##x", 0, "EB: eb@localhost\r\n", "joe@example.net", "E: x"},
      {"reply-to", "##x", 0, "ANTWORT-AN: rt@example.org\r\n", "rt@example.org", "E: x"},
      {"forwarder", "##x", 0, "WAB: fw@example.org\r\n", "fw@example.org", "E: x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    dosendcalls.clear();
    const int32_t rec = store({"r1@example.net", "joe@example.net", "BET: " + k.betreff + "\r\n" + k.extra,
                               std::string("1\0\0\0\1", 5)});
    THeader hd;
    hd.empfaenger = {"1me"};
    hd.betreff = k.betreff;
    hd.attrib = k.attrib;
    dbgo(mbase, rec);
    ctx.hdp = &hd;
    testcontrolmessage(ctx);
    if (k.to.empty()) {
      EXPECT_TRUE(dosendcalls.empty());
      continue;
    }
    ASSERT_EQ(dosendcalls.size(), 1u);
    const SendRequest& a = dosendcalls[0];
    EXPECT_EQ(a.empfaenger, k.to);
    EXPECT_EQ(a.betreff, k.subject);
    EXPECT_TRUE(a.pm && a.is_temp && !a.is_file && !a.edit && !a.binary && !a.sendbox && !a.betreffbox && !a.dwid);
    EXPECT_EQ(a.sendflags, 2);
    EXPECT_TRUE(a.signat.empty());
    EXPECT_FALSE(a.sdata.has_value());
    // These flags mark a receipt sent without the user. The command in the next test sets pmreply
    // instead and forces no box.
    EXPECT_TRUE(a.isebest && a.automessaging && !a.pmreply && !a.controlmsg);
    EXPECT_EQ(a.forcebox, "BOX");
    EXPECT_EQ(a.bezug, "r1@example.net");
    const std::string text = slurp(dospath(a.datei));
    EXPECT_NE(text.find("<r1@example.net>"), std::string::npos);
    EXPECT_NE(text.find("automatic receipt by Tamrix"), std::string::npos);
  }
  // The request attribute and ctx.ebest are both still set, so this shows that the global switch
  // overrides them.
  empfbest = false;
  dosendcalls.clear();
  THeader hd;
  hd.empfaenger = {"1me"};
  hd.attrib = attrReqEB;
  ctx.hdp = &hd;
  testcontrolmessage(ctx);
  EXPECT_TRUE(dosendcalls.empty()) << "automatic receipts are off";
}

TEST_F(Receipt, CommandOnBoardMessageAndLongPath)
{
  addnewbrett("Ade/test", "", "BOX", 14, 0, 0);
  // Builds the key from the current row of bbase, so it has to follow addnewbrett directly. The A
  // in front of the name is the board type, which is why the receipt shows "de/test".
  const std::string key = mbrettd('A', bbase);
  std::string pfad;
  // Ten stations of 8 characters, two of 9 and "end" make 101. With the 13 characters of the label
  // the path cannot fit into 78 columns; the first line has room for 65, which is eight stations
  // (64).
  for (int i = 0; i < 12; ++i) pfad += "system" + std::to_string(i) + "!";
  pfad += "end";
  const int32_t rec = store({"r1@example.net", "joe@example.net", "BET: ##Hi\r\nROT: " + pfad + "\r\nX-DW-NTP: 20\r\n", key}, 20);
  dbgo(mbase, rec);
  empfang_bestaetigen("");
  ASSERT_EQ(dosendcalls.size(), 1u);
  const SendRequest& a = dosendcalls[0];
  EXPECT_TRUE(a.pmreply);
  EXPECT_EQ(a.forcebox, "");
  EXPECT_EQ(a.replypath, pfad);
  EXPECT_EQ(a.betreff, "E: Hi");
  const std::string text = slurp(dospath(a.datei));
  EXPECT_NE(text.find("## receipt by Tamrix"), std::string::npos);
  EXPECT_NE(text.find("Board      : de/test\r\n"), std::string::npos);
  EXPECT_NE(text.find("Size       : 6 bytes"), std::string::npos);
  // The path is broken after a "!" and continued under the label.
  const size_t p = text.find("Path       : ");
  ASSERT_NE(p, std::string::npos);
  const std::string first = text.substr(p, text.find("\r\n", p) - p);
  EXPECT_LE(first.size(), 78u);
  EXPECT_EQ(first.back(), '!');
  EXPECT_NE(text.find("\r\n             system"), std::string::npos);

  dosendcalls.clear();
  // Turns the stored message into one whose board key starts with $. The command must refuse it
  // with error 307 and send nothing. The list also shows that the first command raised no error.
  dbwritenstr(mbase, mb_brett, std::string("$\0\0\0\1", 5));
  empfang_bestaetigen("");
  EXPECT_TRUE(dosendcalls.empty());
  EXPECT_EQ(rerrors, std::vector<int>{307});
}

class OwnCommands : public Control {
 protected:
  void SetUp() override
  {
    Control::SetUp();
    // The user's own address at the ZConnect server BOX: me@BOX.example.
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "Boxname", "BOX");
      dbwriteint(d, "Netztyp", 2);
      dbwritestr(d, "Username", "me");
      dbwritestr(d, "Domain", ".example");
      dbflush(d);
    });
    addnewbrett("Agroup", "", "BOX", 14, 0, 0);
    key = mbrettd('A', bbase);
  }
  // The default sender differs from the user's address in case alone, so the commands must compare
  // without regard to case. Together with the line "EMP: group" from store() the message has three
  // recipients, and it has two references, parent@x being the last. The new record stays current
  // for the command that follows.
  int32_t own(int32_t nt, const std::string& abs = "ME@box.example")
  {
    return store({"own@box.example", abs,
                  "EMP: other.group\r\nEMP: third.group\r\nBEZ: first@x\r\nBEZ: parent@x\r\n", key}, nt);
  }
  std::string key;
};

TEST_F(OwnCommands, CancelByNetType)
{
  // The order of the three commands fixes the indexes into dosendcalls below: 0 is net type 40, 1
  // is net type 2 and 2 is net type 20.
  own(40);
  cancelmessage();
  own(2);
  cancelmessage();
  own(20);
  cancelmessage();
  ASSERT_EQ(dosendcalls.size(), 3u);
  const SendRequest& rfc = dosendcalls[0];
  EXPECT_FALSE(rfc.pm);
  EXPECT_EQ(rfc.datei, "CANCEL.DWS");
  EXPECT_FALSE(rfc.is_temp);
  EXPECT_EQ(rfc.empfaenger, "Agroup");
  EXPECT_EQ(rfc.betreff, "cancel <own@box.example>");
  EXPECT_TRUE(rfc.dwid && !rfc.edit && !rfc.sendbox && !rfc.binary && !rfc.betreffbox);
  EXPECT_EQ(rfc.sendflags, 2);
  EXPECT_TRUE(rfc.controlmsg);
  EXPECT_EQ(rfc.bezug, "own@box.example");
  EXPECT_EQ(rfc.beznet, 40);
  EXPECT_EQ(rfc.sendempflist, (TStringList{"other.group", "third.group"}));
  const SendRequest& zc = dosendcalls[1];
  // For net type 2 the addressee is the bare board type, and the board's name moves to the front
  // of the recipient list. For net type 40 the full "Agroup" is the addressee, and the list holds
  // the other two groups.
  EXPECT_EQ(zc.empfaenger, "A");
  EXPECT_EQ(zc.sendempflist, (TStringList{"group", "other.group", "third.group"}));
  EXPECT_EQ(zc.betreff, "cancel <own@box.example>");
  const SendRequest& maus = dosendcalls[2];
  // For net type 20 the cancel does not go to the board: it is private mail to MAUS at the user's
  // server, with the id and the command in its text.
  EXPECT_TRUE(maus.pm && maus.is_temp && !maus.dwid);
  EXPECT_EQ(maus.empfaenger, "MAUS@BOX");
  EXPECT_EQ(maus.betreff, "<Maus-Direct-Command>");
  EXPECT_EQ(slurp(dospath(maus.datei)), "#own@box.example\r\nBX\r\n");
  EXPECT_TRUE(rerrors.empty());
}

TEST_F(OwnCommands, RefusedCommands)
{
  struct Case {
    const char* name;
    int32_t nt;
    std::string abs;
    std::string brett;
    int32_t unversandt;
    int cancelerr, supersedeerr;
  };
  // Each case breaks one condition and keeps the others, so the error number shows which check
  // refused. An empty brett keeps the board key that own() stored.
  const std::vector<Case> cases = {
      {"unsent", 40, "me@box.example", "", 1, 439, 447},
      {"foreign", 40, "eve@example.org", "", 0, 312, 319},
      {"net cannot", 10, "me@box.example", "", 0, 314, 318},
      {"private mail", 40, "me@box.example", std::string("1\0\0\0\1", 5), 0, 311, 317},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    own(k.nt, k.abs);
    if (!k.brett.empty()) dbwritenstr(mbase, mb_brett, k.brett);
    dbwritenint(mbase, mb_unversandt, k.unversandt);
    rerrors.clear();
    cancelmessage();
    ersetzemessage();
    EXPECT_EQ(rerrors, (std::vector<int>{k.cancelerr, k.supersedeerr}));
  }
  EXPECT_TRUE(dosendcalls.empty());
  // An own message by its flag, whatever the sender.
  own(40, "eve@example.org");
  dbwritenint(mbase, mb_flags, 0x100);
  cancelmessage();
  EXPECT_EQ(dosendcalls.size(), 1u);
}

TEST_F(OwnCommands, Supersede)
{
  own(40);
  ersetzemessage();
  ASSERT_EQ(dosendcalls.size(), 1u);
  const SendRequest& a = dosendcalls[0];
  EXPECT_FALSE(a.pm || a.is_temp || a.binary || a.betreffbox);
  EXPECT_TRUE(a.edit && a.sendbox && a.dwid);
  EXPECT_EQ(a.empfaenger, "Agroup");
  EXPECT_EQ(a.betreff, "Subject");
  EXPECT_EQ(a.sendflags, 0);
  // The replacement refers to the last BEZ line of the old message, its parent, and so takes the
  // old message's place in the thread. A cancel refers to the message itself.
  EXPECT_EQ(a.bezug, "parent@x");
  EXPECT_EQ(a.sendempflist, (TStringList{"other.group", "third.group"}));
  // Both ASSERTs stop the test before sdata or orghdp is used, since reading through an empty one
  // would be undefined.
  ASSERT_TRUE(a.sdata.has_value());
  EXPECT_EQ(a.sdata->ersetzt, "own@box.example");
  ASSERT_NE(a.sdata->orghdp, nullptr);
  EXPECT_EQ(a.sdata->orghdp->msgid, "own@box.example");
  EXPECT_EQ(slurp(dospath(a.datei)), "text\r\n");
}

TEST_F(OwnCommands, UnknownServer)
{
  // An unknown server gives an empty address and error 109 with the name as its text, so a caller
  // has to expect an empty result.
  EXPECT_EQ(getboxadresse("NOWHERE"), "");
  EXPECT_EQ(rerrors, std::vector<int>{109});
  EXPECT_EQ(rerrtext, "NOWHERE");
  EXPECT_EQ(getboxadresse("box"), "me@BOX.example");  // the row of BOX, found in capitals
}

}  // namespace
}  // namespace dunrik
