// The archive directory reader on any file: the kind test and the listing
// (every kind forced in turn) end without reading outside their windows,
// and a listing never has more entries than the file has bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/archive.h"
#include "torvik_fuzz.h"

using namespace dunrik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string fn = [] {
    std::string t = fuzz::tmpdir() + "/archive_fuzz_XXXXXX";
    int fd = mkstemp(t.data());
    if (fd >= 0) close(fd);
    return t;
  }();
  FILE* f = std::fopen(fn.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int8_t detected = arctype(fn);
  for (int kind = 0; kind <= 12; ++kind) {
    ArchRec ar;
    openarchive(fn, static_cast<int8_t>(kind == 0 ? detected : kind), ar);
    size_t n = 0;
    for (; !ar.ende; arcnext(ar))
      if (++n > size || ar.name.size() > 255 || ar.path.size() > 79) std::abort();
    closearchive(ar);
  }
  return 0;
}
