// Fakes of the configuration's interfaces (config/upcalls.h): a routine a
// test sets answers in place of the real one; the others run as in the
// program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/upcalls.h"

namespace dunrik::test {

// Stands in for the configuration's routines in tests, one routine at a time. Each override looks
// at its std::function member: a filled one takes the call with the same arguments and gives the
// result, an empty one passes the call on to ConfigRoutines. A test therefore fills in just the
// hooks it needs and puts the object in place, for instance with ScopedSeam on cfgroutines, before
// it runs a dialog. The two functions after the class turn the enum arguments of such calls into
// words a test can compare.
class FakeConfigRoutines : public ConfigRoutines {
 public:
  // The page comes by reference, so a hook can change the caller's page just as the real dialog
  // could.
  std::function<void(ListDialog d, UniselPage& pg, std::int32_t arg)> onlistdialog;
  std::function<void(bool force)> onaskrta;
  // A hook that sets brk sets the caller's own variable; one that leaves it alone leaves the
  // caller's value standing.
  std::function<void(ServerTopic t, UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk)> ontopic;
  std::function<void(std::uint8_t kind)> onphonelists;
  std::function<bool(TNodeListItem& item)> oneditnlentry;
  std::function<bool()> onmakenodelistindex;
  std::function<bool(const std::string& box)> onisbox;
  std::function<bool(const std::string& adr)> onisnode;
  std::function<double()> onrandom;
  std::function<void()> onbezugneuaufbau;

  void listdialog(ListDialog d, UniselPage& pg, std::int32_t arg) override
  {
    if (onlistdialog)
      onlistdialog(d, pg, arg);
    else
      ConfigRoutines::listdialog(d, pg, arg);
  }
  void askrta(bool force) override
  {
    if (onaskrta)
      onaskrta(force);
    else
      ConfigRoutines::askrta(force);
  }
  void topic(ServerTopic t, UniselPage& pg, std::uint8_t nt, const std::string& fn, bool& brk) override
  {
    if (ontopic)
      ontopic(t, pg, nt, fn, brk);
    else
      ConfigRoutines::topic(t, pg, nt, fn, brk);
  }
  void phonelists(std::uint8_t kind) override
  {
    if (onphonelists)
      onphonelists(kind);
    else
      ConfigRoutines::phonelists(kind);
  }
  bool editnlentry(TNodeListItem& item) override
  {
    // Only one side of the conditional runs, so a set hook keeps the real routine and its side
    // effects out altogether.
    return oneditnlentry ? oneditnlentry(item) : ConfigRoutines::editnlentry(item);
  }
  bool makenodelistindex() override
  {
    return onmakenodelistindex ? onmakenodelistindex() : ConfigRoutines::makenodelistindex();
  }
  bool isbox(const std::string& box) override { return onisbox ? onisbox(box) : ConfigRoutines::isbox(box); }
  bool isnode(const std::string& adr) override { return onisnode ? onisnode(adr) : ConfigRoutines::isnode(adr); }
  double random() override { return onrandom ? onrandom() : ConfigRoutines::random(); }
  void bezugneuaufbau() override
  {
    if (onbezugneuaufbau)
      onbezugneuaufbau();
    else
      ConfigRoutines::bezugneuaufbau();
  }
};

// The names of the list dialogs and server topics, as tests record them.
inline std::string listdialogname(ListDialog d)
{
  // Indexed by the enum's number, so the order must follow ListDialog: 0 gives newbox, 15 gives
  // delmimetyp. A new enumerator needs its name at the same place.
  static const char* const names[] = {"newbox",      "delbox",    "setdefaultbox", "editbox",    "editnetztyp",
                                      "neuegruppe",  "delgruppe", "editgruppe",    "addhzeit",   "neuessystem",
                                      "delsystem",   "editsystem", "editpseudo",   "delpseudo",  "editmimetyp",
                                      "delmimetyp"};
  return names[static_cast<int>(d)];
}

inline std::string topicname(ServerTopic t)
{
  // The same rule holds for ServerTopic, with 0 for editpointdaten up to 17 for editsysopdaten.
  static const char* const names[] = {"editpointdaten", "editmodemdaten", "edittransport", "editextern",
                                      "editnet",        "editfido",       "edituucp",      "editqwk",
                                      "editnntp",       "editpop3",       "editsmtp",      "editimap",
                                      "editname",       "editinetname",   "editclient",    "editdiverses",
                                      "editnntpmisc",   "editsysopdaten"};
  return names[static_cast<int>(t)];
}

}  // namespace dunrik::test
