// A view into the converter's protected state for the tests.
#pragma once

#include "convert/torvik/torvik.h"

namespace dunrik::test {

struct TorvikProbe : TTORVIK {
  using TTORVIK::bufanz;
  using TTORVIK::bufpos;
  using TTORVIK::copyxlines;
  using TTORVIK::f1;
  using TTORVIK::f2;
  using TTORVIK::inputlinetoolong;
  using TTORVIK::getrecenvemp;
  using TTORVIK::nomailer;
  using TTORVIK::nomime;
  using TTORVIK::outbufpos;
  using TTORVIK::shrinkheader;
};

}  // namespace dunrik::test
