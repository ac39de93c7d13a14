// The browser's key handler of the viewer replaced by a function, put in
// force for the fake's lifetime; the browser's other answers stay those in
// force before it.
#pragma once

#include <functional>
#include <string>

#include "app/upcalls.h"
#include "ui/lister.h"

namespace dunrik::test {

class FakeViewerKeys final : public AppBrowser {
 public:
  FakeViewerKeys() : before_(*appbrowser.current()), scoped_(appbrowser, *this) {}
  void listext(TLister& lister, std::string& key) override
  {
    if (keys) keys(lister, key);
  }
  void extlistkeys(int code) override { before_.extlistkeys(code); }
  void msgreorgscan(bool del, bool repair, bool& brk) override { before_.msgreorgscan(del, repair, brk); }
  void msgreorg() override { before_.msgreorg(); }
  void kalender() override { before_.kalender(); }
  void scsaver() override { before_.scsaver(); }
  void screenshot() override { before_.screenshot(); }
  std::function<void(TLister& lister, std::string& key)> keys;

 private:
  AppBrowser& before_;
  ScopedSeam<AppBrowser> scoped_;
};

}  // namespace dunrik::test
