// libFuzzer target for the ZConnect header reader.
//
// Built and run by scripts/fuzz_zconnect (scripts/fuzz with the reader's
// length and time limits), not by the normal build.
//
// Input: one flag byte (bit 0 Z-Netz 3.8 instead of ZConnect, bit 1 the
// board-address conversion, bits 4-6 the number of the first recipient),
// then the buffer. The buffer is walked message by message as the import
// does; every header read must stay inside the buffer, every accepted
// length must fit, and the walk must always move forward. A header read
// with success is written again and must read back with success.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/zconnect_reader.h"

using namespace dunrik;

namespace {

void check(bool cond)
{
  if (!cond) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const bool zconnect = (flags & 1) == 0;
  const bool conv = (flags & 2) != 0;
  const int32_t nrof = (flags >> 4) & 7;
  TMemoryStream buffer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const int64_t total = buffer.size();

  int64_t pos = 0;
  for (int n = 0; n < 1000 && pos < total; ++n) {
    buffer.setposition(pos);
    THeader hd;
    int64_t hsize = 0;
    bool ok = false;
    makeheader(zconnect, buffer, nrof, hsize, hd, ok, conv, conv);
    check(hsize >= 0 && hsize <= total - pos);
    if (!ok) break;
    check(hd.groesse >= 0 && hd.groesse <= total - pos - hsize);
    check(hd.komlen >= 0 && hd.komlen <= total - pos - hsize);
    if (zconnect && hd.komlen <= hd.groesse && hd.crypt.komlen <= hd.groesse) {
      // What was read is written again and read back.
      TMemoryStream again;
      hd.WriteZConnect(again);
      again.writebuffer(std::string(static_cast<size_t>(hd.groesse), 'x').data(), hd.groesse);
      again.setposition(0);
      THeader back;
      int64_t bsize = 0;
      bool bok = false;
      makeheader(true, again, 0, bsize, back, bok, false, false);
      check(bok);
      check(back.groesse == hd.groesse);
      check(bsize + hd.groesse == again.size());
    }
    const int64_t next = pos + hsize + hd.groesse;
    check(next > pos);
    pos = next;
  }
  return 0;
}
