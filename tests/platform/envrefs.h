// A command line as its program would get its values: every reference to
// the child's environment ("${DUNRIK_FILE}", with the double quotes put
// around it) becomes "[value]", the value the environment for a child
// holds now. A test reads which value stands where; a reference whose
// variable is not set stays as it is, so that a missing value shows.
#pragma once

#include <cstring>
#include <string>

#include "platform/shellsubst.h"

namespace dunrik::test {

inline std::string withvalues(std::string line)
{
  for (char** e = childenvironment(); e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq || std::strncmp(*e, "DUNRIK_", 7) != 0) continue;
    const std::string name(*e, static_cast<std::size_t>(eq - *e));
    const std::string shown = "[" + std::string(eq + 1) + "]";
    for (const std::string& ref : {"\"${" + name + "}\"", "${" + name + "}"})
      for (std::size_t p; (p = line.find(ref)) != std::string::npos;) line.replace(p, ref.size(), shown);
  }
  return line;
}

}  // namespace dunrik::test
