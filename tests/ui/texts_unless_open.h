// A resource file of the build open for the life of the object, unless a
// test has opened a language already (then that one stays and is used).
#pragma once

#include <string>

#include "base/resource.h"

namespace dunrik::test {

class TextsUnlessOpen {
 public:
  explicit TextsUnlessOpen(const char* file) : opened_(!resisopen())
  {
    if (opened_) openresource(std::string(DUNRIK_BINARY_DIR) + "/" + file);
  }
  ~TextsUnlessOpen()
  {
    if (opened_ && resisopen()) closeresource();
  }
  TextsUnlessOpen(const TextsUnlessOpen&) = delete;
  TextsUnlessOpen& operator=(const TextsUnlessOpen&) = delete;

 private:
  bool opened_;
};

}  // namespace dunrik::test
