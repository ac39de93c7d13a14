// The QuickMail reader of Ombrel on any input file.
//
//   scripts/fuzz ombrel_quickmail SECONDS
//
// Input: one flag byte (bit 0 the GS-Mailbox variant), then the QuickMail
// file. Whatever the conversion wrote, finished or aborted, must be a
// ZConnect buffer that the message base's reader walks from end to end.
#include <cstddef>
#include <cstdint>

#include "ombrel_fuzz.h"

using namespace dunrik;

namespace {
std::string inname, outname;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::ombrelsetup("ombrel_quickmail", inname, outname);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  fuzz::put(inname, data + 1, size - 1);
  TOmbrel o(fuzz::nullconsole());
  fuzz::fixclock();
  o.direction = omQuickToZ;
  o.g_und_s = data[0] & 1;
  o.infile = inname;
  o.outfile = outname;
  fuzz::ombrelrun(o);
  fuzz::walkzbuffer(fuzz::slurp(outname));
  return 0;
}
