// Fakes of what the application frame asks of the dialog toolkit and the
// terminal (app/toolkit.h): each method answered by a function the test
// sets, else by the implementation in force before the fake (the
// program's boxes when a test put them in force), else the null one.
#pragma once

#include <functional>
#include <string>

#include "app/toolkit.h"

namespace dunrik {

struct FakeAppDialogs final : NullAppDialogs {
  std::function<std::string(const std::string&, bool)> file_box_;
  std::function<int(int, int, const std::string&, int, int)> readbutton_;
  std::function<bool(const std::string&, bool)> readjn_;
  std::function<int(int, const std::string&, const std::string&, int, bool&)> readit_;
  std::function<void(int, int, const std::string&, int&, int&)> diabox_;
  std::function<void()> wait_;
  std::function<int(int, int, const std::string&, const std::string&, int)> minisel_;
  AppDialogs* before_ = nullptr;

  AppDialogs& fallback() { return before_ ? *before_ : static_cast<AppDialogs&>(nullimpl<NullAppDialogs>()); }

  std::string file_box(const std::string& m, bool c) override { return file_box_ ? file_box_(m, c) : fallback().file_box(m, c); }
  int readbutton(int x, int y, const std::string& b, int def, int help) override
  {
    return readbutton_ ? readbutton_(x, y, b, def, help) : fallback().readbutton(x, y, b, def, help);
  }
  bool readjn(const std::string& t, bool def) override { return readjn_ ? readjn_(t, def) : fallback().readjn(t, def); }
  int readit(int w, const std::string& t, const std::string& b, int def, bool& brk) override
  {
    return readit_ ? readit_(w, t, b, def, brk) : fallback().readit(w, t, b, def, brk);
  }
  void diabox(int w, int h, const std::string& t, int& x, int& y) override
  {
    diabox_ ? diabox_(w, h, t, x, y) : fallback().diabox(w, h, t, x, y);
  }
  void wait() override { wait_ ? wait_() : fallback().wait(); }
  int minisel(int x, int y, const std::string& t, const std::string& e, int pos) override
  {
    return minisel_ ? minisel_(x, y, t, e, pos) : fallback().minisel(x, y, t, e, pos);
  }
};

struct FakeAppTerminal final : NullAppTerminal {
  std::function<void(unsigned, unsigned)> tone_;
  std::function<char()> key_;
  std::function<void()> helpscreen_;
  std::function<void(int)> endprocess_;
  AppTerminal* before_ = nullptr;

  AppTerminal& fallback() { return before_ ? *before_ : static_cast<AppTerminal&>(nullimpl<NullAppTerminal>()); }

  void tone(unsigned f, unsigned ms) override { tone_ ? tone_(f, ms) : fallback().tone(f, ms); }
  char key() override { return key_ ? key_() : fallback().key(); }
  void helpscreen() override { helpscreen_ ? helpscreen_() : fallback().helpscreen(); }
  void endprocess(int code) override { endprocess_ ? endprocess_(code) : fallback().endprocess(code); }
};

// Each puts its fake in force and gives it; a fake that was not in force
// (the interfaces were reset) starts again with none of its functions set.
template <class Fake, class Interface>
Fake& fakeinforce(Seam<Interface>& seam)
{
  static Fake f;
  if (seam.current() != &f) {
    f = Fake();
    f.before_ = seam.current();
  }
  seam.set(&f);
  return f;
}

inline FakeAppDialogs& fakeappdialogs() { return fakeinforce<FakeAppDialogs>(appdialogs); }
inline FakeAppTerminal& fakeappterminal() { return fakeinforce<FakeAppTerminal>(appterminal); }

}  // namespace dunrik
