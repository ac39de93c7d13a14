/*
 * Pins the values the settings start with: table defaults and number ranges by key, the time zone
 * taken from the system, and the records that have no single key. findsetting finds a table entry
 * and settingdefault works out its value at the time of the call, so ownpath and deutsch must be
 * set before; resetsettings writes the defaults into the global variables. Those globals, the
 * clock and TZ belong to the whole process, so a test that moves them must set them again before
 * it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <variant>

#include "base/datetime.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "fixedclock.h"
#include "basefakes.h"

namespace dunrik {
namespace {

// A default as text: flags J/N, numbers in decimal, texts as they are.
std::string deftext(std::string_view key)
{
  // An unknown key gives a text that equals no default, so a misspelt row fails in the comparison
  // instead of following a null pointer.
  const SettingDef* s = findsetting(key);
  if (!s) return "<no key>";
  // The value needs a name of its own, because get_if returns pointers into it.
  const auto d = settingdefault(*s);
  if (const bool* b = std::get_if<bool>(&d)) return *b ? "J" : "N";
  if (const int64_t* n = std::get_if<int64_t>(&d)) return std::to_string(*n);
  return std::get<std::string>(d);
}

// Every key of the main configuration file with its default.
TEST(SettingsDefaults, EveryKeyHasItsDefault)
{
  // The directory defaults are built from ownpath, so a fixed value makes them comparable: with
  // "TEMP\" added it gives the TempDir row.
  const std::string saved = ownpath;
  ownpath = "/home/p/.dunrik\\";
  deutsch = true;
  // The text form also guards a flag's kind: a flag that became a number would give "1" and no
  // longer match "J".
  struct Row {
    const char* key;
    const char* def;
  };
  const Row rows[] = {
      // flags with default J
      {"ShowUngelesen", "J"}, {"ShowMsgDatum", "J"}, {"ListVollbild", "J"}, {"ListUhr", "J"},
      {"ListWrap", "J"}, {"AutoCPgDn", "J"}, {"SoftSaver", "J"}, {"ShowLogin", "J"},
      {"ArchivVermerk", "J"}, {"Dunrik-Tearline", "J"}, {"UserSlash", "J"}, {"HayesBefehle", "J"},
      {"GrossWandeln", "J"}, {"EmpfangsBestaetigung", "J"}, {"TrennzeilenAlle", "J"}, {"Maus", "J"},
      {"NewUserIBM", "J"}, {"KommPfeile", "J"}, {"ListAutoScroll", "J"}, {"UserbrettBox", "J"},
      {"ShowRealnames", "J"}, {"ListHighlight", "J"}, {"Feiertage", "J"}, {"PGP-Batchmode", "J"},
      {"PGP-AutoPM", "J"}, {"PGP-MIME", "J"}, {"NetcallUnmark", "J"}, {"QuoteColors", "J"},
      {"Brettkommentar", "J"}, {"RTA-Standard", "J"}, {"MausLimit", "J"}, {"MausStatus", "J"},
      {"RFC1522", "J"}, {"BinMultipart", "J"}, {"AutoDiff", "J"}, {"ShowFidoto", "J"},
      {"AutoTIC", "J"}, {"KeepRequests", "J"}, {"AutoUpload", "J"}, {"AutoDownload", "J"},
      {"TermStatus", "J"}, {"ShowMsgSize", "J"},
      // a sample of the flags with default N
      {"Enable-UTF8", "N"}, {"ListEndCR", "N"}, {"DelViewTmp", "N"}, {"BlackSaver", "N"},
      {"VESA-DPMS", "N"}, {"ReHochN", "N"}, {"ArchivLoeschen", "N"}, {"12:00", "N"},
      {"ScrSaverPW", "N"}, {"Shell-Showpar", "N"}, {"PGP-Logfile", "N"}, {"Blindensupport", "N"},
      {"InterruptLogin", "N"}, {"ZC-ISO", "N"}, {"BinMIME", "N"}, {"MIMEqp", "N"},
      {"RFCAppendOldSubject", "N"}, {"KeepVia", "N"}, {"fido-pgp", "N"}, {"uucp-pgp", "N"},
      {"EditVollbild", "N"}, {"ShowMsgPath", "N"}, {"ShowMsgID", "N"}, {"askreplyto", "N"},
      {"4D-Pointlist", "N"}, {"LongNames", "N"}, {"UShrinkHeader", "N"},
      // value keys
      {"ExtraktTyp", "1"}, {"Brettanzeige", "0"}, {"Lister", ""},
      {"ViewerSave", ".BMP.GIF.JPG.PCX.IFF.PDF"}, {"ViewerLister", ".TXT.ASC"}, {"ViewerVirscan", ""},
      {"Editor", "Q.EXE"}, {"ExtEditor", "1"}, {"StdHaltezeit", "14"}, {"StdUserHaltezeit", "0"},
      {"QuoteBreak", "79"}, {"Quote", "> "}, {"ScreenLines", "25"}, {"ScreenCols", "80"},
      {"ScreenSaver", "300"}, {"Useraufnahme", "3"}, {"NeuUserGruppe", "1"}, {"MaxBinarySave", "20"},
      {"MaxNetMsgs", "20000"}, {"TempDir", "/home/p/.dunrik\\TEMP\\"},
      {"ExtractDir", "/home/p/.dunrik\\FILES\\"}, {"SendfileDir", "/home/p/.dunrik\\SEND\\"},
      {"LogDir", "/home/p/.dunrik\\LOG\\"}, {"FileDir", "/home/p/.dunrik\\FILES\\"},
      {"ArchivBretter", ""}, {"MinMB", "4"}, {"LPT", "1"}, {"PrinterName", "lp"},
      {"DruckProg", "lpt"}, {"DruckerInit", ""}, {"DruckerExit", "^L"}, {"Seitenlaenge", "65"},
      {"FormFeed", "^L"}, {"DruckRand", "0"}, {"EditBackup", "BAK"}, {"EditCharset", "IBM437"},
      {"AbsenderAnzeige", "0"}, {"Environment", "0"}, {"ReadMode", "2"}, {"Trennzeichen", "-"},
      {"Doppelklick", "7"}, {"MausWheel", "3"}, {"Organisation", ""}, {"HeaderCustom1", ""},
      {"HeaderCustom2", ""}, {"SaveType", "0"}, {"Maxcrosspost", "10"}, {"Waehrung", "DM"},
      {"GebNoconn", "0"}, {"PGP-UserID", ""}, {"PGP-Version", "2.6.x"},
      {"PGP-GPGEncodingOptions", ""}, {"TrennKommentar", "3"}, {"MsgFeldTausch", "FGDAEB"},
      {"UsrFeldTausch", "FHGBAK"}, {"RTA-Mode", "141"}, {"RTA-OwnAddresses", ""},
      {"RTA-NoOwnAddresses", ""}, {"Post", ""}, {"Telefon", ""}, {"Homepage", ""},
      {"Vorwahl", "49-631"}, {"IntVorwahl", "00"}, {"NatVorwahl", "0"}, {"BrettEmpfaenger", "Alle"},
      {"ISDN1-Int", "241"}, {"ISDN1-EAZ", "0"}, {"ISDN1-Controller", "0"},
      {"ISDN1-MSN-Incoming", ""}, {"ISDN1-MSN-Outgoing", ""}, {"TermPort", "0"}, {"TermBaud", "0"},
      {"TermInit", "ATZ"}, {"UnEscape", ""}, {"Pointliste", ""}, {"Pointdiff", ""},
      {"DefaultFidoNet", "240"}, {"DefaultFidoNode", "0"},
      {"DefaultBox", ""},  // the second file's key, read by the main file too
  };
  // EXPECT goes on after a mismatch, so one run lists all the rows that differ.
  for (const Row& r : rows) EXPECT_EQ(deftext(r.key), r.def) << r.key;

  // The default follows the language at the time of the call; no reset is needed to get from
  // "Alle" to "All".
  deutsch = false;
  EXPECT_EQ(deftext("BrettEmpfaenger"), "All");
  deutsch = true;

  // Clamps the reader applies.
  const auto range = [](std::string_view key) {
    // The entry is used without a null check, so this is only for keys the table has.
    const SettingDef* s = findsetting(key);
    return std::pair{s->min, s->max};
  };
  EXPECT_EQ(range("LPT"), (std::pair<int64_t, int64_t>{1, 5}));
  EXPECT_EQ(range("TrennKommentar"), (std::pair<int64_t, int64_t>{1, 3}));
  EXPECT_EQ(range("MausWheel"), (std::pair<int64_t, int64_t>{1, 120}));
  EXPECT_EQ(range("Doppelklick"), (std::pair<int64_t, int64_t>{1, 50}));
  // This is the full range of an unsigned 16-bit number; StdHaltezeit below has that of a signed
  // one.
  EXPECT_EQ(range("ScreenSaver"), (std::pair<int64_t, int64_t>{0, 65535}));
  EXPECT_EQ(range("StdHaltezeit"), (std::pair<int64_t, int64_t>{-32768, 32767}));
  // ownpath goes back first, because resetsettings builds directories such as fidopath from it.
  ownpath = saved;
  resetsettings();
}

// The time zone comes from the system's (TZ here), summer time included;
// a clock in UTC gives W+0.
TEST(SettingsDefaults, TimeZoneFromTheSystem)
{
  // The value is copied, as setenv may invalidate the pointer. Afterwards old serves only to tell
  // an unset TZ from an empty one.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // TZ counts hours west of UTC as positive, so the sign turns round: CET-1 becomes W+1 and EST5
  // becomes W-5. Where a rule for summer time applies the letter is S and the offset an hour
  // higher, S+2 and S-4 in July. IST-5:30 has no such rule and stays W in July.
  const struct {
    const char* tz;
    int month;
    const char* zone;
  } cases[] = {{"UTC0", 1, "W+0"},
               {"UTC0", 7, "W+0"},
               {"CET-1CEST,M3.5.0,M10.5.0/3", 1, "W+1"},
               {"CET-1CEST,M3.5.0,M10.5.0/3", 7, "S+2"},
               {"EST5EDT,M3.2.0,M11.1.0", 1, "W-5"},
               {"EST5EDT,M3.2.0,M11.1.0", 7, "S-4"},
               {"IST-5:30", 7, "W+5:30"},
               {"NST3:30NDT,M3.2.0,M11.1.0", 1, "W-3:30"},
               {"NPT-5:45", 1, "W+5:45"}};
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    // The order matters: tzset makes the C library read the new TZ, the clock then fixes the date,
    // and only then does resetsettings work out the zone. The 15th of January and of July lie well
    // inside winter and summer time under both the European and the American rules.
    tzset();
    setfixedclock(2026, c.month, 15, 12, 0, 0);
    resetsettings();
    EXPECT_EQ(dwtimezone(), c.zone) << c.tz << " " << c.month;
    // The decoded flag must agree with the letter in front.
    EXPECT_EQ(decodetimezone().isdst, c.zone[0] == 'S') << c.tz;
  }
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The library needs another tzset after the variable is put back. The settings are reset last,
  // so that they follow the real zone and clock and not those of the last row.
  tzset();
  resetwallclock();
  resetsettings();
}

TEST(SettingsDefaults, StructuredSettings)
{
  resetsettings();
  // Serial ports: bases and interrupts, the fifth without them and with
  // its own flags.
  const uint16_t ports[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0};
  const uint8_t irqs[] = {4, 3, 4, 3, 0};
  // The array counts from 0 but the ports from 1, so comn[0] is set up as "Serial Port:1".
  for (int i = 0; i < 5; ++i) {
    const ComRec& c = comn[i];
    EXPECT_EQ(c.cport, ports[i]) << i;
    EXPECT_EQ(c.cirq, irqs[i]) << i;
    EXPECT_EQ(c.minit, "ATZ");
    EXPECT_EQ(c.mexit, "");
    EXPECT_EQ(c.mdial, "ATDT");
    EXPECT_EQ(c.mcomminit, "Serial Port:" + std::to_string(i + 1) + " Speed:115200");
    EXPECT_EQ(c.warten, 5);
    EXPECT_TRUE(c.postsperre);
    EXPECT_TRUE(c.userts);
    EXPECT_EQ(c.tlevel, 2);
    EXPECT_FALSE(c.fossil);
    EXPECT_FALSE(c.u16550);
    // ring is on for the first four ports and igcts only for the fifth.
    EXPECT_EQ(c.ring, i < 4) << i;
    EXPECT_EQ(c.igcts, i == 4) << i;
    EXPECT_FALSE(c.igcd);
  }

  // Goes through every key of every group, so an entry added later must start out empty too, with
  // only vollbild on.
  for (const TFKey& group : fkeys)
    for (const FKeyEntry& k : group) {
      EXPECT_TRUE(k.vollbild);
      EXPECT_TRUE(k.menue.empty() && k.prog.empty());
      EXPECT_FALSE(k.warten || k.bname || k.listout || k.autoexec);
      EXPECT_EQ(k.speicher, 0);
    }

  // The names after "$" are still unreplaced in the defaults.
  EXPECT_EQ(unpacker.unarc, "pkxarc $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unlzh, "lha e $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unzoo, "zoo -e $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unzip, "pkunzip $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unarj, "arj e $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unpak, "pak e $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.undwc, "dwc e $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unhyp, "hyper -x $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unsqz, "sqz e $ARCHIV $DATEI");
  EXPECT_EQ(unpacker.unrar, "rar e $ARCHIV $DATEI");

  // The outer pair of braces is needed because std::array wraps a plain array. The comparison
  // below covers all twelve numbers at once.
  const std::array<std::array<int32_t, 2>, 6> limits = {
      {{10000, 0}, {16384, 16384}, {0, 0}, {16384, 16384}, {20000, 20000}, {20000, 0}}};
  EXPECT_EQ(pmlimits, limits);

  EXPECT_EQ(pmcrypt[0].name, "PC-DES");
  EXPECT_EQ(pmcrypt[0].encode, "echo $KEY|pc-des $INFILE");
  EXPECT_EQ(pmcrypt[0].decode, "echo $KEY|pc-des $INFILE");
  // The flag is set for the unnamed entries as well, not only for the one filled in.
  for (const auto& p : pmcrypt) EXPECT_TRUE(p.binary);
  EXPECT_EQ(pmcrypt[1].name, "");

  EXPECT_EQ(viewers[0].ext, "GIF");
  EXPECT_EQ(viewers[2].prog, "VPIC.EXE $FILE");
  // The entry after the last default viewer has no extension.
  EXPECT_EQ(viewers[3].ext, "");
  EXPECT_EQ(extraktheader.anz, 0);
  EXPECT_TRUE(zc_xposts);
  EXPECT_TRUE(trennall);
  EXPECT_TRUE(aamsg && aabrett && !aauser);
  // Compared with the current ownpath, so the check holds wherever the tests run.
  EXPECT_EQ(fidopath, ownpath + "FIDO\\");
  EXPECT_EQ(quotechar, "> ");
  EXPECT_EQ(screenlines, 25);
  EXPECT_EQ(screenwidth, 80);
  EXPECT_EQ(defaultbox, "");
  EXPECT_EQ(deffidobox, "");
}

}  // namespace
}  // namespace dunrik
