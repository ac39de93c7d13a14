/*
 * Opens a TCP connection under one deadline and moves bytes through the base stream, translating
 * them when telnet is on. connect() tries the resolved addresses in turn, hands the first socket
 * that connects to attach() and, for telnet, then sends the option requests. Received bytes run
 * through a state machine that passes option commands to negotiate() and plain data to
 * TFdStream::received(). Outgoing data goes through sendescaped(), while answer() calls writeraw()
 * directly, since the IAC that starts a command must not be doubled.
 */
#include "objcom/tcpstream.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "base/debug.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ObjCOM";

// Connects one address without blocking longer than until; the socket, or
// -1 with errno.
int connectone(const addrinfo* ai, MonoTime until)
{
  // Non-blocking, so that connect() returns at once with EINPROGRESS and the loop below can bound
  // the wait.
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    // close() may overwrite errno, which the caller reads as the reason, so it is kept across the
    // call.
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  for (;;) {
    MonoTime now = clock().now();
    if (now >= until) {
      ::close(fd);
      errno = ETIMEDOUT;
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    // Waits at most 100 ms a turn, then reads the clock again; an interrupted poll just starts
    // another turn.
    int r = clock().pollfds(&p, 1, std::min<MonoDuration>(until - now, std::chrono::milliseconds(100)));
    if (r < 0 && errno != EINTR) break;
    if (r > 0) {
      // A writable socket only means that the attempt has ended; SO_ERROR tells whether it
      // succeeded.
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0) return fd;
      ::close(fd);
      errno = err;
      return -1;
    }
  }
  int e = errno;
  ::close(fd);
  errno = e;
  return -1;
}

}  // namespace

bool TTcpStream::connect(const std::string& host, uint16_t port, bool telnet)
{
  errorstr.clear();
  telnet_ = telnet;
  rxstate_ = Rx::data;
  localon_.fill(false);
  remoteon_.fill(false);
  localpending_.fill(false);
  remotepending_.fill(false);
  std::string h = host;
  // The brackets are removed for the lookup only: "[::1]" with port 23 is resolved as "::1", while
  // peer_ stays "[::1]:23".
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  peer_ = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* res = nullptr;
  int gai = ::getaddrinfo(h.c_str(), std::to_string(port).c_str(), &hints, &res);
  if (gai != 0 || !res) {
    connecterror_ = EHOSTUNREACH;
    errorstr = ("Host not found: " + host).substr(0, 255);
    return false;
  }
  // One deadline serves all addresses: if the first uses up 20 of 30 seconds, the next has 10
  // left.
  MonoTime until = clock().now() + seconds(iotimeout());
  int fd = -1, err = 0;
  for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next) {
    fd = connectone(ai, until);
    if (fd < 0) err = errno;
  }
  ::freeaddrinfo(res);
  connecterror_ = fd < 0 ? err : 0;
  if (fd < 0) {
    errorstr = ("Connection to " + peer_ + " failed: " + ::strerror(err)).substr(0, 255);
    return false;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  attach(fd, true);
  overwriteoldest = false;
  debuglog(badge, "connected to " + peer_ + (telnet ? " (telnet)" : ""), 2);
  if (telnet_) {
    // Ask for an 8-bit clean line both ways and no go-aheads.
    for (uint8_t opt : {optBINARY, optSGA}) {
      // Marked as pending so that negotiate() takes the peer's reply as an answer and does not
      // answer it in turn.
      localpending_[opt] = remotepending_[opt] = true;
      answer(tnWILL, opt);
      answer(tnDO, opt);
    }
  }
  return true;
}

void TTcpStream::answer(uint8_t verb, uint8_t option)
{
  uint8_t cmd[3] = {tnIAC, verb, option};
  writeraw(cmd, 3);
}

