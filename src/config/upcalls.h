// What the configuration asks of the layers above it: the browser's
// working copies of settings (ConfigBrowser, answered by the program at
// start-up; without it nothing is copied).
//
// ConfigRoutines is the one seam that tests alone fill: the dialogs of the
// lists and of the server editor, and the routines of this floor and below
// that a test stands in for. Its null implementation is the real routine
// each time; the program installs nothing there.
#pragma once

#include <cstdint>
#include <string>

#include "base/seam.h"

namespace dunrik {

struct UniselPage;
struct TNodeListItem;

// The browser's working copies of settings.
class ConfigBrowser {
 public:
  virtual ~ConfigBrowser() = default;
  // The moving-on switches from the "AutoAdvance" settings (aamsg,
  // aabrett, aauser).
  virtual void autoadvance() = 0;
  // The reply tree's address display from "BezugsBaumAdr" (baumadresse).
  virtual void komshowadr() = 0;
};

// Without the browser: nothing to copy.
class NullConfigBrowser : public ConfigBrowser {
 public:
  void autoadvance() override {}
  void komshowadr() override {}
};

// The edit-mode dialogs of the list selector: servers (new, delete, make
// default, edit, change net type), groups (new, delete, edit, hold time
// "+"/"-"), systems, pseudonyms and MIME types.
enum class ListDialog {
  newbox, delbox, setdefaultbox, editbox, editnetztyp,
  neuegruppe, delgruppe, editgruppe, addhzeit,
  neuessystem, delsystem, editsystem,
  editpseudo, delpseudo, editmimetyp, delmimetyp,
};

// The topic forms of the server editor: point and connection, the nets,
// the names, miscellaneous and sysop mode.
enum class ServerTopic {
  editpointdaten, editmodemdaten, edittransport, editextern,
  editnet, editfido, edituucp, editqwk, editnntp, editpop3, editsmtp, editimap,
  editname, editinetname, editclient,
  editdiverses, editnntpmisc, editsysopdaten,
};

// The routines of this floor and below that tests stand in for.
class ConfigRoutines {
 public:
  virtual ~ConfigRoutines() = default;
  // A list dialog on the selector's open table; arg: the hold-time step of
  // addhzeit, 1 for a new pseudonym or MIME type.
  virtual void listdialog(ListDialog dialog, UniselPage& pg, std::int32_t arg);
  // The composer's reply-to-all question after the server list was edited
  // (asked only while no mode is chosen unless force).
  virtual void askrta(bool force);
  // One topic form of the server editor (see servers/servereditor.h).
  virtual void topic(ServerTopic t, UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk);
  // The phone-zone and tariff editors (kinds 3 and 6 of the list editor).
  virtual void phonelists(std::uint8_t kind);
  // The nodelist entry dialog, editing the entry in place; false on Esc.
  virtual bool editnlentry(TNodeListItem& item);
  // Builds the nodelist index and opens it; false when it failed.
  virtual bool makenodelistindex();
  // Whether a server of that name is configured; whether the nodelist
  // knows a node address.
  virtual bool isbox(const std::string& box);
  virtual bool isnode(const std::string& adr);
  // A random number in [0, 1).
  virtual double random();
  // Rebuilds the reference index (the chaining setting changed).
  virtual void bezugneuaufbau();
};

extern Seam<ConfigBrowser> cfgbrowser;
extern Seam<ConfigRoutines> cfgroutines;

}  // namespace dunrik
