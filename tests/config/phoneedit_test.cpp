// The phone-zone and tariff editors on the headless screen: a new zone
// with its prefixes saved, a zone deleted with its tariff column, the
// fixed zones and a taken day refused, a new tariff table with its window
// fields, windows dropped by clearing their start; and the helpers' tables
// (day texts, window fields, prefix lists).
#include "config/phone/phoneedit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/listedit/uniedit.h"
#include "../platform/scratch.h"
#include "config_fixture.h"
#include "ui/keyloop.h"

namespace dunrik {
namespace {

using test::chars;
using test::operator+;
using test::slurp;

const taste kCtrlEnter{"\n", 1};

class PhoneEdit : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    screensize(40);  // all 16 zones in the list
    _days_ = "MoTuWeThFrSaSu";
    _daylen_ = 2;
  }
  // The lines of the tariff file from the header of table "[days]" on to
  // the empty line after it.
  std::vector<std::string> table(const std::string& head) const
  {
    std::istringstream in(slurp(dir + "/tarife.dat"));
    std::vector<std::string> v;
    std::string s;
    bool on = false;
    while (std::getline(in, s)) {
      if (!s.empty() && s.back() == '\r') s.pop_back();
      if (s == head) on = true;
      if (!on) continue;
      if (s.empty()) break;
      v.push_back(s);
    }
    return v;
  }
  void run(std::uint8_t kind, std::vector<taste> keys, std::function<void()> f = {})
  {
    play(std::move(keys), std::move(f));
    uniedit(kind);
  }
};

TEST_F(PhoneEdit, ANewZoneWithItsPrefixesIsSaved)
{
  std::string title;
  // New: the name as offered, the prefixes 0621, 0621 and 030, Ctrl-Enter;
  // Save; OK.
  run(kEditZones,
      std::vector<taste>{taste("n"), keycr} + chars("0621") + std::vector<taste>{keycr} + chars("0621") +
          std::vector<taste>{keycr} + chars("030") + std::vector<taste>{kCtrlEnter, taste("s"), taste("o")},
      [&] {
        if (title.empty() && rowof("page 1") != 0) title = row(rowof("page 1"));
      });
  EXPECT_NE(title.find("Prefixes, page 1"), std::string::npos) << title;
  const std::string zones = slurp(dir + "/gebuehr.dat");
  EXPECT_NE(zones.find("\r\n\r\nZone=neue Zone\r\n030 0621 \r\n\r\n"), std::string::npos) << zones;
  // The new zone has no tariff yet in any window.
  const std::vector<std::string> days = table("[Mo,Di,Mi,Do,Fr]");
  ASSERT_EQ(days.size(), 11u);
  for (std::size_t i = 1; i < days.size(); ++i) EXPECT_EQ(days[i].substr(days[i].size() - 12), "2.600/12 0/0") << days[i];
  EXPECT_FALSE(phonesloaded);
}

TEST_F(PhoneEdit, AFixedZoneHasOnlyItsNameAndLaterPagesHoldLaterPrefixes)
{
  std::vector<std::string> shown;
  // Zone 1: the name cleared and typed anew. Zone 3: page 2 of its
  // prefixes, whose first field is prefix 106. Save; OK.
  run(kEditZones,
      std::vector<taste>{taste("e"), keycdel} + chars("Inland") +
          std::vector<taste>{kCtrlEnter, keydown, keydown, taste("e"), taste("2")} + chars("0621") +
          std::vector<taste>{kCtrlEnter, taste("s"), taste("o")},
      [&] {
        if ((next == 1 && shown.empty()) || (next == 13 && shown.size() == 1))
          shown.push_back(row(rowof(next == 1 ? "Name" : "Prefixes, page")));
      });
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("Name  Fernzone"), std::string::npos) << "[" << shown[0] << "]";
  EXPECT_NE(shown[1].find("City / Prefixes, page 2"), std::string::npos) << shown[1];
  EXPECT_EQ(gpagepos, 2);
  const std::string zones = slurp(dir + "/gebuehr.dat");
  EXPECT_NE(zones.find("\r\nZone=Inland\r\n\r\nZone=Welt 4\r\n\r\nZone=City\r\n0621 \r\n\r\n"), std::string::npos) << zones;
}

