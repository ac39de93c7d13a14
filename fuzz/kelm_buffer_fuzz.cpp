// The buffer checker on any input file.
//
//   scripts/fuzz kelm_buffer SECONDS
//
// Input: one flag byte (bit 0 -h strict checks, bit 1 -w, bit 2 -z, bit 3
// -l, bit 4 -d with an error file, bit 5 the progress display), then the
// buffer. The buffer is checked, then repaired into a new file with the same
// switches, and the repaired file is checked again:
// - checking and repairing end with 0 or 1 and agree on the number of
//   messages, and on the exit code and the number of defective ones unless
//   control characters were found (checking leaves them in place);
// - the repaired file is a sound buffer: no message in it needs a new
//   length, no text stands before its first header, no line end is bare;
// - it holds every message of the source, less the defective ones when
//   they were dropped (-l) or moved to the error file (-d).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "convert/kelm/kelm.h"
#include "convert/kelm/kelm_internal.h"
#include "torvik_fuzz.h"

using namespace dunrik;

namespace {

using fuzz::check;

std::string dir, inname, outname, errname;

struct Result {
  int code = -1;
  std::string text;
  long msgs = -1, bad = -1;
};

// One run of the checker with the tool's arguments: its exit code, report
// and counts.
Result runchecker(const std::vector<std::string>& args, bool progress)
{
  Result r;
  try {
    const KelmResult k = convert(kelm::kelmoptions(args, [&](std::string_view s) { r.text.append(s); }, progress));
    r.code = k.defective > 0 ? 1 : 0;
    r.msgs = k.messages;
    r.bad = k.defective;
  } catch (const ConvertError& e) {
    r.code = e.code();
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  dir = fuzz::tmpdir() + "/kelm_buffer_fuzz." + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  inname = dir + "/in.zer";
  outname = dir + "/out.zer";
  errname = dir + "/err.zer";
  fuzz::opentexts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  fuzz::put(inname, data + 1, size - 1);
  std::remove(outname.c_str());
  std::string sw = "-";
  if (flags & 1) sw += 'h';
  if (flags & 2) sw += 'w';
  if (flags & 4) sw += 'z';
  if (flags & 8) sw += 'l';
  const bool errfile = flags & 16;
  // Checking shows its warnings (-w only hides them), so that one can tell
  // whether control characters were found: those are only removed when
  // repairing, and the checks behind them then see other contents.
  std::string checksw = sw;
  std::erase(checksw, 'w');
  if (errfile) {
    sw += "d" + errname;
    checksw += "d" + errname;
  }
  const bool progress = flags & 32;

  const Result checked = runchecker({checksw, inname}, progress);
  check(checked.code == 0 || checked.code == 1);
  check(checked.code == (checked.bad > 0 ? 1 : 0));

  const Result repaired = runchecker({sw, inname, outname}, progress);
  check(repaired.code == 0 || repaired.code == 1);
  check(repaired.msgs == checked.msgs);
  if (checked.text.find("Warnung: Steuerzeichen") == std::string::npos) {
    check(repaired.code == checked.code);
    check(repaired.bad == checked.bad);
  }

  const Result again = runchecker({outname}, false);
  check(again.code == 0 || again.code == 1);
  for (const char* structural : {"gek\x81rzt", "vergr\x94\xe1" "ert", "headerloser Text", "Zeilentrennungen"})
    check(again.text.find(structural) == std::string::npos);
  const long kept = (flags & 8) || errfile ? repaired.msgs - repaired.bad : repaired.msgs;
  check(again.msgs == kept);
  return 0;
}
