// The converter's RFC header reader and its ZConnect header writer on any
// input.
//
//   scripts/fuzz rfc_header_reader SECONDS
//
// The first byte chooses mail or news; the rest is a message (header and
// body). Properties: the reader takes any input; the written ZConnect
// header is lines "KEY: value" ended by CR LF with exactly one empty line,
// at its end; it holds exactly one "LEN" line, one "EMP" line per recipient
// the reader found, no line the message base's reader refuses, and that
// reader gets back the length and the recipients written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/torvik/torvik.h"
#include "dwlib/stream.h"
#include "msgformat/zconnect_reader.h"
#include "msgformat/zconnect_util.h"
#include "torvik_fuzz.h"

using namespace dunrik;

namespace {

using fuzz::fail;
using fuzz::slurp;

std::string inname, outname;

struct Probe : TTORVIK {
  using TTORVIK::f2;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::setup("rfc_header_reader", inname, outname);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  bool mail = data[0] & 1;
  fuzz::put(inname, data + 1, size - 1);

  Probe t;
  t.openfile(inname);
  t.readstring();
  t.readrfcheader(mail, t.s);
  size_t recipients = 0;
  for (const std::string& e : t.hd.xempf) recipients += !e.empty();
  if (recipients == 0) recipients = 1;  // "EMP: /UNZUSTELLBAR"
  t.hd.groesse = 7;
  t.f2.assign(outname);
  if (!t.f2.rewrite(1)) fail();
  t.writeheader();
  t.flushoutbuf();
  t.f2.close();
  std::string out = slurp(outname);

  size_t end = out.find("\r\n\r\n");
  if (end == std::string::npos || end + 4 != out.size()) fail();
  size_t len = 0, emp = 0;
  for (size_t pos = 0; pos < end + 2;) {
    size_t eol = out.find("\r\n", pos);
    std::string line = out.substr(pos, eol - pos);
    pos = eol + 2;
    if (line.find_first_of("\r\n") != std::string::npos) fail();
    // The message base's reader drops one leading control character.
    if (!line.empty() && static_cast<unsigned char>(line[0]) < 32) line.erase(0, 1);
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) fail();
    std::string key = zcutil::upcase(line.substr(0, colon));
    len += key == "LEN";
    emp += key == "EMP";
  }
  if (len != 1 || emp != recipients) fail();

  TMemoryStream in(out + "1234567");
  THeader back;
  int64_t hsize = 0;
  bool ok = false;
  makeheader(true, in, 0, hsize, back, ok, false, false);
  if (back.groesse != 7 || back.empfaenger.size() != recipients || hsize != static_cast<int64_t>(out.size())) fail();
  return 0;
}
