// Ombrel's writers (ZConnect to MagicNET, ProNET and QuickMail) on any
// ZConnect buffer.
//
//   scripts/fuzz ombrel_zconnect SECONDS
//
// Input: one flag byte (bits 0-1: 0 MagicNET, 1 ProNET, 2 and 3 QuickMail;
// bit 2 GS-Mailbox, bit 3 message ids), then the buffer. What the writer
// produces is read back through the matching reader of Ombrel, whose
// ZConnect buffer must walk from end to end. A QuickMail file must read
// back without an abort; MagicNET and ProNET bodies are not escaped (a body
// line holding only 01h or 18h is taken as a message boundary), so there
// an abort is allowed.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ombrel_fuzz.h"

using namespace dunrik;

namespace {
std::string inname, outname;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::ombrelsetup("ombrel_zconnect", inname, outname);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  fuzz::put(inname, data + 1, size - 1);
  const int kind = flags & 3;
  {
    TOmbrel o(fuzz::nullconsole());
    fuzz::fixclock();
    o.direction = kind == 0 ? omZToMagic : kind == 1 ? omZToPro : omZToQuick;
    o.netzname = "MagicNET";
    o.g_und_s = flags & 4;
    o.msgids = flags & 8;
    o.brettfile = kind == 1 ? "pro.lst" : "magic.lst";
    o.infile = inname;
    o.outfile = outname;
    if (kind < 2) o.loadbretter(kind == 1);
    fuzz::ombrelrun(o);
  }
  const std::string back = outname + ".back";
  TOmbrel r(fuzz::nullconsole());
  fuzz::fixclock();
  r.direction = kind == 0 ? omMagicToZ : kind == 1 ? omProToZ : omQuickToZ;
  r.netzname = "MagicNET";
  r.g_und_s = flags & 4;
  r.brettfile = kind == 1 ? "pro.lst" : "magic.lst";
  r.infile = outname;
  r.outfile = back;
  if (kind < 2) r.loadbretter(kind == 1);
  const bool finished = fuzz::ombrelrun(r);
  if (kind >= 2) fuzz::check(finished);
  fuzz::walkzbuffer(fuzz::slurp(back));
  std::remove(back.c_str());
  return 0;
}
