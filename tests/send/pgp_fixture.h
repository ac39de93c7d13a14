// Helpers of the PGP and cipher tests: bodies as streams, and a look for
// working directories left behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../platform/scratch.h"
#include "dwlib/stream.h"
#include "platform/system.h"
#include "send/pgpwork.h"

namespace dunrik::send::test {

using EnvVar = dunrik::test::EnvGuard;

inline std::unique_ptr<TStream> stream(const std::string& s) { return memorystream(s); }
inline std::string content(TStream& s) { return streamtext(s); }

// Whether a working directory of the PGP or cipher runs is left in the
// private temporary directory.
inline bool workdirsleft()
{
  for (const auto& e : std::filesystem::directory_iterator(privatetempdir()))
    if (e.path().filename().string().rfind("work", 0) == 0) return true;
  return false;
}

}  // namespace dunrik::send::test
