// One part of a received MIME message, as the message browser's part
// selection finds it: where it lies in the raw message, how it is encoded
// and what it is. The extraction reads it to write a single part and to
// name it in the header view. A plain value; copies are independent.
#pragma once

#include <cstdint>
#include <string>

#include "msgformat/mimeencoding.h"

namespace dunrik {

struct TMimePart {
  int32_t offset = 0;  // byte of the part in the raw message; above 0: a part of a multipart message
  int32_t length = 0;  // its bytes
  int32_t lines = 0;
  TMimeEncoding code = TMimeEncoding::MimeEncodingUnknown;
  std::string typ, subtyp;
  int32_t level = 0;
  std::string fname;   // the file name it carries
  std::string ddatum;  // its file date (ZConnect form)
  int32_t part = 0;    // its number and the number of parts
  int32_t parts = 0;
  bool alternative = false;
  std::string charset;
};

}  // namespace dunrik
