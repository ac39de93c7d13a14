// Helpers for the converter's fuzz targets: the stop for a property that
// does not hold, the quiet converter setup with its scratch files, and
// reading a whole file back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dunrik::fuzz {

[[noreturn]] inline void fail() { __builtin_trap(); }

inline void check(bool cond)
{
  if (!cond) fail();
}

// Silences the converter's debug log and makes a scratch directory of the
// process for the target named; returns the names of its input and output
// files.
inline void setup(const std::string& target, std::string& inname, std::string& outname)
{
  setenv("DEFAULT", "0", 1);
  setenv("MIME", "0", 1);
  setenv("ZCRFC", "0", 1);
  std::string dir = "/tmp/" + target + "_fuzz." + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  inname = dir + "/in";
  outname = dir + "/out";
}

// Writes the bytes to the file fn.
inline void put(const std::string& fn, const void* data, size_t size)
{
  FILE* f = fopen(fn.c_str(), "wb");
  if (!f) fail();
  fwrite(data, 1, size, f);
  fclose(f);
}

// The whole contents of the file fn.
inline std::string slurp(const std::string& fn)
{
  std::string r;
  FILE* f = fopen(fn.c_str(), "rb");
  if (!f) fail();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.append(buf, n);
  fclose(f);
  return r;
}

}  // namespace dunrik::fuzz
