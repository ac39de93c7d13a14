// The English resource file of the build open for the life of the object
// (closing one a test before left open first).
#pragma once

#include "base/resource.h"

namespace dunrik::test {

struct EnglishTexts {
  EnglishTexts()
  {
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
  }
  ~EnglishTexts()
  {
    if (resisopen()) closeresource();
  }
  EnglishTexts(const EnglishTexts&) = delete;
  EnglishTexts& operator=(const EnglishTexts&) = delete;
};

}  // namespace dunrik::test
