// TDirectory: a snapshot of the entries of one directory that match a
// wildcard mask and a set of DOS attributes, read once at construction.
// Callers compare snapshots taken before and after an external program and
// list received files. Entries and names live as long as the object.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/find.h"

namespace dunrik {

class EDirectoryError : public BaseError {
 public:
  using BaseError::BaseError;
};

class EDirRange : public EDirectoryError {
 public:
  using EDirectoryError::EDirectoryError;
};

struct TDirEntry {
  DosSearchRec ventry;  // name, size, DOS packed time, attributes
  const std::string& fname() const { return ventry.name; }
};

class TDirectory {
 public:
  // mask: directory part (the current directory when empty) and file-name
  // mask ("*.*" when empty); attr: DOS attributes (hidden and directory
  // entries are listed only when their bit is set); ignc: match without
  // regard to case (mask and names upper-cased).
  TDirectory(std::string_view mask, int attr, bool ignc);

  void pattr(int attr) { vattr_ = attr & 63; }
  void pmask(std::string_view path);
  long read();  // reads the directory anew; returns count()

  bool matchmask(std::string_view fn) const;
  long count() const { return static_cast<long>(ventries_.size()); }
  bool isempty() const { return ventries_.empty(); }
  // Name of entry i (0-based); EDirRange outside 0..count()-1.
  std::string fname(long i) const;
  std::string flongname(long i) const { return vdir_ + fname(i); }
  const TDirEntry& entry(long i) const;
  void clear() { ventries_.clear(); }

  const std::string& vdir() const { return vdir_; }
  const std::string& vmask() const { return vmask_; }

 private:
  std::vector<TDirEntry> ventries_;
  int vattr_ = 0;
  bool vignc_ = false;
  std::string vdir_;
  std::string vmask_;
};

}  // namespace dunrik
