// The phone-charge model: the zone and tariff readers on small files, the
// writer's formats and a round trip of the defaults, what a load writes
// (and keeps), the zone of a number, the cost of a call, the holiday day
// types against ncal's Easter dates, and the fee test's dialogues.
#include "config/phone/charges.h"
#include "config/phone/phonezones.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "base/calendar.h"
#include "base/settings.h"
#include "../platform/scratch.h"
#include "config_fixture.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::slurp;

std::vector<std::string> lines(const std::string& text)
{
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string s;
  while (std::getline(in, s)) v.push_back(s);
  return v;
}

class PhoneZones : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    vorwahl = "49-631";
    natvorwahl = "0";
  }
  void spit(const std::string& name, const std::string& text) const { std::ofstream(dir + "/" + name, std::ios::binary) << text; }
  static PhoneTables defaults()
  {
    PhoneTables t;
    defaultzones(t);
    defaulttariffs(t);
    return t;
  }
};

TEST_F(PhoneZones, TheZoneReader)
{
  std::string twenty = "Dummy=\n\n";
  for (int i = 1; i <= 20; ++i) twenty += "Zone=Z" + std::to_string(i) + "\n0" + std::to_string(i) + "\n\n";
  std::string many = "Dummy=\n\nZone=Many\n";
  for (int i = 0; i < 1000; ++i) many += std::to_string(1000 + i) + (i % 10 == 9 ? "\n" : " ");
  struct Case {
    std::string file;
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
  };
  const Case cases[] = {
      // The "Dummy=" block is skipped; a key other than "zone" is ignored;
      // a comment line counts as a line without "=".
      {"## head = comment\n\nDummy=\nFoo=1\n\nZone=A\nX=1\n0621 030 \n  0711\n\n#Zone=C\nZone=B\n\nZone=Last",
       {"A", "B"}, {3, 0}},
      // A zone line that is the very last line starts nothing; the last
      // prefix line at the end of the file still counts.
      {"Dummy=\n\nzONE=  Spaced  \n0621\n030", {"Spaced"}, {2}},
      {twenty, {"Z1", "Z2", "Z3", "Z4", "Z5", "Z6", "Z7", "Z8", "Z9", "Z10", "Z11", "Z12", "Z13", "Z14", "Z15", "Z16", "Z17"},
       std::vector<std::size_t>(17, 1)},
      {many, {"Many"}, {945}},
      {"no equals sign anywhere\n", {}, {}},
  };
  for (const Case& c : cases) {
    PhoneTables t;
    parsezonefile(lines(c.file), t);
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
    for (const PhoneZone& z : t.zones) {
      names.push_back(z.komment);
      counts.push_back(z.ph.size());
    }
    EXPECT_EQ(names, c.names) << c.file.substr(0, 60);
    EXPECT_EQ(counts, c.counts) << c.file.substr(0, 60);
  }
  PhoneTables t;
  parsezonefile(lines(cases[0].file), t);
  EXPECT_EQ(t.zones[0].ph, (std::vector<std::string>{"0621", "030", "0711"}));
}

