// A stand-in for terminal mode's answers whose steps a test sets one by
// one; an unset step answers as terminal mode alone does.
#pragma once

#include <functional>
#include <string>

#include "netcall/terminal.h"

namespace dunrik::test {

// Routes terminal mode's questions to callbacks held in public fields: install() hands the nested
// adapter to terminalanswers, and each call the adapter gets looks up the field at that moment. A
// test may therefore set or swap steps before or after install().
struct TermFake {
  std::function<bool(const std::string&, std::string&)> readfilename;
  std::function<bool(const std::string&, bool)> readjn;
  std::function<bool(const taste&, const TermFkeyContext&)> testfkeys;
  std::function<bool(const std::string&, const std::string&, const std::string&, std::string&, int&)> telnetdialog;
  std::function<void()> idle;
  std::uint8_t menucolor = 0x70;
  std::uint8_t menuhighcolor = 0x74;

  TermFake() = default;
  // A copy's adapter would still refer to the original's fields, so copying is barred.
  TermFake(const TermFake&) = delete;
  TermFake& operator=(const TermFake&) = delete;
  // Runs before the members are destroyed, so answers_ is still alive during the reset.
  ~TermFake() { terminalanswers.reset(); }
  // Puts the fake in force (after the fixture's resets).
  void install() { terminalanswers.set(&answers_); }

 private:
  class Answers final : public NullTerminalAnswers {
   public:
    explicit Answers(TermFake& f) : f_(f) {}
    // Without a callback the answer is false, even when def is true.
    bool readjn(const std::string& q, bool def) override { return f_.readjn && f_.readjn(q, def); }
    bool readfilename(const std::string& title, std::string& name) override
    {
      return f_.readfilename && f_.readfilename(title, name);
    }
    bool telnetdialog(const std::string& title, const std::string& hostlabel, const std::string& portlabel,
                      std::string& host, int& port) override
    {
      return f_.telnetdialog && f_.telnetdialog(title, hostlabel, portlabel, host, port);
    }
    bool testfkeys(const taste& key, const TermFkeyContext& ctx) override
    {
      return f_.testfkeys && f_.testfkeys(key, ctx);
    }
    void idle() override
    {
      // Names the base explicitly, passing over NullTerminalAnswers in between.
      if (f_.idle) f_.idle();
      else TerminalAnswers::idle();
    }
    std::uint8_t menucolor() override { return f_.menucolor; }
    std::uint8_t menuhighcolor() override { return f_.menuhighcolor; }

   private:
    TermFake& f_;
  };
  Answers answers_{*this};
};

}  // namespace dunrik::test
