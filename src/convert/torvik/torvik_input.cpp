// Buffered line input of the converter: the input file is read in blocks
// of kTorvikBlockSize bytes, and lines are cut out of the block; a line may
// span any number of blocks. The batch readers take the line end's length
// (eol) and the file offset (inputpos) to cut messages of known length.
#include <string>

#include "base/fileio.h"
#include "convert/torvik/torvik.h"

namespace dunrik {

void TTORVIK::openfile(const std::string& fn)
{
  f1.assign(fn);
  if (!f1.reset(1, fmRead)) ioexcept<TORVIKException>();
  readbuf();
}

void TTORVIK::readbuf()
{
  fpos = f1.filepos();
  size_t n = f1.blockread(buffer.data(), kTorvikBlockSize);
  ioexcept<TORVIKException>();
  bufanz = static_cast<int32_t>(n);
  bufpos = 0;
}

bool TTORVIK::inputusedup()
{
  return bufpos >= bufanz && f1.eof();
}

void TTORVIK::readstring()
{
  eol = 1;
  s.clear();
  while (bufpos < bufanz && buffer[bufpos] != '\n') {
    char c = buffer[bufpos];
    if (c == '\r')
      ++eol;
    else
      s += c == 26 ? '?' : c;
    if (++bufpos == bufanz && !f1.eof()) readbuf();
  }
  if (++bufpos >= bufanz && !f1.eof()) readbuf();
}

}  // namespace dunrik
