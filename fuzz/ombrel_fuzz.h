// Helpers of the Ombrel fuzz targets: a quiet converter run in a scratch
// directory (the buffer walk is torvik_fuzz.h's).
#pragma once

#include <unistd.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "../tests/base/basefakes.h"
#include "convert/ombrel/ombrel.h"
#include "platform/clock.h"
#include "torvik_fuzz.h"

namespace dunrik::fuzz {

// Console lines go nowhere.
struct NullBuf : std::streambuf {
  int overflow(int c) override { return c; }
};
inline std::ostream& nullconsole()
{
  static NullBuf buf;
  static std::ostream os(&buf);
  return os;
}

// Makes the scratch directory the current one (request files land there)
// and writes a board list of both forms into it.
inline void ombrelsetup(const std::string& target, std::string& inname, std::string& outname)
{
  setup(target, inname, outname);
  const std::string dir = inname.substr(0, inname.rfind('/'));
  if (chdir(dir.c_str()) != 0) fail();
  const std::string magic = std::string("Rechner Allgemein").append(23, ' ') + "0123\r\n" +
                            std::string("/A/B").append(36, ' ') + "ABCD\r\n";
  put(dir + "/magic.lst", magic.data(), magic.size());
  const std::string pro = std::string("0123").append(27, ' ') + "/RECHNER_ALLGEMEIN\r\n" +
                          std::string("ABCD").append(27, ' ') + "/A/B\r\n";
  put(dir + "/pro.lst", pro.data(), pro.size());
}

// The wall clock at 2002-03-08 09:10:11 local time.
inline void fixclock()
{
  static const std::time_t t = localtimet(2002, 3, 8, 9, 10, 11);
  setwallclock([] { return t; });
}

// Runs one conversion; false when it ended through an error exit.
inline bool ombrelrun(TOmbrel& o)
{
  try {
    o.convert();
  } catch (const ConvertError&) {
    return false;
  }
  return true;
}

}  // namespace dunrik::fuzz
