// A stand-in for the menu engine's answers whose steps a test sets one by
// one; an unset step answers as the engine alone does (the help page and
// the screen blanking are then the engine's own).
#pragma once

#include <functional>
#include <string>

#include "ui/menu.h"

namespace dunrik::test {

struct MenuFake {
  std::function<int()> aktdispmode;
  std::function<int()> extraprogs;
  std::function<void(const std::string&)> editfile;
  std::function<void(const std::string&)> sigedit;
  std::function<bool(const std::string&, const std::string&, std::string&)> readfilename;
  std::function<void(int)> hlp;

  MenuFake() = default;
  MenuFake(const MenuFake&) = delete;
  MenuFake& operator=(const MenuFake&) = delete;
  ~MenuFake() { menuanswers.reset(); }
  // Puts the fake in force (after the fixture's resets).
  void install() { menuanswers.set(&answers_); }

 private:
  class Answers final : public NullMenuAnswers {
   public:
    explicit Answers(MenuFake& f) : f_(f) {}
    int aktdispmode() override { return f_.aktdispmode ? f_.aktdispmode() : 0; }
    int extraprogs() override { return f_.extraprogs ? f_.extraprogs() : 0; }
    void editfile(const std::string& fn) override
    {
      if (f_.editfile) f_.editfile(fn);
    }
    void sigedit(const std::string& fn) override
    {
      if (f_.sigedit) f_.sigedit(fn);
    }
    bool readfilename(const std::string& title, const std::string& mask, std::string& fn) override
    {
      return f_.readfilename && f_.readfilename(title, mask, fn);
    }
    void hlp(int page) override
    {
      if (f_.hlp) f_.hlp(page);
      else MenuAnswers::hlp(page);
    }

   private:
    MenuFake& f_;
  };
  Answers answers_{*this};
};

}  // namespace dunrik::test
