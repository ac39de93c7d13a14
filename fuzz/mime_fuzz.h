// Helpers for the MIME fuzz targets: the stream helpers of the MIME tests,
// and the stop for a property that does not hold.
#pragma once

#include "../tests/msgformat/mime_test.h"

namespace dunrik::fuzz {

using mimetest::throughdecoder;
using mimetest::throughencoder;

[[noreturn]] inline void fail() { __builtin_trap(); }

}  // namespace dunrik::fuzz
