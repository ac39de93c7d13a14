// Call charges from the phone-charge model: the charge zone of a telephone
// number in nodelist form (country code, "-", area code, "-", number), the
// cost of a call of a given start and length, and the fee test the command
// line's options "g1" and "g2" run. Each routine reads the zone and tariff
// files itself and keeps nothing; the zone travels in the current server's
// record (boxpar->gebzone).
#pragma once

#include <iosfwd>
#include <string>

#include "config/phone/phonezones.h"

namespace dunrik {

// The name of the zone of a number, by the own prefix vorwahl and the
// national dialling prefix natvorwahl (the settings).
std::string phonezoneof(const PhoneTables& t, const std::string& telefon);
// Sets boxpar->gebzone to the zone of the number.
void getphonegebdata(const std::string& telefon);

// The day type of a date "dd.mm.yyyy": 1 Monday .. 7 Sunday, 8..10 the
// holiday types; "FEIERTAG.DAT" in the program directory first, then 24 to
// 31 December and the nationwide holidays as type 8.
int gebdaytype(const std::string& date);
// The cost in currency units of a call of secs seconds in zone zonename on
// day type daytype, from starttime "hh:mm[:ss]"; starttime becomes the
// minute after the last unit ("hh:mm").
double callcost(const PhoneTables& t, const std::string& zonename, int daytype, std::string& starttime, double secs);
// callcost in the zone boxpar->gebzone on the day of startdate.
double calcgebuehren(const std::string& startdate, std::string& starttime, double secs);
// The price of a unit of zone 1 in the first window of table 1, or 0.12.
double einheitenpreis();
// Every zone name as a forced selection entry of the field being built.
void appphonezones();

// The fee test: the zone of a number ("g1"), the cost of a call ("g2"),
// as console dialogues on in and out (texts in code page 437; with utf8
// the answers are read as UTF-8).
void gtest1(std::istream& in, std::ostream& out, bool utf8);
void gtest2(std::istream& in, std::ostream& out, bool utf8);
// gtest1 and gtest2 as the options parg1 and parg2 ask, on the terminal.
void gtest();

}  // namespace dunrik
