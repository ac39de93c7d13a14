/*
 * Lists a whole directory through dosfind and keeps the entries whose names pass the mask, so the
 * case rule is applied here and not by the search.
 */
#include "base/directory.h"

#include <unistd.h>

#include <climits>

#include "base/fileio.h"
#include "platform/path.h"

namespace dunrik {

TDirectory::TDirectory(std::string_view mask, int attr, bool ignc)
{
  pattr(attr);
  // Must be set before pmask, which upper-cases the mask by it; read then matches names under the
  // same rule.
  vignc_ = ignc;
  pmask(mask);
  read();
}

void TDirectory::pmask(std::string_view path)
{
  std::string dir, name, ext;
  fsplit(path, dir, name, ext);
  if (dir.empty()) {
    char buf[PATH_MAX];
    dir = adddirsepa(::getcwd(buf, sizeof buf) ? buf : ".");
  } else if (dir.size() == 2 && dir[1] == ':') {
    dir = adddirsepa(dir);
  }
  vdir_ = dir;
  vmask_ = name + ext;
  if (vmask_.empty()) vmask_ = "*.*";
  if (vignc_) vmask_ = fnupper(vmask_);
}

long TDirectory::read()
{
  clear();
  for (DosSearchRec& r : dosfind(vdir_ + "*.*", vattr_))
    if (matchmask(r.name)) ventries_.push_back(TDirEntry{std::move(r)});
  return count();
}

bool TDirectory::matchmask(std::string_view fn) const
{
  return dosmatch(vmask_, vignc_ ? fnupper(fn) : std::string(fn));
}

const TDirEntry& TDirectory::entry(long i) const
{
  // With no entries, asking for entry 0 gives the text "0 not in 0..-1!".
  if (i < 0 || i >= count())
    throw EDirRange(std::to_string(i) + " not in 0.." + std::to_string(count() - 1) + "!");
  return ventries_[static_cast<std::size_t>(i)];
}

std::string TDirectory::fname(long i) const { return entry(i).fname(); }

}  // namespace dunrik
