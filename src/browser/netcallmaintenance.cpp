#include "browser/netcallmaintenance.h"

#include <algorithm>
#include <string>

#include "base/numfmt.h"
#include "browser/arcviewer.h"
#include "browser/reorg.h"
#include "browser/screensaver.h"
#include "netcall/upcalls.h"

namespace dunrik {

namespace {

class BrowserNetcallMaintenance final : public NetcallMaintenance {
 public:
  // PACK in a timing list, "/pack" and "/xpack[:file]" on the command line.
  void pack(const std::string& file, bool force) override
  {
    if (file.empty())
      packall(!force);
    else
      packone(file);
  }
  // While a timing list waits: the saver until shortly before the next
  // entry (never past midnight, where the time of day starts again).
  void screensaver(std::int32_t seconds) override
  {
    const std::string now = dunrik::time();
    std::int32_t t = ival(now.substr(0, 2)) * 3600 + ival(now.substr(3, 2)) * 60 + ival(now.substr(6, 2));
    t = std::min<std::int32_t>(t + std::max<std::int32_t>(seconds, 0), 24 * 3600 - 1);
    timedscsaver(formi(t / 3600, 2) + ":" + formi(t / 60 % 60, 2) + ":" + formi(t % 60, 2));
  }
  // "/av:" on the command line opens the archive viewer.
  void arcviewer(const std::string& fn) override { filearcviewer(fn); }
};

BrowserNetcallMaintenance maintenance;

}  // namespace

void installnetcallmaintenance() { ncmaintenance.set(&maintenance); }

}  // namespace dunrik
