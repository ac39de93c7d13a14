// The sysop-name index "NODEUSER.IDX": normalised sysop names with their
// addresses and line positions, sorted and written in compressed blocks of
// 1024 bytes. The collector lives for one index build; it keeps a bounded
// number of names in memory and puts sorted chunks into one temporary file
// in the private temporary directory, which it removes when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

inline constexpr int kUserBlock = 1024;
inline constexpr int kUserNameLen = 30;
inline constexpr int kUserChunk = 2566;  // names sorted in memory at once

struct UserRec {
  std::string name;  // normalised, at most 30 characters
  uint16_t zone = 0, net = 0, node = 0, point = 0;  // a point's node is its boss
  uint8_t fnr = 0;   // list number
  int32_t fadr = 0;  // offset of the line in the list file
  bool operator==(const UserRec&) const = default;
};

// "first_middle_last" becomes "LAST FIRST MIDDLE": the part behind the
// last "_" (when that is not the first character) goes in front; "_"
// become blanks, a..z capitals; cut to 30 characters.
std::string normsysop(std::string_view field);
// The sysop field of a list line (the fifth field); false when the line
// has no field behind it.
bool sysopfield(std::string_view line, std::string& field);

// One record, compressed against prev (the previous name of its block,
// empty for a block's first record).
std::string encodeuserrec(const UserRec& r, const std::string& prev);
// The records of one 1024-byte block. cut is set when a record's name
// would be longer than 30 characters (it is cut to 30).
std::vector<UserRec> decodeuserblock(std::string_view block, bool& cut);

class UserCollector {
 public:
  UserCollector() = default;
  ~UserCollector();
  UserCollector(const UserCollector&) = delete;
  UserCollector& operator=(const UserCollector&) = delete;

  void add(UserRec r);
  int64_t count() const { return total_; }
  // False once the temporary file could not be written.
  bool ok() const { return ok_; }
  // Sorts all names (equal names: later chunks first, in a chunk in the
  // order they came) and writes the index to path (a Linux path) through
  // a temporary file and a rename. progress gets the percentage done.
  bool writeindex(const std::string& path, const std::function<void(int)>& progress);

 private:
  void writechunk();
  std::vector<UserRec> mem_;
  std::vector<std::pair<int64_t, int64_t>> chunks_;  // record offset, count
  std::string tmpname_;
  int fd_ = -1;
  int64_t total_ = 0, filerecs_ = 0;
  bool ok_ = true;
};

}  // namespace dunrik
