// The statistics of the browser's menu: board and system statistics
// (messages and kilobytes per board or sending system over a date range),
// group statistics, the charge counter over the call log, the last-call
// list, the unsent-buffer box and the nodelist statistics. Each report is
// written to a temporary text file and handed to showstat(), which shows it
// in the lister or posts it into the statistics board.
//
// Every statistic has an engine without screen (counting and the report's
// text, tested on their own) and the command that asks, walks the base
// and shows. Sums of bytes are 64-bit: bases above 2 GiB count right.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace dunrik {

namespace dwstat {
// Post the next report into the statistics board instead of showing it
// (set by every statistic's dialog).
extern bool statbrett;
}  // namespace dwstat

// Shows the report file fn under the title bez, or posts it as an internal
// message into the statistics board (dwstat::statbrett); a post that fails
// (its error shown) shows the report instead. The file is gone afterwards
// either way.
void showstat(std::string& fn, const std::string& bez);
// True (after error 2602) when the board or the message table is empty.
bool nomsgs();

// v right-aligned in n characters (a longer number is not cut).
std::string statnum(int64_t v, int n);

// --- board and system statistics -----------------------------------------

struct StatRow {
  std::string name;   // system, or full board name with its kind letter
  std::string key;    // name upper-cased (the table's order)
  int64_t bytes = 0;  // bytes while counting, kilobytes after sortsys
  int64_t msgs = 0;
  int16_t hz = 0;     // hold time, negative for a board with odd flags
};

class StatTable {
 public:
  // boards: board statistics (every board a row, counted once too many
  // until sortsys); smax: the most rows (at most 5000).
  StatTable(bool boards, std::size_t smax);
  // Counts one message of size bytes under name (a new name gets a row
  // with hold time hz); false when the table is full and name is new.
  bool count(const std::string& name, int64_t size, int16_t hz);
  // Kilobytes rounded half up, board counts corrected, sorted descending.
  void sortsys(bool sortkb);
  const std::vector<StatRow>& rows() const { return rows_; }
  bool boards() const { return boards_; }
  std::size_t smax() const { return smax_; }

 private:
  bool boards_;
  std::size_t smax_;
  std::vector<StatRow> rows_;  // descending by key while counting
};

// The sending system of an address in the system statistics: the text
// after the last "@", cut to 20, without ".ZER" or (Fido) cut before its
// first ".".
std::string statsystem(const std::string& absender, bool fido);

struct MultistatHead {
  std::string title;        // the dialog's title
  std::string today;        // "dd.mm.yy"
  std::string von, bis;     // the range
  bool marked = false;      // only marked boards
  int32_t markanz = 0;      // their number
  std::string onemark;      // the one marked board (name without kind)
  bool sortkb = true;
};
// Writes the report of a sorted table.
void writemultistat(std::ostream& out, const StatTable& t, const MultistatHead& h);

struct MultistatOptions {
  std::string von = "01.01.80", bis;  // bis empty: today
  bool erstdat = true, marked = false, sortkb = true;
  int32_t sysmax = 5000;
};
// Walks the open base as the dialog's options say and fills t; false when
// Esc stopped the walk. box: the message box's corner (x < 0: no box).
bool multistatcount(uint8_t art, const MultistatOptions& o, StatTable& t, int32_t bx = -1, int32_t by = -1);
// 0 system statistics, 1 board statistics: dialog, walk, report.
void multistat(uint8_t art);

// --- group statistics ------------------------------------------------------

struct GroupRow {
  int32_t grnr = 0;
  std::string name;
  int64_t msgs = 0, size = 0;
};
// Sorts descending by size, then messages, and writes the report.
void writegruppenstat(std::ostream& out, std::vector<GroupRow>& rows, const std::string& today);
// Counts every message of every board of the open base into the group
// rows of GRUPPEN (at most 1000); false after Esc.
bool gruppenstatcount(std::vector<GroupRow>& rows);
void gruppenstat();

// --- charges over the call log -------------------------------------------

struct CallTable {
  double kosten[12][31] = {};
  int64_t bytes[12][2] = {};
  int32_t anrufe[12] = {};
};
// Counts one line of the call log for year jahr (box: the server in
// capitals, empty for all); false when the line is not used (also a month
// or day out of range).
bool countcallline(const std::string& line, uint16_t jahr, const std::string& box, CallTable& t);
// The report (first to last month with calls); false when there is no call.
bool writecallstat(std::ostream& out, const CallTable& t, uint16_t jahr, const std::string& box, bool monate,
                   double ewpz);
void gebuehrenzaehler(bool alle);

// --- last netcalls ----------------------------------------------------------

// Days from "dd.mm.yy" to today "dd.mm.yyyy"; 1501 for more than 1500 or a
// date in the future.
int32_t dayssince(const std::string& adate, const std::string& today);
// The age text of a number of days (empty above 1500).
std::string agetext(int32_t diff);
void anrufstat();

// --- unsent buffers ----------------------------------------------------------

struct PPEntry {
  std::string name;  // file name without extension
  int64_t psize = 0, esize = 0;
};
// The ".PP" and ".EPP" buffers of directory dir above 0 bytes, sorted by
// name; at most screenlines - 10 and 40 are collected, more sets `more`
// and the last is dropped.
std::vector<PPEntry> collectbuffers(const std::string& dir, int32_t screenlines, bool& more);
// One line of the box: the server name and the counts.
std::string bufferline(const std::string& box, int32_t msgs, int32_t emsgs, int64_t psize, int64_t esize,
                       int64_t attsize, int64_t eattsize);
void uv_stat();

// --- nodelist statistics -------------------------------------------------------

struct NodeZone {
  uint16_t nr = 0;
  uint16_t regs = 0, nets = 0;
  int32_t nodes = 0;
  uint8_t nlno = 0;
  std::string name;
};
struct NodeFlag {
  std::string name;
  int32_t anz = 0;
};
struct LargeNet {
  std::string name, netz;
  uint16_t nodes = 0;
};

class NodeStat {
 public:
  NodeStat(bool countdown, int32_t largestnets);
  // Reads one list (number nls, configured zone fzone) from in; false
  // after Esc (brk polled per line through the key loop when poll).
  bool read(std::istream& in, uint8_t nls, uint16_t fzone, bool poll = false);
  // The tables as text; filename(n) names list n.
  void output(std::ostream& out, const std::vector<std::string>& filenames, uint16_t defaultzone,
              int32_t minflags);
  bool zonesfull() const { return zones_.size() >= 250; }

 private:
  void testlnet(const std::string& host, uint16_t z, uint16_t n, uint16_t nodes);
  bool countdown_;
  std::size_t largest_;
  std::vector<NodeZone> zones_;
  std::vector<NodeFlag> flags_;
  std::vector<LargeNet> lnets_;
};
void nodestatistik();

// Installs the commands above in the browser's command table.
void installstatistics();

}  // namespace dunrik
