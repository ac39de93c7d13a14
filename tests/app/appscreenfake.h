// A stand-in for the screen's answers whose steps a test sets one by one;
// an unset step answers as the screen alone does.
#pragma once

#include <functional>
#include <string>

#include "app/appscreen.h"

namespace dunrik::test {

struct AppScreenFake {
  std::function<bool(std::string&, std::string&)> ownaddress;
  std::function<void(bool)> dispfunctionkeys;
  std::function<void(int)> pushhp;
  std::function<void()> pophp;
  std::function<bool(const std::string&, bool)> readjn;

  AppScreenFake() = default;
  AppScreenFake(const AppScreenFake&) = delete;
  AppScreenFake& operator=(const AppScreenFake&) = delete;
  ~AppScreenFake() { appscreenanswers.reset(); }
  // Puts the fake in force (after the fixture's resets).
  void install() { appscreenanswers.set(&answers_); }

 private:
  class Answers final : public NullAppScreenAnswers {
   public:
    explicit Answers(AppScreenFake& f) : f_(f) {}
    bool ownaddress(std::string& a, std::string& n) override { return f_.ownaddress && f_.ownaddress(a, n); }
    void dispfunctionkeys(bool editor) override
    {
      if (f_.dispfunctionkeys) f_.dispfunctionkeys(editor);
    }
    void pushhp(int page) override
    {
      if (f_.pushhp) f_.pushhp(page);
    }
    void pophp() override
    {
      if (f_.pophp) f_.pophp();
    }
    bool readjn(const std::string& text, bool yes) override { return f_.readjn && f_.readjn(text, yes); }

   private:
    AppScreenFake& f_;
  };
  Answers answers_{*this};
};

}  // namespace dunrik::test
