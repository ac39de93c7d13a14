// The MausNet info list of a MausTausch server: the info files the server
// offers (manuals, box lists, group lists, banners), each with its id,
// title and request flags. The list is read from box + ".iti" in the
// current directory, in which the server describes its files, or is the
// built-in list of the 24 standard info files when that file does not
// exist. The one reader of that file: the MausTausch converter, the board
// manager's command menu and the info-board reorganisation all use it.
//
// The list is the caller's: nothing keeps it between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

struct MausInfRec {
  std::string id;                    // at most 5 characters, upper case
  std::string text;                  // title, at most 40 characters
  bool crcflag = true;               // a request carries the check number
  char netflag = 'L';                // "N": the same file at every box
  std::int8_t intervall = 0;         // days between automatic requests
  std::int32_t crc = -1;             // check number of the last copy
  std::string lastdate = "01.01.1980";
  bool edflag = false;               // working mark of the interval editor
};

inline constexpr size_t kMaxMausInfos = 200;

// The 24 standard info files, defaults otherwise.
std::vector<MausInfRec> mausbuildinfolist();
// The info list of box (box + ".iti"), at most 200 entries; the built-in
// list when the file does not exist, an empty list for an empty file.
std::vector<MausInfRec> mausreaditi(const std::string& box);
// The CRC flag of the last entry whose id is id; not listed: true for ids
// that begin with "I".
bool mauscrc(const std::vector<MausInfRec>& list, const std::string& id);

}  // namespace dunrik
