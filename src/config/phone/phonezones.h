// The phone-charge model: up to 17 charge zones, each named and defined by
// its dialling prefixes, and up to 10 tariff tables giving, per kind of day
// and time window, the length and price of a charge unit in every zone.
// It lives in the zone file "gebuehr.dat" and the tariff file "tarife.dat"
// in the program directory; this unit reads them (with built-in defaults
// for what is missing) and writes them.
//
// The loaded model of the list editor is the global `phonetables`, valid
// between loadphonezones() and freephonezones(). The charge calculation
// reads its own copy through readphonezones(), so it never disturbs an
// editor that is open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

constexpr int kMaxZones = 17;
constexpr int kMaxPrefixes = 945;
constexpr int kMaxTables = 10;
constexpr int kMaxWindows = 12;
constexpr int kDayTypes = 10;  // Monday..Sunday, then the holiday types F1..F3

// The names of the day types, as the tariff file writes them.
extern const std::array<const char*, kDayTypes> wofeiertag;

struct PhoneZone {
  std::string komment;           // the zone's name
  std::vector<std::string> ph;   // its prefixes (at most kMaxPrefixes)
};

struct TarifRec {
  double sekunden = 0;       // length of one unit in seconds
  std::int32_t pfennig = 0;  // price of a unit in hundredths
  std::int32_t anwahl = 0;   // dial charge in hundredths (kept, not charged)
  bool operator==(const TarifRec&) const = default;
};

struct TarifWindow {
  std::string von, bis;                  // "hh:mm", first and last minute
  std::array<TarifRec, kMaxZones> tarif;  // [k - 1] belongs to zone k
};

struct TarifTable {
  std::array<bool, kDayTypes> wochentag{};  // the day types it applies to
  std::vector<TarifWindow> zeitbereich;     // 1..kMaxWindows windows
};

struct PhoneTables {
  std::vector<PhoneZone> zones;    // zone k is zones[k - 1]
  std::vector<TarifTable> tables;  // table k is tables[k - 1]
  bool defaulted = false;          // a part came from the built-in defaults
  std::vector<int> badlines;       // tariff file lines that could not be read (left out)
};

// The model the list editor works on; `phonesloaded` between a load and
// its release.
extern PhoneTables phonetables;
extern bool phonesloaded;

// "gebuehr.dat" and "tarife.dat" in the program directory.
std::string zonefilename();
std::string tarifffilename();

// Reads both files into t; a missing zone file gives the default zones
// and tariffs, a missing tariff file the default tariffs (t.defaulted).
void readphonezones(PhoneTables& t);
// Writes both files from t, each through a temporary file; false when one
// could not be written (the old one is kept).
bool writephonezones(const PhoneTables& t);

// The parsers behind readphonezones, on the lines of a file.
void parsezonefile(const std::vector<std::string>& lines, PhoneTables& t);
void parsetarifffile(const std::vector<std::string>& lines, PhoneTables& t);
// The file texts writephonezones writes, one line per element.
std::vector<std::string> zonefilelines(const PhoneTables& t);
std::vector<std::string> tarifffilelines(const PhoneTables& t);
// One tariff as the file writes it ("150/12", "16.700/12/5").
std::string tariffword(const TarifRec& r);

// The built-in defaults.
void defaultzones(PhoneTables& t);
void defaulttariffs(PhoneTables& t);

// readphonezones, then both files are written when defaults were used; a
// tariff file that a missing zone file would overwrite is first kept as
// "tarife.BAK" (when that fails, nothing is written).
void loadphonezones(PhoneTables& t);
// Loads phonetables as above, saves them, releases them.
void loadphonezones();
// Saves phonetables; a tariff file with lines that could not be read is
// first copied to "tarife.BAK".
bool savephonezones();
void freephonezones();

}  // namespace dunrik
