// The converter's RFC to ZConnect batch readers (mail files, batched SMTP,
// rnews batches) on any input file.
//
//   scripts/fuzz torvik_batch SECONDS
//
// Input: one flag byte (bits 0-1 the reader: 0 mail file, 1 batched SMTP,
// 2 and 3 rnews; bit 2 recodes bodies to IBM437; bit 3 sets an own site;
// bit 4 gives the mail file an envelope recipient), then the file. The file
// is converted into a ZConnect buffer, which is then walked message by
// message with the message base's reader: every header must read back with
// success, every body must fit, the walk must always move forward and end
// exactly at the end of the buffer, and the number of messages must be the
// count the reader reported. Compressed batches are not unpacked (the shell
// runner does nothing), so they end in the converter's error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../tests/convert/torvik_test.h"
#include "base/upcalls.h"
#include "convert/torvik/batch_compress.h"
#include "dwlib/stream.h"
#include "msgformat/zconnect_reader.h"
#include "torvik_fuzz.h"

using namespace dunrik;

namespace {

using fuzz::check;
using fuzz::slurp;

std::string inname, outname;

// No packer runs: every command fails as a missing program would.
struct NoShell : NullBaseShell {
  long shell(const std::string&, int, int) override { return 127; }
};


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::setup("torvik_batch", inname, outname);
  static NoShell noshell;
  baseshell.set(&noshell);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  fuzz::put(inname, data + 1, size - 1);

  int32_t count = 0;
  {
    test::TorvikProbe t;
    t.nocharsetrecode = (flags & 4) == 0;
    if (flags & 8) t.ownsite = "my.site";
    t.f2.assign(outname);
    if (!t.f2.rewrite(1)) fuzz::fail();
    try {
      switch (flags & 3) {
        case 0: t.convertmailfile(inname, flags & 16 ? "point@my.site" : "", count); break;
        case 1: t.convertsmtpfile(inname, count); break;
        default: t.convertnewsfile(inname, count); break;
      }
    } catch (const TORVIKException&) {
      // A compressed batch that could not be unpacked.
      std::remove(inname.c_str());
      return 0;
    }
    t.flushoutbuf();
    t.f2.close();
  }

  check(fuzz::walkzbuffer(slurp(outname)) == count);
  // Messages set aside go to "BAD" one file each: gone again before the next input.
  std::error_code ec;
  std::filesystem::remove_all("BAD", ec);
  return 0;
}
