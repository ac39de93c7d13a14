// Fakes of the composer's interfaces (send/upcalls.h): a routine a test
// sets answers in place of the real or null one; the others behave as
// before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "msgbase/upcalls.h"
#include "send/upcalls.h"

namespace dunrik::send::test {

// Each override looks at its std::function member when it is called, so a test may set, swap or
// clear a handler between calls. The check is needed because calling an empty std::function throws
// std::bad_function_call. A filled handler receives the caller's arguments unchanged, references
// included, and its result goes straight back. With no handler, this class falls back to
// SendRoutines, while the fakes for lists and steps below fall back to their null base classes or
// do nothing.
class FakeSendRoutines : public SendRoutines {
 public:
  std::function<std::uint32_t(std::uint32_t n)> onrandom;
  std::function<std::string(const std::string& ext)> onmimetyp;
  std::function<int(const std::string& text, bool esc)> onask;
  std::function<int()> ontarget;
  // The return value alone does not carry the answer: name and useclip are references into the
  // caller's variables, so a handler has to write them itself.
  std::function<bool(const std::string& title, std::string& name, bool& useclip)> onreadfilename;
  std::function<long(const std::string& cmdline)> onrunpgp;

  std::uint32_t random(std::uint32_t n) override { return onrandom ? onrandom(n) : SendRoutines::random(n); }
  std::string mimetypforext(const std::string& ext) override
  {
    return onmimetyp ? onmimetyp(ext) : SendRoutines::mimetypforext(ext);
  }
  int ask(const std::string& text, bool esc) override { return onask ? onask(text, esc) : SendRoutines::ask(text, esc); }
  int target() override { return ontarget ? ontarget() : SendRoutines::target(); }
  bool readfilename(const std::string& title, std::string& name, bool& useclip) override
  {
    return onreadfilename ? onreadfilename(title, name, useclip) : SendRoutines::readfilename(title, name, useclip);
  }
  long runpgp(const std::string& cmdline) override { return onrunpgp ? onrunpgp(cmdline) : SendRoutines::runpgp(cmdline); }
};

class FakeSendLists : public NullSendLists {
 public:
  std::function<bool(bool msgbrett)> onmodiuser;
  std::function<bool(std::string& empf, std::string& betr, std::string& box)> onreaddirect;
  std::function<std::string(const std::string& def)> onpickserver;
  std::function<void(bool on)> onarchivmode;
  std::function<bool()> onautoactive;

  bool modiuser(bool msgbrett) override { return onmodiuser ? onmodiuser(msgbrett) : NullSendLists::modiuser(msgbrett); }
  bool readdirect(std::string& empf, std::string& betr, std::string& box) override
  {
    return onreaddirect ? onreaddirect(empf, betr, box) : NullSendLists::readdirect(empf, betr, box);
  }
  std::string pickserver(const std::string& def) override
  {
    return onpickserver ? onpickserver(def) : NullSendLists::pickserver(def);
  }
  void archivmode(bool on) override
  {
    // Without a handler the call ends here and the base class is not asked, unlike the overrides
    // that must return a value.
    if (onarchivmode) onarchivmode(on);
  }
  bool autoactive() override { return onautoactive ? onautoactive() : NullSendLists::autoactive(); }
};

class FakeSendSteps : public NullSendSteps {
 public:
  // The handler gets the caller's own run, not a copy, so what it changes there is visible to the
  // code that called senddialog.
  std::function<std::int8_t(SendRunView& run)> onsenddialog;
  std::function<void(SendRunView& run, bool pushpgdn)> oneditnachricht;

  std::int8_t senddialog(SendRunView& run) override
  {
    return onsenddialog ? onsenddialog(run) : NullSendSteps::senddialog(run);
  }
  void editnachricht(SendRunView& run, bool pushpgdn) override
  {
    if (oneditnachricht) oneditnachricht(run, pushpgdn);
  }
};

// The browser's selection lists: the answer a test sets.
class FakeSelectLists : public NullMsgbaseLists {
 public:
  std::function<bool(int mode)> onselect;
  // An empty handler answers false by itself, without going through NullMsgbaseLists.
  bool select(int mode) override { return onselect ? onselect(mode) : false; }
};

}  // namespace dunrik::send::test
