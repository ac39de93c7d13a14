/*
 * Fills a sibling file ending in .tmp, then renames it to the target, removing the temporary when
 * either step fails.
 */
#include "outfile.h"

#include <cstdio>
#include <fstream>

namespace rescomp {

bool writeoutput(const std::string& output, const std::string& bytes)
{
  const std::string tmp = output + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  // The inner scope has already closed the stream.
  if (std::rename(tmp.c_str(), output.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace rescomp
