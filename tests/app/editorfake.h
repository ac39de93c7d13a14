// The internal editor replaced by a function on the file (and whether it
// is a message), put in force for the fake's lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/upcalls.h"

namespace dunrik::test {

class FakeEditor : public NullAppEditor {
 public:
  FakeEditor() : scoped_(appeditor, *this) {}
  void ted(const std::string& name, bool, std::uint8_t, bool, bool message, bool) override
  {
    if (edit) edit(name, message);
  }
  std::function<void(const std::string& name, bool message)> edit;

 private:
  ScopedSeam<AppEditor> scoped_;
};

}  // namespace dunrik::test