TEST_F(PhoneZones, TheTariffReader)
{
  PhoneTables t;
  t.zones.resize(3);
  std::string file = "## comment\n\n[mo,DI]\n08:00-17:59 90/12 26/12\n08-00-17:59 1/1\n"
                     "18:00-07:59 abc 5/6/7 1.5/2/3/4 7/7\n\n[So,Xx,F3]\n";
  for (int i = 0; i < 13; ++i) file += "00:00-00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 1/1\n";
  for (int i = 0; i < 10; ++i) file += "\n[Fr]\n";
  parsetarifffile(lines(file), t);
  ASSERT_EQ(t.tables.size(), 10u);  // the eleventh table is dropped
  const TarifTable& a = t.tables[0];
  EXPECT_EQ(a.wochentag, (std::array<bool, kDayTypes>{true, true, false, false, false, false, false, false, false, false}));
  ASSERT_EQ(a.zeitbereich.size(), 2u);  // the line without ":" in third place is skipped
  EXPECT_EQ(a.zeitbereich[0].von, "08:00");
  EXPECT_EQ(a.zeitbereich[0].bis, "17:59");
  struct Case {
    int window, zone;
    TarifRec want;
  };
  const Case cases[] = {
      {0, 1, {90, 12, 0}}, {0, 2, {26, 12, 0}}, {0, 3, {0, 0, 0}},  // a missing word leaves zeros
      {1, 1, {0, 0, 0}},                                           // a word without digits
      {1, 2, {5, 6, 7}},   {1, 3, {1.5, 2, 3}},                     // the fourth part and word ignored
  };
  for (const Case& c : cases)
    EXPECT_EQ(a.zeitbereich[static_cast<std::size_t>(c.window)].tarif[static_cast<std::size_t>(c.zone - 1)], c.want)
        << c.window << " " << c.zone;
  EXPECT_EQ(a.zeitbereich[1].tarif[3], TarifRec{});  // beyond the zones
  const TarifTable& b = t.tables[1];
  EXPECT_TRUE(b.wochentag[6] && b.wochentag[9]);
  EXPECT_EQ(b.zeitbereich.size(), 12u);  // the thirteenth window is dropped
  EXPECT_EQ(b.zeitbereich[11].bis, "00:11");
  EXPECT_TRUE(t.tables[9].zeitbereich.empty());
  // Values out of range are clamped.
  parsetarifffile(lines("[Mo]\n00:00-23:59 99999/-5/12345\n"), t);
  EXPECT_EQ(t.tables[0].zeitbereich[0].tarif[0], (TarifRec{9999, 0, 9999}));
}

// Window lines that cannot be read are named by their line numbers and
// left out; the windows around them and the next table are used.
TEST_F(PhoneZones, UnreadableWindowLinesAreNamed)
{
  PhoneTables t;
  t.zones.resize(1);
  const std::string file = "[Mo]\n08:00-11:59 90/12\n08:0 -18:00 60/12\n12:00-17:59 30/12\n"
                           "24:00-25:00 1/1\n12:00-17:5x 1/1\nsomething else\n\n[Di]\n00:00-23:59 5/12\n";
  parsetarifffile(lines(file), t);
  EXPECT_EQ(t.badlines, (std::vector<int>{3, 5, 6, 7}));
  ASSERT_EQ(t.tables.size(), 2u);
  ASSERT_EQ(t.tables[0].zeitbereich.size(), 2u);
  EXPECT_EQ(t.tables[0].zeitbereich[1].von, "12:00");
  EXPECT_EQ(t.tables[0].zeitbereich[1].tarif[0], (TarifRec{30, 12, 0}));
  EXPECT_EQ(t.tables[1].zeitbereich.size(), 1u);
  // A new reading starts with no line named.
  parsetarifffile(lines("[Mo]\n00:00-23:59 1/1\n"), t);
  EXPECT_TRUE(t.badlines.empty());
}

