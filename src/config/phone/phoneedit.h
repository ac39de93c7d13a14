// The phone-zone and tariff editors: the list editor's operations on the
// loaded phone tables (phonetables) for its kinds 3 (zones) and 6 (tariff
// tables), with the zone, day and time-window dialogs. A refused or
// cancelled operation changes nothing; every change sets modified, and the
// list's save button writes both files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/phone/phonezones.h"

namespace dunrik {

// The last chosen page of prefixes and of the tariff page menu, kept for
// the run.
extern std::int32_t gpagepos;
extern std::int32_t pagepos;

// Runs the list editor on the zones (kEditZones) or the tariff tables
// (kEditTariffs): loads the tables and frees them afterwards.
void editphonelists(std::uint8_t kind);

// The list rows of zone nr and table nr (1-based), 53 wide.
std::string zonerow(int nr);
std::string tariffrow(int nr);

// Zones. cur becomes the new zone when one was added.
void newphone(int& cur, bool& modified);
void delphone(int nr, bool& modified);
void editphoneentry(bool neu, int nr, bool& brk);
// A zone's prefixes as the dialog stores them: empty fields dropped,
// sorted in byte order, duplicates removed.
std::vector<std::string> compactprefixes(const std::vector<std::string>& fields);

// Tariff tables. cur becomes the new table when one was added.
void newtarif(int& cur, bool& modified);
void deltarif(int nr, bool& modified);
void edittariftage(int nr, bool& brk);
void edittarif(int nr, int page, bool& brk);
// The text of a window field ("12/90", "12/16.7/5", empty for nothing)
// and back.
std::string tarifffield(const TarifRec& r);
TarifRec parsetarifffield(const std::string& s);
// The day text of table nr ("Mo-Fr", "Sa,So").
std::string daytxt(int nr);
std::string daytxt(const std::array<bool, kDayTypes>& days);

}  // namespace dunrik