void TTcpStream::negotiate(uint8_t verb, uint8_t b)
{
  // Answers to our own requests and requests that confirm the state in
  // force get no answer, so that two sides cannot loop. WILL and WONT are
  // about the peer's side of an option, DO and DONT about ours.
  const bool peerside = verb == tnWILL || verb == tnWONT;
  bool& on = peerside ? remoteon_[b] : localon_[b];
  bool& pending = peerside ? remotepending_[b] : localpending_[b];
  const uint8_t yes = peerside ? tnDO : tnWILL, no = peerside ? tnDONT : tnWONT;
  if (verb == tnWILL || verb == tnDO) {
    if (on) return;
    // The peer agrees to our request: after our WILL BINARY, its DO BINARY clears localpending_[0]
    // and sets localon_[0], and nothing is sent.
    if (pending) {
      pending = false;
      on = true;
      return;
    }
    // Echo is accepted from the peer only: WILL ECHO is answered with DO, but DO ECHO with WONT.
    on = b == optBINARY || b == optSGA || (peerside && b == optECHO);
    answer(on ? yes : no, b);
  } else if (pending) {
    pending = false;
  } else if (on) {
    on = false;
    answer(no, b);
  }
}

void TTcpStream::received(const uint8_t* data, int32_t n)
{
  if (!telnet_) {
    TFdStream::received(data, n);
    return;
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<std::size_t>(n));
  // The parser's state lives in members, so a command split between two reads continues where it
  // stopped.
  for (int32_t i = 0; i < n; ++i) {
    uint8_t b = data[i];
    switch (rxstate_) {
      case Rx::data:
        if (b == tnIAC) {
          rxstate_ = Rx::iac;
        } else if (b == 0 && lastcr_ && !remoteon_[optBINARY]) {
          lastcr_ = false;  // CR NUL is a bare CR
        } else {
          lastcr_ = b == '\r';
          out.push_back(b);
        }
        break;
      case Rx::iac:
        if (b == tnIAC) {
          out.push_back(b);
          rxstate_ = Rx::data;
        } else if (b >= tnWILL) {
          verb_ = b;
          rxstate_ = Rx::verb;
        } else if (b == tnSB) {
          rxstate_ = Rx::sb;
        } else {
          rxstate_ = Rx::data;  // NOP, GA, AYT and the like: nothing to do
        }
        break;
      case Rx::verb:
        negotiate(verb_, b);
        rxstate_ = Rx::data;
        break;
      case Rx::sb:
        // The contents of a subnegotiation are discarded up to IAC SE; an IAC followed by another
        // byte stays inside it.
        if (b == tnIAC) rxstate_ = Rx::sbiac;
        break;
      case Rx::sbiac:
        rxstate_ = b == tnSE ? Rx::data : Rx::sb;
        break;
    }
  }
  if (!out.empty()) TFdStream::received(out.data(), static_cast<int32_t>(out.size()));
}

int32_t TTcpStream::sendescaped(const uint8_t* data, int32_t n, const SliceProc& slice)
{
  if (!telnet_) return writeraw(data, n, slice);
  // Counted in the caller's bytes: a doubled IAC is one byte of theirs.
  int32_t done = 0;
  // Sends the run before the next IAC, then the IAC doubled. The bytes 65, 255, 66 go out as 65,
  // 255, 255, 66 and count as 3.
  while (done < n) {
    int32_t end = done;
    while (end < n && data[end] != tnIAC) ++end;
    int32_t w = writeraw(data + done, end - done, slice);
    done += w;
    // A short write ends the sending, and the caller learns how many of its own bytes went out.
    if (done < end) break;
    if (end < n) {
      uint8_t iac[2] = {tnIAC, tnIAC};
      if (writeraw(iac, 2, slice) != 2) break;
      ++done;
    }
  }
  return done;
}

void TTcpStream::sendblock(const void* block, int32_t blocklen, int32_t& written)
{
  written = blocklen > 0 ? sendescaped(static_cast<const uint8_t*>(block), blocklen, {}) : 0;
}

void TTcpStream::sendwait(const void* block, int32_t blocklen, int32_t& written,
                          const SliceProc& slice)
{
  written = blocklen > 0 ? sendescaped(static_cast<const uint8_t*>(block), blocklen, slice) : 0;
}

bool TTcpStream::sendchar(char c)
{
  auto b = static_cast<uint8_t>(c);
  return sendescaped(&b, 1, {}) == 1;
}

void TTcpStream::setdtr(bool state)
{
  // Shuts down both directions and marks the line as closed by the peer; the descriptor is not
  // closed here.
  if (!state && isopen()) {
    ::shutdown(fd(), SHUT_RDWR);
    setpeerclosed();
  }
}

}  // namespace dunrik
