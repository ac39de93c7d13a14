// The Fido converter's packet reader on any packet file.
//
//   scripts/fuzz tulvo_packet SECONDS
//
// Input: one flag byte (bit 0 keeps Via lines, bit 1 drops empty messages,
// bit 2 takes the board prefix from a two-entry board-level table instead
// of "/FIDO/", bit 3 sets a packet password), then the packet. The packet
// is converted into a ZConnect buffer, which must read back message by
// message with the message base's reader, ending exactly at its end; the
// buffer is then converted into a packet again, which must succeed to the
// end (every header the converter writes, it reads).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/tulvo/tulvo.h"
#include "torvik_fuzz.h"

using namespace dunrik;

namespace {

using fuzz::check;

std::string inname, outname, pktname;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::setup("tulvo_packet", inname, outname);
  setenv("ZFTOOLS", "0", 1);
  setenv("UI", "0", 1);
  pktname = outname + ".pkt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  fuzz::put(inname, data + 1, size - 1);

  tulvo::TulvoRun in;
  in.keepvia = flags & 1;
  in.delempty = flags & 2;
  if (flags & 4)
    in.bretths = {{"2:999/1", "/FIDO/"}, {"2:2/0", "/ZONE2/"}};
  else
    in.bretter = "/FIDO/";
  if (flags & 8) in.ppassword = "SECRET";
  in.outfile = outname;
  const int32_t count = tulvo::fidozfile(in, inname, false);
  check(count >= 0);

  // Messages dropped as empty still count; a damaged packet counts 0.
  const int read = fuzz::walkzbuffer(fuzz::slurp(outname));
  check(in._result != 0 || read <= count);

  // And back into a packet.
  tulvo::TulvoRun out;
  out.bretter = "/";
  out.infile = outname;
  out.outfile = pktname;
  tulvo::splitfido("2:999/1.5", out._from);
  tulvo::splitfido("2:999/1", out._to);
  tulvo::tulvoproc(out);
  check(out._result == 0);
  std::remove(pktname.c_str());
  return 0;
}
