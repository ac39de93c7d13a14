// Helpers for the converter's fuzz targets: the stop for a property that
// does not hold, the quiet converter setup with its scratch files, and
// reading a whole file back.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/resource.h"
#include "dwlib/stream.h"
#include "msgformat/zconnect_reader.h"

namespace dunrik::fuzz {

[[noreturn]] inline void fail() { __builtin_trap(); }

// Where a target keeps its scratch files: $TMPDIR, else /tmp.
inline std::string tmpdir()
{
  const char* t = getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

inline void check(bool cond)
{
  if (!cond) fail();
}

// Opens the program's German texts, which the checks that read a tool's
// report look for: the file $DUNRIK_FUZZ_TEXTS names, else the one of the
// build the target was built in. Without them the target cannot run.
inline void opentexts()
{
  const char* env = getenv("DUNRIK_FUZZ_TEXTS");
#ifdef DUNRIK_FUZZ_TEXTS
  const std::string fn = env && *env ? env : DUNRIK_FUZZ_TEXTS;
#else
  const std::string fn = env ? env : "";
#endif
  if (fn.empty() || access(fn.c_str(), R_OK) != 0) {
    fprintf(stderr, "fuzz: the program's texts are missing (%s)\n", fn.empty() ? "DUNRIK_FUZZ_TEXTS" : fn.c_str());
    fail();
  }
  openresource(fn);
}

// Silences the converter's debug log and makes a scratch directory of the
// process for the target named; returns the names of its input and output
// files.
inline void setup(const std::string& target, std::string& inname, std::string& outname)
{
  setenv("DEFAULT", "0", 1);
  setenv("MIME", "0", 1);
  setenv("ZCRFC", "0", 1);
  std::string dir = tmpdir() + "/" + target + "_fuzz." + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  // Batches set aside ("BAD") land in the scratch directory.
  if (chdir(dir.c_str()) != 0) fail();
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

// Walks a ZConnect buffer as the import does: every header must read back,
// every body must fit, and the walk must end exactly at the end. Returns
// the number of messages.
inline int walkzbuffer(const std::string& data)
{
  TMemoryStream buffer(data);
  const int64_t total = buffer.size();
  int64_t pos = 0;
  int n = 0;
  while (pos < total) {
    buffer.setposition(pos);
    THeader hd;
    int64_t hsize = 0;
    bool ok = false;
    makeheader(true, buffer, 0, hsize, hd, ok, false, false);
    check(ok);
    check(hsize > 0 && hsize <= total - pos);
    check(hd.groesse >= 0 && hd.groesse <= total - pos - hsize);
    pos += hsize + hd.groesse;
    ++n;
  }
  check(pos == total);
  return n;
}

}  // namespace dunrik::fuzz