TEST_F(PhoneZones, TheWriterAndARoundTripOfTheDefaults)
{
  const std::pair<TarifRec, std::string> words[] = {
      {{150, 12, 0}, "150/12"},   {{16.7, 12, 5}, "16.700/12/5"}, {{5.63, 12, 0}, "5.630/12"},
      {{5.999, 1, 0}, "6/1"},     {{0, 0, 0}, "0/0"},             {{2.5, 7, 0}, "2.500/7"},
  };
  for (const auto& [r, want] : words) EXPECT_EQ(tariffword(r), want);

  const PhoneTables t = defaults();
  ASSERT_EQ(t.zones.size(), 16u);
  const std::vector<std::string> z = zonefilelines(t);
  ASSERT_GE(z.size(), 8u);
  EXPECT_EQ(z[0].substr(0, 3), "## ");
  EXPECT_EQ(std::vector<std::string>(z.begin() + 1, z.begin() + 7),
            (std::vector<std::string>{"", "Dummy=", "", "Zone=Fernzone", "", "Zone=Welt 4"}));
  const auto euro = std::find(z.begin(), z.end(), "Zone=Euro 1 (8-18/18-8)");
  ASSERT_NE(euro, z.end());
  EXPECT_EQ(euro[1], "31- 32- 33- 41- 43- 44- 45- 46- ");
  EXPECT_EQ(euro[3], "377- ");
  EXPECT_EQ(euro[4], "");
  const std::vector<std::string> tf = tarifffilelines(t);
  EXPECT_EQ(tf[2], "[Mo,Di,Mi,Do,Fr]");
  EXPECT_EQ(tf[3], "05:00-07:59 20/12 2.310/12 150/12 45/12 21.500/12 21.500/12 21.500/12 30/12 16.700/12 10/12 "
                   "9/12 9/12 5.630/12 5.460/12 3/12 2.600/12");
  EXPECT_EQ(std::count(tf.begin(), tf.end(), "[Sa,So]"), 1);
  EXPECT_EQ(std::count(tf.begin(), tf.end(), "[F1]"), 1);

  ASSERT_TRUE(writephonezones(t));
  PhoneTables back;
  readphonezones(back);
  EXPECT_FALSE(back.defaulted);
  ASSERT_EQ(back.zones.size(), t.zones.size());
  for (std::size_t k = 0; k < t.zones.size(); ++k) {
    EXPECT_EQ(back.zones[k].komment, t.zones[k].komment);
    EXPECT_EQ(back.zones[k].ph, t.zones[k].ph);
  }
  ASSERT_EQ(back.tables.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.tables[i].wochentag, t.tables[i].wochentag);
    ASSERT_EQ(back.tables[i].zeitbereich.size(), t.tables[i].zeitbereich.size());
    for (std::size_t w = 0; w < t.tables[i].zeitbereich.size(); ++w) {
      EXPECT_EQ(back.tables[i].zeitbereich[w].von, t.tables[i].zeitbereich[w].von);
      EXPECT_EQ(back.tables[i].zeitbereich[w].tarif, t.tables[i].zeitbereich[w].tarif);
    }
  }
  EXPECT_EQ(t.tables[0].zeitbereich.size(), 10u);
  EXPECT_EQ(t.tables[1].zeitbereich.size(), 4u);
  EXPECT_EQ(t.tables[2].zeitbereich.size(), 7u);
}

TEST_F(PhoneZones, ALoadWritesTheDefaultsAndKeepsAnOldTariffFile)
{
  const std::string zones = dir + "/gebuehr.dat", tariffs = dir + "/tarife.dat";
  // Nothing there: both files come from the defaults.
  loadphonezones();
  EXPECT_TRUE(phonesloaded);
  EXPECT_EQ(phonetables.zones.size(), 16u);
  EXPECT_EQ(phonetables.tables.size(), 3u);
  freephonezones();
  EXPECT_TRUE(fs::exists(zones));
  EXPECT_TRUE(fs::exists(tariffs));
  EXPECT_FALSE(fs::exists(dir + "/tarife.BAK"));
  // Both there: read as they are, nothing written.
  spit("gebuehr.dat", "Dummy=\n\nZone=Home\n\nZone=Away\n\nZone=Near\n0621\n\n");
  spit("tarife.dat", "[Mo,Di,Mi,Do,Fr,Sa,So]\n00:00-23:59 60/10 30/20 90/5\n\n");
  const std::string mine = slurp(tariffs);
  PhoneTables t;
  loadphonezones(t);
  EXPECT_EQ(t.zones.size(), 3u);
  EXPECT_EQ(t.tables.size(), 1u);
  EXPECT_EQ(slurp(tariffs), mine);
  EXPECT_EQ(slurp(zones), "Dummy=\n\nZone=Home\n\nZone=Away\n\nZone=Near\n0621\n\n");
  // Only the zone file: its zones, the default tariffs, both written.
  fs::remove(tariffs);
  loadphonezones(t);
  EXPECT_EQ(t.zones.size(), 3u);
  EXPECT_EQ(t.tables.size(), 3u);
  EXPECT_NE(slurp(tariffs).find("[Sa,So]"), std::string::npos);
  EXPECT_NE(slurp(zones).find("Zone=Near\r\n0621 \r\n"), std::string::npos);
  // Only the tariff file: it is kept as a backup before the defaults.
  fs::remove(zones);
  spit("tarife.dat", mine);
  loadphonezones(t);
  EXPECT_EQ(t.zones.size(), 16u);
  EXPECT_EQ(slurp(dir + "/tarife.BAK"), mine);
  EXPECT_NE(slurp(tariffs), mine);
}

