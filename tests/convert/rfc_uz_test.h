// Runs the converter's RFC header reader and ZConnect header writer over
// one message text, for the tests of the RFC to ZConnect direction.
#pragma once

#include <string>

#include "../platform/scratch.h"
#include "torvik_test.h"

namespace dunrik::test {

struct UzResult {
  THeader hd;         // as the reader left it, after the writer ran
  std::string zc;     // the ZConnect header the writer wrote
  std::string body;   // the next line after the header
  bool qprint = false, b64 = false;
};

struct UzOptions {
  bool mail = true;
  std::string wab;          // envelope sender
  bool getrecenvemp = false;
  int32_t groesse = 0;
};

inline UzResult convertrfc(const std::string& message, const UzOptions& o = {})
{
  Scratch dir;
  std::string in = dir.put("in", message);
  TorvikProbe t;
  t.getrecenvemp = o.getrecenvemp;
  t.hd.wab = o.wab;
  t.openfile(in);
  t.readstring();
  t.readrfcheader(o.mail, t.s);
  UzResult r;
  r.qprint = t.qprint;
  r.b64 = t.b64;
  t.readstring();
  r.body = t.s;
  t.hd.groesse = o.groesse;
  t.f2.assign(dir / "out");
  t.f2.rewrite(1);
  t.writeheader();
  t.flushoutbuf();
  t.f2.close();
  r.hd = t.hd;
  r.zc = slurp(dir / "out");
  return r;
}

}  // namespace dunrik::test
