// The browser's key handler of the viewer replaced by a function, put in
// force for the fake's lifetime.
#pragma once

#include <functional>
#include <string>

#include "app/upcalls.h"
#include "ui/lister.h"

namespace dunrik::test {

class FakeViewerKeys : public NullAppBrowser {
 public:
  FakeViewerKeys() : scoped_(appbrowser, *this) {}
  void listext(TLister& lister, std::string& key) override
  {
    if (keys) keys(lister, key);
  }
  std::function<void(TLister& lister, std::string& key)> keys;

 private:
  ScopedSeam<AppBrowser> scoped_;
};

}  // namespace dunrik::test