TEST_F(PhoneZones, TheZoneOfANumber)
{
  PhoneTables t = defaults();
  t.zones.push_back(PhoneZone{"Nachbar", {"0621", "07*11"}});
  const std::pair<const char*, const char*> cases[] = {
      {"49-631-12345", "Fernzone"},  // own country, no prefix matches
      {"49-30-12345", "Fernzone"},
      {"31-20-12345", "Euro 1 (8-18/18-8)"},  // "31-" matches in the second pass only
      {"1-809-555-1234", "Welt 3"},          // the exact pass finds 1-809
      {"1-212-555-1234", "Welt 1"},
      {"880-2-12345", "Welt 4"},             // foreign, no prefix
      {"7-095-1234", "Euro 2"},
      {"7-811-1234", "Euro 2"},
      {"7-812-1234", "Welt 4"},              // 7-811 does not match
      {"49-621-1234", "Nachbar"},            // 0621 with the national prefix taken off
      {"49-6219-1234", "Nachbar"},           // the exact pass fails, the second finds 49-621
      {"49-711-1234", "Nachbar"},            // "*" is ignored
      {"672-3-12345", "Welt 2"},
  };
  for (const auto& [nr, zone] : cases) EXPECT_EQ(phonezoneof(t, nr), zone) << nr;
  natvorwahl = "";
  EXPECT_EQ(phonezoneof(t, "49-621-1234"), "Fernzone");  // 0621 stays 49-0621
  vorwahl = "31-20";
  EXPECT_EQ(phonezoneof(t, "31-30-12345"), "Euro 1 (8-18/18-8)");  // the prefix still matches
  EXPECT_EQ(phonezoneof(t, "49-631-12345"), "Welt 4");             // now abroad
  // Through the files and the server record.
  vorwahl = "49-631";
  getphonegebdata("1-809-555-1234");
  EXPECT_EQ(boxpar->gebzone, "Welt 3");
}

TEST_F(PhoneZones, TheCostOfACall)
{
  const PhoneTables t = defaults();
  struct Case {
    const char* zone;
    const char* date;
    const char* start;
    double secs;
    double cost;
    const char* end;
  };
  // 07.01.2025 is a Tuesday, 11.01.2025 a Saturday, 24.12.2025 a Wednesday.
  const Case cases[] = {
      {"Fernzone", "07.01.2025", "10:00:00", 60, 0.72, "10:01"},  // 11.5 s units: six
      {"fernZONE", "07.01.2025", "10:00:00", 0, 0.12, "10:00"},   // a call of 0 s costs one unit
      {"City", "07.01.2025", "10:00:00", 180, 0.24, "10:03"},
      {"City", "07.01.2025", "11:58:00", 300, 0.48, "12:04"},     // on into the next window
      {"Fernzone", "07.01.2025", "23:30:00", 50, 0.24, "23:30"},  // 21:00-01:59 holds 23:30
      {"Fernzone", "07.01.2025", "00:10:00", 25, 0.12, "00:10"},  // ... and 00:10
      {"Fernzone", "07.01.2025", "23:59:50", 25, 0.12, "00:00"},  // the clock runs over midnight
      {"Fernzone", "11.01.2025", "10:00:00", 60, 0.36, "10:01"},  // Saturday: 20 s units
      {"Fernzone", "24.12.2025", "10:00", 60, 0.36, "10:01"},     // 24 December: holiday 1
      {"Fernzone", "23.12.2025", "10:00", 60, 0.72, "10:01"},
      {"Nowhere", "07.01.2025", "10:00:00", 60, 0, "10:00:00"},   // an unknown zone costs nothing
  };
  for (const Case& c : cases) {
    std::string start = c.start;
    EXPECT_NEAR(callcost(t, c.zone, gebdaytype(c.date), start, c.secs), c.cost, 1e-9) << c.zone << " " << c.date << " " << c.start;
    EXPECT_EQ(start, c.end) << c.zone << " " << c.date << " " << c.start;
  }
  // A time outside every window ends the charge; a unit shorter than
  // 0.01 s makes the rest free; a day without a table costs nothing.
  PhoneTables small;
  small.zones = {PhoneZone{"A", {}}, PhoneZone{"B", {}}};
  TarifTable tt;
  tt.wochentag[1] = true;
  TarifWindow w;
  w.von = w.bis = "10:00";
  w.tarif[0] = {60, 10, 0};
  w.tarif[1] = {0.001, 10, 0};
  tt.zeitbereich = {w};
  small.tables = {tt};
  std::string start = "10:00:30";
  EXPECT_NEAR(callcost(small, "A", 2, start, 600), 0.10, 1e-9);
  EXPECT_EQ(start, "10:01");
  start = "10:00";
  EXPECT_EQ(callcost(small, "B", 2, start, 600), 0);
  start = "10:00";
  EXPECT_EQ(callcost(small, "A", 3, start, 600), 0);
  // The holiday file decides first: 24 December as holiday 2, which has
  // no table; an entry of another year changes nothing.
  spit("FEIERTAG.DAT", "# holidays\n24.12.24 1\n24.12.25 2\n08.01.25 1\n");
  EXPECT_EQ(gebdaytype("24.12.2025"), 9);
  EXPECT_EQ(gebdaytype("08.01.2025"), 8);
  EXPECT_EQ(gebdaytype("09.01.2025"), 4);
  start = "10:00";
  EXPECT_EQ(callcost(t, "Fernzone", gebdaytype("24.12.2025"), start, 60), 0);
  // Through the files and the server record.
  boxpar->gebzone = "City";
  start = "10:00:00";
  EXPECT_NEAR(calcgebuehren("07.01.2025", start, 180), 0.24, 1e-9);
  EXPECT_NEAR(einheitenpreis(), 0.12, 1e-9);
}

