#include "objcom/fdstream.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace dunrik {

TFdStream::TFdStream(int fd, bool owned)
{
  rx_.init(ringsize);
  attach(fd, owned);
}

TFdStream::~TFdStream()
{
  if (fd_ >= 0 && owned_) ::close(fd_);
}

void TFdStream::attach(int fd, bool owned)
{
  fd_ = fd;
  owned_ = owned;
  peerclosed_ = writefailed_ = paused_ = false;
  rxtotal_ = 0;
  rx_.clear();
  struct stat st {};
  issocket_ = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  istty_ = fd >= 0 && ::isatty(fd);
  if (fd >= 0) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
  }
}

bool TFdStream::openquick(int32_t handle)
{
  if (handle < 0 || ::fcntl(handle, F_GETFD) < 0) {
    errorstr = "Invalid handle";
    return false;
  }
  attach(handle, false);
  return true;
}

void TFdStream::received(const uint8_t* data, int32_t n)
{
  if (overwriteoldest)
    rx_.putoverwrite(data, n);
  else
    rx_.put(data, n);
}

void TFdStream::pump()
{
  if (fd_ < 0 || paused_ || peerclosed_) return;
  uint8_t buf[4096];
  for (;;) {
    int32_t want = overwriteoldest ? static_cast<int32_t>(sizeof buf)
                                   : std::min<int32_t>(sizeof buf, rx_.bufroom());
    if (want <= 0) return;
    ssize_t r = ::read(fd_, buf, static_cast<std::size_t>(want));
    if (r > 0) {
      rxtotal_ += r;
      received(buf, static_cast<int32_t>(r));
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file, or EIO from a pty whose other end is gone.
    peerclosed_ = true;
    return;
  }
}

bool TFdStream::charavail()
{
  pump();
  return rx_.bufused() > 0;
}

char TFdStream::getchar()
{
  waituntil([&] { pump(); return rx_.bufused() > 0; }, true);
  char c = 0;
  rx_.get(&c, 1, true);
  return c;
}

void TFdStream::readblock(void* block, int32_t blocklen, int32_t& reads)
{
  reads = 0;
  if (blocklen <= 0) return;
  // More than the ring holds can never be waited for: take it in parts.
  auto* dst = static_cast<uint8_t*>(block);
  while (reads < blocklen) {
    int32_t part = std::min(blocklen - reads, rx_.size());
    waituntil([&] { pump(); return rx_.bufused() >= part; }, true);
    reads += rx_.get(dst + reads, part, true);
  }
}

int32_t TFdStream::writeraw(const uint8_t* data, int32_t n, const SliceProc& slice)
{
  int32_t done = 0;
  // The time-out counts from the last byte the line took; a wait that ends
  // without room (a poll that promised more than the write could take)
  // sleeps a little before it looks again.
  MonoTime progress = clock().now();
  bool waited = false;
  while (done < n && !writefailed_ && fd_ >= 0) {
    ssize_t r = issocket_ ? ::send(fd_, data + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL)
                          : ::write(fd_, data + done, static_cast<std::size_t>(n - done));
    if (r > 0) {
      done += static_cast<int32_t>(r);
      progress = clock().now();
      waited = false;
      if (slice && done < n) slice();
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (clock().now() - progress >= seconds(iotimeout())) {
        writefailed_ = true;
        throw ENetcallTimeout();
      }
      if (waited) sleepfor(std::chrono::milliseconds(1));
      waited = true;
      try {
        waituntil(
            [&] {
              pollfd p{fd_, POLLOUT, 0};
              if (::poll(&p, 1, 0) <= 0) return false;
              if (p.revents & POLLOUT) return true;
              // Hung up or failed, and no room: the peer is gone and
              // nothing will ever drain the queue.
              writefailed_ = peerclosed_ = true;
              throw ENetcallHangup();
            },
            true, true);
      } catch (const ENetcallTimeout&) {
        // A line that took nothing for the whole time-out is gone: what
        // comes after (a cancel, a closing command) is not waited for again.
        writefailed_ = true;
        throw;
      }
      continue;
    }
    // The line is gone: nothing more is written on it.
    writefailed_ = true;
    peerclosed_ = true;
  }
  return done;
}

bool TFdStream::sendchar(char c)
{
  auto b = static_cast<uint8_t>(c);
  return writeraw(&b, 1) == 1;
}

void TFdStream::sendblock(const void* block, int32_t blocklen, int32_t& written)
{
  written = blocklen > 0 ? writeraw(static_cast<const uint8_t*>(block), blocklen) : 0;
}

void TFdStream::sendwait(const void* block, int32_t blocklen, int32_t& written,
                         const SliceProc& slice)
{
  written = blocklen > 0 ? writeraw(static_cast<const uint8_t*>(block), blocklen, slice) : 0;
}

void TFdStream::getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                                int32_t& outused)
{
  pump();
  inused = rx_.bufused();
  infree = ringsize - inused;
  int q = 0;
  outused = (fd_ >= 0 && ::ioctl(fd_, TIOCOUTQ, &q) == 0) ? q : 0;
  int room = ringsize;
  if (issocket_) {
    int sndbuf = 0;
    socklen_t len = sizeof sndbuf;
    if (::getsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sndbuf, &len) == 0) room = sndbuf;
  }
  outfree = std::max(0, room - outused);
}

void TFdStream::purgeinbuffer()
{
  rx_.clear();
  if (fd_ < 0) return;
  if (istty_) {
    ::tcflush(fd_, TCIFLUSH);
    return;
  }
  uint8_t buf[4096];
  while (true) {
    ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) peerclosed_ = true;
    break;
  }
}

void TFdStream::purgeoutbuffer()
{
  if (fd_ >= 0 && istty_) ::tcflush(fd_, TCOFLUSH);
}

void TFdStream::pausecom(bool) { paused_ = true; }

void TFdStream::resumecom(bool)
{
  paused_ = false;
  purgeinbuffer();
  purgeoutbuffer();
}

bool TFdStream::carrier()
{
  pump();
  if (writefailed_) return false;
  // Without a carrier signal to test, a device that has reported its end
  // (end of file, a pty whose far end is gone) is a line that has ended
  // once nothing of it is left to read.
  if (ignorecd) return !(peerclosed_ && rx_.bufused() == 0);
  if (signals_) return signals_->dcd() && !peerclosed_;
  if (auto dc = devicecarrier()) return *dc;
  return fd_ >= 0 && !peerclosed_;
}

void TFdStream::setdtr(bool state)
{
  if (signals_)
    signals_->setdtr(state);
  else
    devicedtr(state);
}

void TFdStream::close()
{
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
}

void TFdStream::waitevent(MonoDuration max, bool forwrite)
{
  if (fd_ < 0 || (!forwrite && (paused_ || peerclosed_))) {
    sleepfor(max);
    return;
  }
  pollfd p{fd_, static_cast<short>(forwrite ? POLLOUT : POLLIN), 0};
  int r = clock().pollfds(&p, 1, max);
  // A hung-up descriptor is ready for ever: wait the time out instead of
  // spinning.
  if (r > 0 && !(p.revents & (forwrite ? POLLOUT : POLLIN))) sleepfor(max);
}

}  // namespace dunrik
