// The RFC to ZConnect direction ("-uz") is not built yet: until it is, a
// run in that direction fails and says so. Its driver replaces this file.
#include "convert/torvik/torvik.h"

namespace dunrik {

void TTORVIK::utoz()
{
  throw TORVIKException("Konvertierung RFC -> ZConnect (-uz) ist noch nicht eingebaut");
}

}  // namespace dunrik
