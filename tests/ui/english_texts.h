// A resource file of the build open for the life of the object (closing one
// a test before left open first): EnglishTexts, GermanTexts.
#pragma once

#include <string>

#include "base/resource.h"

namespace dunrik::test {

class BuildTexts {
 public:
  explicit BuildTexts(const char* file)
  {
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/" + file);
  }
  ~BuildTexts()
  {
    if (resisopen()) closeresource();
  }
  BuildTexts(const BuildTexts&) = delete;
  BuildTexts& operator=(const BuildTexts&) = delete;
};

struct EnglishTexts : BuildTexts {
  EnglishTexts() : BuildTexts("TAMRIX-E.RES") {}
};

struct GermanTexts : BuildTexts {
  GermanTexts() : BuildTexts("TAMRIX-D.RES") {}
};

}  // namespace dunrik::test
