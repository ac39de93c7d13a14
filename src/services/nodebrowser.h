// Two views of the configured Fido nodelists: the lookup box (a node
// address or a sysop name through the indexes, repeated until Esc) and the
// browser, a full-text filter over the list files themselves whose hits
// are shown in a pick list; for the chosen node the user writes to its
// sysop, requests files or opens the lookup box.
//
// The browser's filter record lives from its first call to the end of the
// run, so that the dialog shows the last filter again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dunrik {

class TNodeList;
struct TNodeListItem;

// The browser's filter. The text fields are kept untrimmed: leading and
// trailing blanks are part of the condition.
struct NodeBRec {
  std::string nodeadr;   // part of the address text, at most 20
  std::string sysop;     // part of the sysop field, at most 30
  std::string boxname;   // part of the system name, at most 30
  std::string standort;  // part of the location, at most 30
  std::string telefon;   // beginning of the phone number, at most 20
  std::string flags;     // flag groups, at most 65
  bool fnl = true;       // the main nodelists (NODELIST.###, nodelist format)
  bool snl = true;       // the other lists in nodelist format
  bool pl = false;       // the lists of every other format
};
extern std::unique_ptr<NodeBRec> nb_data;

inline constexpr std::size_t kOrFlags = 10;
inline constexpr std::size_t kAndFlags = 5;

// Flag groups: split at blanks into at most 10 groups, each at commas into
// at most 5 flags, each flag with a comma before and after it.
using FlagGroups = std::vector<std::vector<std::string>>;
FlagGroups parseflags(const std::string& flags);
// Whether rest (the baud field and the flags of a line, upper case) holds
// every flag of at least one group; no groups pass.
bool testflags(const std::string& rest, const FlagGroups& groups);
// The phone condition in the nodelist's form: the international prefix
// removed, or the national one replaced by the own country code.
std::string normphone(const std::string& telefon);

// The filter as the scan compares it (upper case, phone normalised, flag
// groups parsed).
struct NodeScanFilter {
  std::string nodeadr, sysop, boxname, standort, telefon;
  FlagGroups groups;
  bool fnl = true, snl = true, pl = false;
};
NodeScanFilter scanfilter(const NodeBRec& r);

// What the scan shows and asks while it runs.
struct NodeScanProgress {
  std::function<void(const std::string& file)> file;
  std::function<void(long lines)> lines;  // every hundredth line
  std::function<void(const std::string& zonenet)> net;
  std::function<void(long found)> found;
  std::function<bool()> escape;  // polled after every line: true ends the scan
};

struct NodeScanResult {
  std::vector<std::string> lines;  // the pick list's lines
  long counted = 0;                // list lines read
  bool aborted = false;
};

// Whether a configured list is read by the kinds the filter selects.
bool scanselects(const TNodeListItem& it, const NodeScanFilter& f);
// Reads one list file (item it, file path) and appends its passing lines.
void scanlist(const TNodeListItem& it, const std::string& path, const NodeScanFilter& f,
              const NodeScanProgress& p, NodeScanResult& r);
// Every selected list of nl whose file exists, in configuration order.
NodeScanResult scannodelists(const TNodeList& nl, const NodeScanFilter& f, const NodeScanProgress& p);

// A line of the pick list: name (a node's system and location, a point's
// sysop and location) in 35 columns, the address in 17, the phone.
std::string nodebrowserline(const std::string& name, const std::string& adr, const std::string& phone);
// The address a pick-list line holds (its columns 39 to 55).
std::string nodebrowseraddress(const std::string& line);

// Menu commands. writemsg starts writing a message (the recipient keys are
// queued before it runs).
void nodelistseek();
void nodelistbrowser(const std::function<void()>& writemsg);
// The detail rows under the browser list for the line under the bar.
void showrq(const std::string& line);

// Back to the start (for tests).
void resetnodebrowser();

}  // namespace dunrik
