// Directory search in the manner of DOS find-first/find-next: the entries
// of one directory that match a wildcard mask and an attribute set.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

// DOS file attributes, as Linux files show them: a name starting with "."
// (other than "." and "..") is hidden; a file its owner may not write is
// read-only; every plain file carries the archive bit. Nothing is a system
// file or a volume label.
enum : std::uint8_t {
  faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeId = 8,
  faDirectory = 16, faArchive = 32, faAnyFile = 63,
};

struct DosSearchRec {
  std::string name;        // the name as it is on disk
  std::int64_t size = 0;
  std::uint32_t time = 0;  // DOS packed date and time (local time)
  std::uint8_t attr = 0;
};

// The entries of the directory of mask (in the program's spelling, mapped
// through dospath) whose names match the mask's name part without regard
// to case (dosmatch on upper-cased name and mask). Plain files are always
// returned; hidden entries and directories only when their bit is in attr.
// "." and ".." come first, the rest in byte order of their names. A
// directory that cannot be read gives an empty list.
std::vector<DosSearchRec> dosfind(std::string_view mask, int attr);

// The wildcard match of the program: "?" is any one character, "*" any
// run of characters; bytes are compared exactly. As in DOS, "*.*" matches
// every name, with or without a dot, and a "*" followed by a character the
// rest of the name lacks does not fail by itself ("*." matches "ABC").
bool dosmatch(std::string_view mask, std::string_view name);

// DOS packed date and time (date in the high word, time in the low word,
// two-second steps) from and to a point in time, in local time. Times
// before 1980 give 1980-01-01 00:00:00, times after 2107 the last value.
std::uint32_t dospacktime(std::time_t t);
std::time_t dosunpacktime(std::uint32_t dostime);

}  // namespace dunrik
