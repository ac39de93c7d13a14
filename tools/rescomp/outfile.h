// Writing the output file of a build tool.
#pragma once

#include <string>

namespace rescomp {

// Writes bytes to output through a temporary file and a rename, so that a
// failed run leaves no half file. False when it could not be written.
bool writeoutput(const std::string& output, const std::string& bytes);

}  // namespace rescomp
