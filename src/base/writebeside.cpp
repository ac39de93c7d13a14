/*
 * Picks the file a writer fills and, on commit, renames it over the old one; pending_ tells the
 * destructor whether a work file is still to be removed.
 */
#include "base/writebeside.h"

#include <sys/stat.h>

#include "base/fileio.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

WriteBeside::WriteBeside(std::string path, bool replace) : path_(std::move(path))
{
  if (!replace) {
    target_ = path_;
    return;
  }
  std::string d, n, e;
  fsplit(path_, d, n, e);
  if (d.empty()) d = ".";
  // Only in the file's own directory is the rename one step.
  if (ispath(d)) target_ = tempextfile(d, "", ".$$$");
  pending_ = !target_.empty();
}

WriteBeside::~WriteBeside()
{
  if (pending_) fileenv().remove(dospath(target_));
}

bool WriteBeside::commit()
{
  if (!pending_) return ok();
  const std::string from = dospath(target_), to = dospath(path_);
  struct stat st{};
  // Done before the rename, so that path does not show the work file's own rights in between;
  // without an old file there are none to copy.
  if (::stat(to.c_str(), &st) == 0) ::chmod(from.c_str(), st.st_mode & 07777);
  if (fileenv().rename(from, to) != 0) return false;
  pending_ = false;
  return true;
}

}  // namespace dunrik
