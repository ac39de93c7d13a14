// Fakes of what the netcall layer asks of others (netcall/upcalls.h): each
// method answered by a function the test sets, else by the null (or, for
// the routines, the real) implementation. A test puts them in force with
// ScopedSeam; the reset at the end of each test takes them out again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "netcall/upcalls.h"

namespace dunrik {

// Pastes an f onto the method name to find the handler, so DUNRIK_NCFAKE(pickbox, def) becomes: if
// (pickboxf) return pickboxf(def). The return leaves the override itself, so the line after the
// macro runs only while the handler is empty. It also serves the void methods, as C++ lets them
// return a void call.
#define DUNRIK_NCFAKE(fn, ...) \
  if (fn##f) return fn##f(__VA_ARGS__)

// Handlers are looked up on each call, so a test may set one after the fake is in force. The
// fallbacks name the base class explicitly; a plain call would be virtual and re-enter the
// override without end.
struct FakeNetcallDialogs : NullNetcallDialogs {
  std::function<std::string(const std::string&)> pickboxf;
  std::function<void(std::string&, int)> editlistf;
  // A handler replaces the null method entirely, so it has to set the bool itself if the caller is
  // to see a change.
  std::function<std::int32_t(bool&)> readtimingnrf;
  std::string pickbox(const std::string& def) override
  {
    DUNRIK_NCFAKE(pickbox, def);
    return NullNetcallDialogs::pickbox(def);
  }
  void editlist(std::string& list, int nr) override
  {
    DUNRIK_NCFAKE(editlist, list, nr);
    NullNetcallDialogs::editlist(list, nr);
  }
  std::int32_t readtimingnr(bool& brk) override
  {
    DUNRIK_NCFAKE(readtimingnr, brk);
    return NullNetcallDialogs::readtimingnr(brk);
  }
};

struct FakeNetcallMaintenance : NullNetcallMaintenance {
  std::function<void(const std::string&, bool)> packf;
  std::function<void(std::int32_t)> screensaverf;
  std::function<void(const std::string&)> arcviewerf;
  void pack(const std::string& file, bool force) override
  {
    DUNRIK_NCFAKE(pack, file, force);
    NullNetcallMaintenance::pack(file, force);
  }
  void screensaver(std::int32_t seconds) override
  {
    DUNRIK_NCFAKE(screensaver, seconds);
    NullNetcallMaintenance::screensaver(seconds);
  }
  void arcviewer(const std::string& fn) override
  {
    DUNRIK_NCFAKE(arcviewer, fn);
    NullNetcallMaintenance::arcviewer(fn);
  }
};

// Unlike the other two, an empty handler here runs the real routine with its effects. A test that
// must not do the real work has to set the handler first.
struct FakeNetcallRoutines : NetcallRoutines {
  std::function<bool(const std::string&)> isboxf;
  // The three references carry the results back; whatever the handler leaves unassigned keeps the
  // caller's value.
  std::function<void(const std::string&, std::int32_t&, std::uint8_t&, std::int32_t&)> boxinfof;
  std::function<bool(const std::string&, bool, bool&)> netcallf;
  std::function<void(const std::string&, const std::string&)> netcall_atf;
  std::function<void(const std::string&)> dodiffsf;
  std::function<std::string()> getcrashboxf;
  std::function<bool(std::string&, bool)> runtextf;
  std::function<bool()> askcreatef;
  bool isbox(const std::string& box) override
  {
    DUNRIK_NCFAKE(isbox, box);
    return NetcallRoutines::isbox(box);
  }
  void boxinfo(const std::string& box, std::int32_t& cm, std::uint8_t& port, std::int32_t& rw) override
  {
    DUNRIK_NCFAKE(boxinfo, box, cm, port, rw);
    NetcallRoutines::boxinfo(box, cm, port, rw);
  }
  bool netcall(const std::string& box, bool crash, bool& connected) override
  {
    DUNRIK_NCFAKE(netcall, box, crash, connected);
    return NetcallRoutines::netcall(box, crash, connected);
  }
  void netcall_at(const std::string& time, const std::string& box) override
  {
    DUNRIK_NCFAKE(netcall_at, time, box);
    NetcallRoutines::netcall_at(time, box);
  }
  void dodiffs(const std::string& mask) override
  {
    DUNRIK_NCFAKE(dodiffs, mask);
    NetcallRoutines::dodiffs(mask);
  }
  std::string getcrashbox() override
  {
    // With no further arguments the macro expands to a plain getcrashboxf() call.
    DUNRIK_NCFAKE(getcrashbox);
    return NetcallRoutines::getcrashbox();
  }
  bool runtext(std::string& text, bool special) override
  {
    DUNRIK_NCFAKE(runtext, text, special);
    return NetcallRoutines::runtext(text, special);
  }
  bool askcreate() override
  {
    DUNRIK_NCFAKE(askcreate);
    return NetcallRoutines::askcreate();
  }
};

#undef DUNRIK_NCFAKE

// All three, put in force for the fake's lifetime.
struct FakeNetcall {
  // The fakes must stay declared above the scopes: members are destroyed in reverse order, so each
  // scope ends while the fake it was given still exists.
  FakeNetcallDialogs dialogs;
  FakeNetcallMaintenance maintenance;
  FakeNetcallRoutines routines;
  ScopedSeam<NetcallDialogs> d{ncdialogs, dialogs};
  ScopedSeam<NetcallMaintenance> m{ncmaintenance, maintenance};
  ScopedSeam<NetcallRoutines> r{ncroutines, routines};
};

}  // namespace dunrik
