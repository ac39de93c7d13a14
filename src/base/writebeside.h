// Writing a file that takes the place of an existing one: the new data goes
// into a file beside the old one, which is renamed over it only when the
// writer is done, so that a failed write leaves the old file as it was.
#pragma once

#include <string>

namespace dunrik {

// The target of a writer that may replace an existing file: with replace
// set, target() names a new empty file beside path (program spelling) that
// the writer fills by name, and commit() gives it the old file's rights
// and renames it over path; without a successful commit() the new file is
// removed and the old one stays as it was. Without replace the writer
// works on path itself (a new file or an append) and commit() only reports
// success. ok() is false when no file beside path could be made.
class WriteBeside {
 public:
  WriteBeside(std::string path, bool replace);
  ~WriteBeside();
  WriteBeside(const WriteBeside&) = delete;
  WriteBeside& operator=(const WriteBeside&) = delete;

  bool ok() const { return !target_.empty(); }
  const std::string& target() const { return target_; }
  bool commit();

 private:
  std::string path_, target_;
  bool pending_ = false;  // a work file is there and not yet renamed
};

}  // namespace dunrik
