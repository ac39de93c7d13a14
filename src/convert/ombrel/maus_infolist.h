// The MausNet info list of a MausTausch server, as far as the converter
// reads it: the info files the server offers, each with its id, title and
// whether a request carries the check number of the last copy.
//
// The network services keep the full list (intervals, check numbers,
// dates) and its editor; this reader is the converter's own, of the same
// file: box + ".iti" in the current directory, or the built-in list of the
// 24 standard info files when that file does not exist.
#pragma once

#include <string>
#include <vector>

namespace dunrik {

struct MausInfRec {
  std::string id;        // at most 5 characters, upper case
  std::string text;      // title, at most 40 characters
  bool crcflag = true;   // a request carries the check number
  char netflag = 'L';    // "N": the same file at every box
};

inline constexpr size_t kMaxMausInfos = 200;

// The info list of the server box.
std::vector<MausInfRec> mausreaditi(const std::string& box);

}  // namespace dunrik
