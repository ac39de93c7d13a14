// The program's colour set: every colour of the user interface is one
// attribute byte (bits 0-3 foreground, 4-6 background, 7 blink or bright
// background) of the global record `col`. This unit owns the record, its
// built-in defaults, the colour file "DUNRIK.COL" (read at start, written by
// the colour dialog) and setcolors(), which hands the colours to the units
// that keep their own copies: the menu engine, the input forms, the list
// viewer, the help viewer and the file selector.
//
// `col` lives for the whole run; it is zero until defaultcolors() runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/lister.h"
#include "ui/maske.h"

namespace dunrik {

using ColArr = std::array<std::uint8_t, 4>;    // per menu level: 0 the bar, 1-3 pull-downs
using ColQArr = std::array<std::uint8_t, 10>;  // per quote level [1..9]; [0] unused

struct ColRec {
  ColArr colmenu{}, colmenuhigh{}, colmenuinv{}, colmenuinvhi{}, colmenudis{}, colmenuseldis{};
  std::uint8_t colkeys = 0, colkeyshigh = 0, colkeysact = 0, colkeysacthi = 0;
  std::uint8_t coltline = 0;
  std::uint8_t colbretter = 0, colbretterinv = 0, colbretterhi = 0, colbrettertr = 0;
  std::uint8_t colmsgs = 0, colmsgshigh = 0, colmsgsinv = 0, colmsgsinfo = 0, colmsgsuser = 0,
               colmsgsinvuser = 0;
  std::uint8_t colmsgsprio1 = 0, colmsgsprio2 = 0, colmsgsprio4 = 0, colmsgsprio5 = 0;
  std::uint8_t colmbox = 0, colmboxrahmen = 0, colmboxhigh = 0;
  std::uint8_t coldialog = 0, coldiarahmen = 0, coldiahigh = 0, coldiainp = 0, coldiamarked = 0,
               coldiaarrows = 0, coldiasel = 0, coldiaselbar = 0, coldiabuttons = 0;
  std::uint8_t colselbox = 0, colselrahmen = 0, colselhigh = 0, colselbar = 0, colselbarhigh = 0;
  std::uint8_t colsel2box = 0, colsel2rahmen = 0, colsel2high = 0, colsel2bar = 0;
  std::uint8_t colbutton = 0, colbuttonhigh = 0, colbuttonarr = 0;
  std::uint8_t colutility = 0, colutihigh = 0, colutiinv = 0;
  std::uint8_t colhelp = 0, colhelphigh = 0, colhelpqvw = 0, colhelpslqvw = 0;
  std::uint8_t collisttext = 0, collistmarked = 0, collistselbar = 0, collistfound = 0,
               colliststatus = 0;
  ColQArr collistquote{};
  std::uint8_t collistscroll = 0, collistheader = 0, collistheaderhigh = 0, collisthigh = 0;
  ColQArr collistqhigh{};
  std::uint8_t collistsignatur = 0;
  std::uint8_t coledittext = 0, coleditstatus = 0, coleditmarked = 0, coleditmessage = 0,
               coledithead = 0;
  ColQArr coleditquote{};
  std::uint8_t coleditendmark = 0;
  std::uint8_t coleditmenu = 0, coleditmenuhi = 0, coleditmenuinv = 0, coledithiinv = 0;
  std::uint8_t colarcstat = 0;
  std::uint8_t colmapsbest = 0;
  std::uint8_t colmailer = 0, colmailerhigh = 0, colmailerhi2 = 0;
  std::uint8_t colborder = 0;
  bool operator==(const ColRec&) const = default;
};

extern ColRec col;

// The colour file, in the program directory.
inline constexpr const char* colorfilename = "DUNRIK.COL";

// Every field of col to its built-in default.
void defaultcolors();
// Applies the lines of the colour file to col when the file exists; groups
// the file does not name keep their colours. An unknown group shows the
// timed error box (text 213 and the name, 60 seconds); the other lines
// still apply.
void readcolors();
// Writes col to the colour file: through a temporary file beside it and a
// rename, so a failed write keeps the old file. A failure shows error 107
// with the file name and returns false.
bool savecolors();

// --- handing the colours out ------------------------------------------------

// Where setcolors() hands the file selector's frame colour; the boxes unit
// installs its receiver at start-up; an empty receiver is skipped. The menu
// engine, the forms (their default colours, maskcol), the list viewer
// (listcolors), the help box and viewer and the key help line are served
// directly.
struct ColourReceivers {
  std::function<void(std::uint8_t frame)> fileselframe;
};
extern ColourReceivers colourreceivers;

// What setcolors() hands to forms and viewers, derived from col.
colrec formcolours();
listcol listcolours();
// Hands col out: to the units above and to every installed receiver.
void setcolors();

// Tests: col zero, no receivers.
void resetcolours();

}  // namespace dunrik