TEST_F(PhoneEdit, DeletingAZoneTakesItsTariffColumnAlong)
{
  std::vector<std::string> rows;
  // Delete on zone 1 is refused; zone 5 is deleted (Yes); Save; OK.
  run(kEditZones,
      {taste("d"), keydown, keydown, keydown, keydown, taste("d"), keycr, taste("s"), taste("o")}, [&] {
        if (rows.empty() && next == 1) rows = {row(rowof("Euro 1 (8-18")), row(rowof("Welt 1"))};
      });
  EXPECT_EQ(errors, std::vector<int>{1003});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("Euro 1 (8-18/18-8)       17 prefixes"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("Welt 1                   1 prefix"), std::string::npos) << rows[1];
  const std::string zones = slurp(dir + "/gebuehr.dat");
  std::size_t n = 0;
  for (std::size_t at = zones.find("Zone=Region 200"); at != std::string::npos; at = zones.find("Zone=Region 200", at + 1)) ++n;
  EXPECT_EQ(n, 2u);
  const std::vector<std::string> days = table("[Mo,Di,Mi,Do,Fr]");
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days[1], "05:00-07:59 20/12 2.310/12 150/12 45/12 21.500/12 21.500/12 30/12 16.700/12 10/12 9/12 9/12 "
                     "5.630/12 5.460/12 3/12 2.600/12");
}

TEST_F(PhoneEdit, ANewTariffTableItsDaysAndItsWindows)
{
  // New: a table for holiday 2, the first free day. Edit, Days: Monday
  // is refused (table 1 holds it), Esc. Edit, page 1: window 1 zone 1
  // 12/90/5, zone 2 12 alone; Ctrl-Enter. Save; OK.
  run(kEditTariffs, std::vector<taste>{taste("n"), taste("e"), taste("d"), taste(std::string(1, yesno[0])), keyesc, taste("e"), taste("1"), keycr,
                                       keycr} +
                        chars("12/90/5") + std::vector<taste>{keycr} + chars("12") +
                        std::vector<taste>{kCtrlEnter, taste("s"), taste("o")});
  EXPECT_EQ(errors, std::vector<int>{1015});
  EXPECT_EQ(errortexts, std::vector<std::string>{"Mo"});
  const std::vector<std::string> t = table("[F2]");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].substr(0, 36), "00:00-23:59 90/12/5 0.100/12 0/0 0/0");
  EXPECT_EQ(pagepos, 1);
}

TEST_F(PhoneEdit, ClearingTheStartOfTheLastWindowsDropsThem)
{
  // Table 1, Edit, page 3 (windows 9 to 12): the start of windows 9 and
  // 10 reset (Ctrl-Del; 18 fields lie between them); Ctrl-Enter; Save; OK.
  run(kEditTariffs, std::vector<taste>{taste("e"), taste("3"), keycdel} + std::vector<taste>(18, keycr) +
                        std::vector<taste>{keycdel, kCtrlEnter, taste("s"), taste("o")});
  const std::vector<std::string> t = table("[Mo,Di,Mi,Do,Fr]");
  EXPECT_EQ(t.size(), 9u);  // the header and windows 1 to 8
  EXPECT_EQ(t.back().substr(0, 11), "21:00-01:59");
  EXPECT_EQ(pagepos, 3);
}

TEST_F(PhoneEdit, TheLastTablesAndZonesAreRefused)
{
  loadphonezones();
  int cur = 0;
  bool modified = false;
  newtarif(cur, modified);  // the free holiday types, one by one
  EXPECT_EQ(cur, 4);
  EXPECT_EQ(daytxt(4), "H2");
  newtarif(cur, modified);
  EXPECT_EQ(daytxt(5), "H3");
  EXPECT_EQ(phonetables.tables[4].zeitbereich.size(), 1u);
  newtarif(cur, modified);  // no day left
  phonetables.tables.resize(10);
  newtarif(cur, modified);  // no table left
  EXPECT_EQ(cur, 5);
  deltarif(1, modified);
  phonetables.zones.resize(17);
  newphone(cur, modified);
  EXPECT_EQ(errors, (std::vector<int>{1013, 1012, 1014, 1011}));
  EXPECT_EQ(errortexts, (std::vector<std::string>{"10", "17"}));
  EXPECT_EQ(phonetables.tables.size(), 10u);
  EXPECT_EQ(phonetables.zones.size(), 17u);
  freephonezones();
}

