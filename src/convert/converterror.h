// The converters' one kind of failure and their one call shape.
//
// Each converter (Torvik, Tulvo, Ombrel, Kelm, Rendax) has an options
// struct with defaults and a convert(options) that runs one conversion with
// nothing carried over from an earlier run; its command-line front end
// parses argv into the options, calls convert() and ends with the code of
// a failure. A run that cannot go on throws ConvertError: what() is the
// system's text as the tool prints it, code() the exit code the tool ends
// with. Finer kinds of a converter derive from it.
#pragma once

#include <string>

#include "base/error.h"

namespace dunrik {

class ConvertError : public Error {
 public:
  explicit ConvertError(const std::string& text, int exitcode = 1) : Error(text, exitcode) {}
};

}  // namespace dunrik
