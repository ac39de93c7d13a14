// Automatic messages: rows of the table AUTOMSG, each a file (or an empty
// text) that goes to a recipient on a schedule of months, days of the month,
// weekdays and up to two one-time dates. This unit reads and writes the
// rows, finds the next due date, sends one entry, sends every due entry
// (at start-up and from timed runs) and formats the list line.
//
// Dates are the message base's packed dates (base/appservices.h). "Now"
// comes from localnow() (the wallclock hook).
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"

namespace dunrik {

struct AutoRec {
  std::string datei;    // file; without directory: in the send directory
  std::string betreff;
  char typ = 'T';       // 'B' binary, 'T' text
  std::string empf;
  std::string box;      // empty: the send routine's; "*CRASH*": crash mail
  std::uint8_t wotage = 0;    // bit 0 Monday .. bit 6 Sunday
  std::int32_t tage = 0;      // bit 0 day 1 .. bit 30 day 31
  std::uint16_t monate = 0;   // bit 0 January .. bit 11 December
  std::int32_t datum1 = 0, datum2 = 0;  // one-time dates, 0 none
  std::uint16_t flags = 0;    // 1 active, 2 delete after the last, 4 only when changed, 8 supersede
  std::int32_t lastdate = 0;
  std::int32_t lastfd = 0;    // the file's DOS date at the last sending
  std::string lastmid;
};

inline constexpr std::uint16_t kAutoActive = 1, kAutoDelete = 2, kAutoChanged = 4, kAutoSupersede = 8;

// The current record of d (an open AUTOMSG).
void autoread(DB d, AutoRec& ar);
// The editable fields datei .. flags into the current record.
void autowrite(DB d, const AutoRec& ar);

// The packed date (00:00) of the next sending; 0 when none. The search is
// bounded: masks that never meet give 0.
std::int32_t autonextdate(const AutoRec& ar);

// Sends the entry now (d positioned on its record); true when sent.
bool postfile(DB d, AutoRec& ar, bool sendbox);

// Sends every due entry.
void autosend();

// The time of file fn as a ZConnect date (the send routine's file date);
// empty when the file has none.
std::string zcfiledate(const std::string& fn);

// The list line of ar (screen width w).
std::string autoshow(const AutoRec& ar, int w);

}  // namespace dunrik
