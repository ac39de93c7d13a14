// What the netcall layer asks of the layers above it, grouped by who
// answers: the configuration's server list and list editors, and the
// browser's maintenance (packing, the archive viewer, the screen saver).
// Each is an abstract interface with a null implementation that does what
// the netcall layer can do alone; the program puts its one implementation
// of each in force at start-up (see base/seam.h).
//
// NetcallRoutines is the one seam that tests alone fill: the routines a
// timed run and the driver call on this floor and below (the netcall
// itself, its checks and its dialogs). Its null implementation is the real
// routine each time; the program installs nothing there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/seam.h"

namespace dunrik {

// The configuration's server list and list editors.
class NetcallDialogs {
 public:
  virtual ~NetcallDialogs() = default;
  // The user picks a server from the server list (default def); empty
  // when none was picked.
  virtual std::string pickbox(const std::string& def) = 0;
  // Edits one special list in place (nr its number) with the server-list
  // editor.
  virtual void editlist(std::string& list, int nr) = 0;
  // The number of the timing list to run (the list dialog); brk on Esc.
  virtual std::int32_t readtimingnr(bool& brk) = 0;
};

// Without the configuration: the default server, the list unchanged, list
// 1 (debug lines say so).
class NullNetcallDialogs : public NetcallDialogs {
 public:
  std::string pickbox(const std::string& def) override { return def; }
  void editlist(std::string& list, int nr) override;
  std::int32_t readtimingnr(bool& brk) override;
};

// The browser's maintenance.
class NetcallMaintenance {
 public:
  virtual ~NetcallMaintenance() = default;
  // Packs the database file named (empty: all of them; force: also those
  // with little dead space).
  virtual void pack(const std::string& file, bool force) = 0;
  // The timed screen saver of an unattended run, for at most seconds.
  virtual void screensaver(std::int32_t seconds) = 0;
  // Opens a file or archive (a full path) in the archive viewer.
  virtual void arcviewer(const std::string& fn) = 0;
};

// Without the browser: nothing is packed or shown (debug lines say so).
class NullNetcallMaintenance : public NetcallMaintenance {
 public:
  void pack(const std::string& file, bool force) override;
  void screensaver(std::int32_t) override {}
  void arcviewer(const std::string& fn) override;
};

struct BoxRec;

// The routines of this floor and below that tests stand in for.
class NetcallRoutines {
 public:
  virtual ~NetcallRoutines() = default;
  // Whether a server of that name is configured.
  virtual bool isbox(const std::string& box);
  // The server's connect maximum, port (1..5) and redial wait (seconds).
  virtual void boxinfo(const std::string& box, std::int32_t& connectmax, std::uint8_t& port,
                       std::int32_t& redialwait);
  // One netcall of a timed run (dial once); connected tells whether the
  // server was reached.
  virtual bool netcall(const std::string& box, bool crash, bool& connected);
  // A netcall at a set time (hh:mm) to a server.
  virtual void netcall_at(const std::string& time, const std::string& box);
  // Applies pending nodelist difference files (mask), unattended.
  virtual void dodiffs(const std::string& mask);
  // The crash call's pick list and address dialog: an address, " alle ",
  // "CRASH.TMP" or "" (cancelled).
  virtual std::string getcrashbox();
  // The dialog before an interactive run: the servers to call, editable
  // (special: a special list); false on Esc.
  virtual bool runtext(std::string& text, bool special);
  // Whether the special lists are to be created now (the yes/no box).
  virtual bool askcreate();
};

extern Seam<NetcallDialogs> ncdialogs;
extern Seam<NetcallMaintenance> ncmaintenance;
extern Seam<NetcallRoutines> ncroutines;

}  // namespace dunrik