// A tariff line the reader cannot take ("08:0 -18:00 60/12") is named by
// its number in an error box and left out; the editor opens with the rest
// of the file, and saving keeps the old file as tarife.BAK.
TEST_F(PhoneEdit, AnUnreadableTariffLineIsNamedAndTheRestUsed)
{
  loadphonezones();
  ASSERT_TRUE(savephonezones());
  freephonezones();
  std::string file = slurp(dir + "/tarife.dat");
  const std::size_t head = file.find("[Mo,Di,Mi,Do,Fr]\r\n");
  ASSERT_NE(head, std::string::npos);
  const std::size_t at = file.find("\r\n", head) + 2;
  file.insert(at, "08:0 -18:00 60/12\r\n");
  std::ofstream(dir + "/tarife.dat", std::ios::binary) << file;
  int bad = 1;
  for (std::size_t i = 0; i < at; ++i) bad += file[i] == '\n';
  std::string listed;
  run(kEditTariffs, {taste("s"), taste("o")}, [&] {
    if (listed.empty() && rowof("Mo-Fr") != 0) listed = row(rowof("Mo-Fr"));
  });
  EXPECT_EQ(errors, std::vector<int>{1450});
  EXPECT_EQ(errortexts, std::vector<std::string>{std::to_string(bad)});
  EXPECT_FALSE(listed.empty());  // the editor opened with the tables read
  EXPECT_EQ(table("[Mo,Di,Mi,Do,Fr]").size(), 11u);  // the header and its ten windows
  EXPECT_EQ(slurp(dir + "/tarife.dat").find("08:0 "), std::string::npos);
  EXPECT_EQ(slurp(dir + "/tarife.BAK"), file);
}

TEST(PhoneEditTables, DayTextsFieldsAndPrefixes)
{
  test::EnglishTexts texts;
  auto days = [](std::initializer_list<int> set) {
    std::array<bool, kDayTypes> d{};
    for (int i : set) d[static_cast<std::size_t>(i - 1)] = true;
    return d;
  };
  const std::pair<std::array<bool, kDayTypes>, std::string> daycases[] = {
      {days({1, 2, 3, 4, 5}), "Mo-Fr"}, {days({6, 7}), "Sa,Su"},       {days({}), ""},
      {days({1, 3, 5}), "Mo,We,Fr"},    {days({6, 7, 8, 9}), "Sa,Su,H1,H2"}, {days({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "Mo-Su,H1-H3"},
      {days({7, 8}), "Su,H1"},
  };
  for (const auto& [d, want] : daycases) EXPECT_EQ(daytxt(d), want);

  const std::pair<TarifRec, std::string> fields[] = {
      {{90, 12, 0}, "12/90"}, {{16.7, 12, 0}, "12/16.7"}, {{16.7, 12, 5}, "12/16.7/5"}, {{0, 0, 0}, ""}, {{2.25, 0, 0}, "0/2.25"},
  };
  for (const auto& [r, want] : fields) EXPECT_EQ(tarifffield(r), want);
  const std::pair<std::string, TarifRec> parsed[] = {
      {"12/90/5", {90, 12, 5}}, {"12", {0.1, 12, 0}}, {"", {0, 0, 0}}, {"99999/0/77777", {0.1, 9999, 9999}}, {"1/2.5", {2.5, 1, 0}},
  };
  for (const auto& [s, want] : parsed) EXPECT_EQ(parsetarifffield(s), want) << s;

  EXPECT_EQ(compactprefixes({"0621", "", "0621", "030", " "}), (std::vector<std::string>{"030", "0621"}));
}

}  // namespace
}  // namespace dunrik
