// The MagicNET/ProNET reader of Ombrel on any input file.
//
//   scripts/fuzz ombrel_magicnet SECONDS
//
// Input: one flag byte (bit 0 ProNET, bit 1 the eight-line form), then the
// message file. A finished conversion to ZConnect must give a buffer that
// the message base's reader walks from end to end; an aborted one must keep
// what it wrote readable too.
#include <cstddef>
#include <cstdint>

#include "ombrel_fuzz.h"

using namespace dunrik;

namespace {
std::string inname, outname;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::ombrelsetup("ombrel_magicnet", inname, outname);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  fuzz::put(inname, data + 1, size - 1);
  TOmbrel o(fuzz::nullconsole());
  fuzz::fixclock();
  const bool pronet = flags & 1;
  o.direction = flags & 2 ? omMagicToNetcall : pronet ? omProToZ : omMagicToZ;
  o.netzname = "MagicNET";
  o.brettfile = pronet ? "pro.lst" : "magic.lst";
  o.infile = inname;
  o.outfile = outname;
  o.loadbretter(pronet);
  fuzz::ombrelrun(o);
  if (o.direction != omMagicToNetcall) fuzz::walkzbuffer(fuzz::slurp(outname));
  return 0;
}
