// The readable header view of a message: the labelled lines (recipients,
// sender, subject, dates, path, id, size ...) that the message reader shows
// above a message and the printer prints, in the order and selection of
// the user's list extraktheader. Labels come from resource page 361.
//
// writeheaderview builds the lines in code page 437 and hands them to a
// sink, which converts, cuts and writes them (the extraction's file).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "msgformat/header.h"
#include "msgformat/mimepart.h"

namespace dunrik {

// The result of a nodelist lookup (nodelist/nodelookup.h): empty, 0 or
// false unless set.
struct nodeinfo {
  bool found = false;    // a list line was found and read
  bool ispoint = false;  // the result is a point's line
  std::string status;    // the line's keyword; "Node" or "Point" when empty
  std::string boxname;   // the system's name
  std::string standort;  // its location
  std::string sysop;
  std::string telefon;   // as the list gives it
  uint16_t baud = 0;     // 110..65535
  std::string fflags;    // the flags behind the speed field, unchanged
  uint16_t flags = 0;    // modem capability bits
  uint16_t request = 0;  // file-request capability bits
  uint8_t datei = 0;     // list number of the net record last examined
};

// What the header view needs of the Fido nodelists comes through
// mbservices->nodelistopen and getnodeinfo (msgbase/upcalls.h), installed by
// the network services. Without them no node is looked up.

// Receives the lines of the view. lastseparator tells whether the last
// line written was a separator; the sink keeps it for every line it
// writes, the view reads it for its separator item.
class HeaderViewSink {
 public:
  virtual ~HeaderViewSink() = default;
  // One line in code page 437; sizeline marks the size line, which the
  // extraction may rewrite for a single MIME part.
  virtual void writeline(const std::string& line, bool sizeline) = 0;
  bool lastseparator = false;
};

struct HeaderViewData {
  const THeader* hd = nullptr;
  int mode = 1;                  // the extraction mode (1 or 4)
  int32_t receivedate = 0;       // packed date
  int32_t msgflags = 0;          // MSGS Flags
  std::string rawheader;         // the stored header as it stands in the store
  const TMimePart* part = nullptr;  // the selected MIME part, if any
};

// Writes one block per entry of extraktheader.v[0..anz]; the entries are
// item codes (0 separator, 1 recipients, 2 sender, 3 subject ... 31).
void writeheaderview(HeaderViewSink& out, const HeaderViewData& d);

// The words of a header-line list ("Header=" of the configuration, the
// first words of resource page 222) and the item codes they stand for.
// The code does not depend on where a word stands in page 222. An unknown
// word gives -1, a code without a word an empty text.
int headeritemcode(std::string_view word);
std::string headeritemword(int code);

// The pieces of a header view line, for callers that show them elsewhere.
// Telephone numbers formatted for display (kinds, own prefixes).
std::string headerviewtelefon(const std::string& telefon);
// A MausNet status text ("B" and a date: answered on ...).
std::string headerviewmausstatus(const std::string& pm_bstat);

}  // namespace dunrik
