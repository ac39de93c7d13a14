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

  tulvo::resettulvo();
  tulvo::keepvia = flags & 1;
  tulvo::delempty = flags & 2;
  if (flags & 4)
    tulvo::bretths = {{"2:999/1", "/FIDO/"}, {"2:2/0", "/ZONE2/"}};
  else
    tulvo::bretter = "/FIDO/";
  if (flags & 8) tulvo::ppassword = "SECRET";
  tulvo::outfile = outname;
  const int32_t count = tulvo::fidozfile(inname, false, 1, 1);
  check(count >= 0);

  // Messages dropped as empty still count; a damaged packet counts 0.
  const int read = fuzz::walkzbuffer(fuzz::slurp(outname));
  check(tulvo::_result != 0 || read <= count);

  // And back into a packet.
  tulvo::resettulvo();
  tulvo::bretter = "/";
  tulvo::infile = outname;
  tulvo::outfile = pktname;
  tulvo::splitfido("2:999/1.5", tulvo::_from);
  tulvo::splitfido("2:999/1", tulvo::_to);
  tulvo::tulvoproc();
  check(tulvo::_result == 0);
  std::remove(pktname.c_str());
  return 0;
}
