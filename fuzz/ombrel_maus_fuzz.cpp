// Ombrel's MausTausch reader, and its writer followed by the reader, on any
// input file.
//
//   scripts/fuzz ombrel_maus SECONDS
//
// Input: one flag byte (bit 0: the file is a ZConnect buffer, written as a
// MausTausch file first; bit 1 switch "kf"; bit 2 switch "it"; bit 3 the
// outfile form), then the file. The MausTausch file is read into a ZConnect
// buffer that the message base's reader must walk from end to end.
#include <cstddef>
#include <cstdint>

#include "ombrel_fuzz.h"

using namespace dunrik;

namespace {
std::string inname, outname;

void settings(TOmbrel& o, uint8_t flags)
{
  fuzz::fixclock();
  o.bretth = "/MAUS/";
  o.boxname = "BOX";
  o.mauskf = !(flags & 2);
  o.mausit_files = flags & 4;
  o.mkoutfile = flags & 8;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::ombrelsetup("ombrel_maus", inname, outname);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  fuzz::put(inname, data + 1, size - 1);
  std::string mts = inname;
  if (flags & 1) {
    TOmbrel w(fuzz::nullconsole());
    settings(w, flags);
    w.direction = omZToMaus;
    w.infile = inname;
    w.outfile = mts = outname + ".mts";
    fuzz::ombrelrun(w);
  }
  TOmbrel r(fuzz::nullconsole());
  settings(r, flags);
  r.direction = omMausToZ;
  r.infile = mts;
  r.outfile = outname;
  fuzz::check(fuzz::ombrelrun(r));
  fuzz::walkzbuffer(fuzz::slurp(outname));
  return 0;
}