// The day types of the Easter holidays 1990-2040 against the Easter
// Sundays ncal prints: Good Friday, Easter Monday, Ascension Day and Whit
// Monday are holiday 1; the Thursday before Good Friday is a Thursday.
TEST_F(PhoneZones, EasterHolidaysMatchNcal)
{
  auto text = [](const fdate& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", d.t, d.m, d.j);
    return std::string(b);
  };
  auto shifted = [](fdate d, int days) {
    for (; days > 0; --days) incd(d);
    for (; days < 0; ++days) decd(d);
    return d;
  };
  for (int year = 1990; year <= 2040; ++year) {
    const std::string out = test::commandoutput("LC_ALL=C ncal -e " + std::to_string(year) + " 2>/dev/null");
    int m = 0, d = 0, y = 0;
    const int got = std::sscanf(out.c_str(), "%d/%d/%d", &m, &d, &y);
    ASSERT_EQ(got, 3) << "ncal -e " << year;
    const fdate easter{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m), static_cast<std::uint16_t>(year)};
    for (int offset : {-2, 1, 39, 50}) EXPECT_EQ(gebdaytype(text(shifted(easter, offset))), 8) << text(shifted(easter, offset));
    EXPECT_EQ(gebdaytype(text(shifted(easter, -3))), 4) << year;
    EXPECT_EQ(gebdaytype(text(easter)), 7) << year;
  }
}

TEST_F(PhoneZones, TheFeeTestDialogues)
{
  std::istringstream in1("1-809-555-1234\n");
  std::ostringstream out1;
  gtest1(in1, out1, false);
  EXPECT_EQ(out1.str(), "\nNummer im Nodelist-Format: Zone                     : Welt 3\n\n");
  std::istringstream in2("City\r\n07.01.2025\n10:00:00\n180\n");
  std::ostringstream out2;
  gtest2(in2, out2, false);
  EXPECT_EQ(out2.str(), "\nZone:     Datum:    Zeit:     Sekunden: Geb\x81hren:   0.24\n\n");
  EXPECT_EQ(boxpar->gebzone, "City");
  // Answers in UTF-8 are read as code page 437.
  std::istringstream in3("Grenzb. Vis-\xC3\xA0-vis 2\n07.01.2025\n10:00\n20\n");
  std::ostringstream out3;
  gtest2(in3, out3, true);
  EXPECT_EQ(boxpar->gebzone, "Grenzb. Vis-\x85-vis 2");
  EXPECT_NE(out3.str().find("Geb\x81hren:   0.24\n"), std::string::npos) << out3.str();
}

}  // namespace
}  // namespace dunrik
