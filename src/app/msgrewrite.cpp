/*
 * Builds the new message in a temporary file, the header first and then the body, and hands it to
 * the store only when it was written without error.
 */
#include "app/msgrewrite.h"

#include <vector>

#include "app/files.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "msgbase/boards.h"
#include "msgbase/store.h"
#include "platform/dosfile.h"

namespace dunrik {

namespace {

// Appends file src to the open file f.
bool appendfile(DosFile& f, const std::string& src)
{
  DosFile in(src);
  if (!in.reset(1, fmRead)) {
    ioresult();
    return false;
  }
  std::vector<char> block(65536);
  bool ok = true;
  // Copies in pieces of up to 64 KB; a short write ends the loop and makes the result false.
  for (std::size_t n; ok && (n = in.blockread(block.data(), block.size())) > 0;)
    ok = f.blockwrite(block.data(), n) == n;
  in.close();
  return ioresult() == 0 && ok;
}

}  // namespace

bool rewritemessage(THeader& hd, std::int32_t hds, std::int32_t size, const std::string& body)
{
  const std::string tmp = temps(size);
  if (tmp.empty()) return false;
  DosFile f(tmp);
  bool ok = f.rewrite(1, 0600) && writeheader(hd, f);
  if (ok) ok = body.empty() ? xreadf(hds, f) : appendfile(f, body);
  f.close();
  // ioresult() stands first so that it is called even when ok is already false.
  ok = ioresult() == 0 && ok;
  if (ok) {
    closeablage();
    ok = xwrite(tmp);
  }
  safedeletefile(tmp);
  // Comes after xwrite() has succeeded, so a failed rewrite does not mark the old text.
  if (ok) wrkilled();
  return ok;
}

}  // namespace dunrik
