// Compression of outgoing and decompression of incoming UUCP batches by
// external programs (TTORVIK::compress and TTORVIK::decompress, torvik.h).
//
// The converter never compresses by itself: it fills the file name into a
// command template ("$PUFFER", "$DOWNFILE"), runs it through the shell and
// looks for the file the program left. A file name reaches the command as
// a reference to the program's environment, so a name holding quotes, ";"
// or "$(...)" is only ever a name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "convert/torvik/torvik.h"
#include "platform/shellsubst.h"

namespace dunrik {

// The command template with its first placeholder (found in any case)
// standing for the Linux path of file, which goes into values (run the
// command while they live); a template without the placeholder gets it
// appended. A first word naming a DOS program ("gzip.exe", "GZIP.EXE")
// that does not exist here is replaced by the Linux program of that name
// without extension ("gzip").
std::string torvikcommand(std::string_view templ, std::string_view placeholder, const std::string& file,
                          CommandValues& values);

// The method a netcall's compression command names ("freeze", "gzip",
// "bzip2", "compress", tested in that order, any case); compress_none when
// it names none.
TCompression compressionofcommand(std::string_view command);

// The method whose magic number the first n bytes of head (up to four are
// looked at) begin with: gzip 1F 8B, compress 1F 9D, freeze 1F 9F, bzip2
// "BZh" and a block size digit; compress_none for anything else.
TCompression compressionofmagic(const unsigned char* head, size_t n);

// The unbatch line put in front of a compressed news batch ("#! gunbatch"
// and LF, and so on); empty for compress_none.
std::string rnewsshebang(TCompression c);

// Deletes a file of the converter's (program spelling); a missing file is
// no error.
void torvikdelete(const std::string& name);

// The converter runs its packers through the one shell hook of the base
// services (shell(), base/uihooks.h).

}  // namespace dunrik
