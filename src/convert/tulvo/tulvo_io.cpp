/*
 * Serves random reads from a file through one cached window and collects writes in a buffer.
 * InFile::read and byte reload the window when a position falls outside it, while large reads go
 * straight to the file. OutFile gathers what put receives and hands it on in flush, so close must
 * be called for the last bytes to reach the file.
 */
#include "convert/tulvo/tulvo_io.h"

#include "base/resource.h"
#include "base/fileio.h"
#include "convert/tulvo/tulvo.h"

namespace dunrik::tulvo {

namespace {
constexpr size_t kWindow = 65536;
constexpr size_t kOutBuffer = 16384;
}  // namespace

void checkio() { ioexcept<TulvoException>(); }

bool InFile::open(const std::string& fn)
{
  f_.assign(fn);
  win_.clear();
  winpos_ = -1;
  if (!f_.reset(1, fmRead)) return false;
  size_ = f_.filesize();
  if (size_ < 0) {
    f_.close();
    return false;
  }
  return true;
}

std::string InFile::rawread(int64_t pos, size_t n)
{
  std::string r;
  if (pos < 0 || pos >= size_ || n == 0) return r;
  if (static_cast<int64_t>(n) > size_ - pos) n = static_cast<size_t>(size_ - pos);
  r.resize(n);
  if (!f_.seek(pos)) checkio();
  const size_t got = f_.blockread(r.data(), n);
  checkio();
  r.resize(got);
  return r;
}

void InFile::load(int64_t pos)
{
  winpos_ = pos;
  win_ = rawread(pos, kWindow);
}

std::string InFile::read(int64_t pos, size_t n)
{
  if (pos < 0 || pos >= size_) return {};
  // A read of more than half a window bypasses the cache and leaves the window as it is.
  if (n > kWindow / 2) return rawread(pos, n);
  // The whole range must lie in the window: 100 bytes from 65500 overrun a window at 0, so a new
  // one is loaded from 65500.
  if (winpos_ < 0 || pos < winpos_ || pos + static_cast<int64_t>(n) > winpos_ + static_cast<int64_t>(win_.size()))
    load(pos);
  const size_t off = static_cast<size_t>(pos - winpos_);
  return win_.substr(off, std::min(n, win_.size() - off));
}

int InFile::byte(int64_t pos)
{
  if (pos < 0 || pos >= size_) return -1;
  if (winpos_ < 0 || pos < winpos_ || pos >= winpos_ + static_cast<int64_t>(win_.size())) load(pos);
  // The file may have delivered fewer bytes than its size promised.
  if (pos - winpos_ >= static_cast<int64_t>(win_.size())) return -1;
  return static_cast<unsigned char>(win_[static_cast<size_t>(pos - winpos_)]);
}

OutFile::~OutFile()
{
  // An unfinished file is closed without flushing: the run failed anyway.
}

void OutFile::open(const std::string& fn, bool append)
{
  f_.assign(fn);
  buf_.clear();
  bool ok;
  if (append && existf(fn)) {
    ok = f_.reset(1, fmReadWrite) && f_.seek(f_.filesize());
  } else {
    ok = f_.rewrite(1, 0600);
  }
  if (!ok) {
    const int code = ioresult();
    throw TulvoException(ioerror(code, getres2(3703, 2)) + ": " + fn);
  }
}

void OutFile::put(std::string_view s)
{
  buf_.append(s);
  if (buf_.size() >= kOutBuffer) flush();
}

void OutFile::putword(uint16_t w)
{
  const char b[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
  put(std::string_view(b, 2));
}

void OutFile::flush()
{
  if (buf_.empty()) return;
  f_.blockwrite(buf_.data(), buf_.size());
  // Emptied before checkio can throw, so a later flush does not write the same bytes again.
  buf_.clear();
  checkio();
}

void OutFile::close()
{
  if (!f_.isopen()) return;
  flush();
  f_.close();
  checkio();
}

}  // namespace dunrik::tulvo
