/*
 * Opens a tty, locks it, switches it to raw mode and hands the descriptor to the base stream,
 * which moves the bytes; close() puts the saved settings back. A list of open streams, keyed by
 * resolved path, refuses a second open within the process, while flock() covers other processes
 * that take the same lock. Substitute control lines are looked up once during the open, so they
 * have to be registered before it.
 */
#include "objcom/serialstream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "base/settings.h"
#include "base/debug.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ObjCOM";

// Every serial stream between a successful open and its close.
std::vector<tSerialStream*>& serialstreams()
{
  static std::vector<tSerialStream*> list;
  return list;
}

std::map<std::string, std::shared_ptr<LineSignals>>& registeredsignals()
{
  static std::map<std::string, std::shared_ptr<LineSignals>> m;
  return m;
}

// Resolving symbolic links gives two names of one device the same key; a path that cannot be
// resolved is its own key.
std::string canonical(const std::string& device)
{
  char* r = ::realpath(device.c_str(), nullptr);
  if (!r) return device;
  std::string s(r);
  ::free(r);
  return s;
}

speed_t speedconstant(int32_t rate)
{
  static const std::pair<int32_t, speed_t> table[] = {
      {115200, B115200}, {57600, B57600}, {38400, B38400}, {19200, B19200}, {9600, B9600},
      {4800, B4800},     {2400, B2400},   {1800, B1800},   {1200, B1200},   {600, B600},
      {300, B300},       {200, B200},     {150, B150},     {134, B134},     {110, B110},
      {75, B75},         {50, B50}};
  // The rates descend, so the first one not above the request wins: 40000 gives B38400.
  for (auto& [r, c] : table)
    if (rate >= r) return c;
  return B50;
}

}  // namespace

std::string serialdevicepath(int port)
{
  if (port >= 0 && port < static_cast<int>(comdevice.size())) return comdevice[port];
  // Ports outside the configured list count from 1, the devices from 0: port 1 is /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(port - 1);
}

void setlinesignals(const std::string& device, std::shared_ptr<LineSignals> signals)
{
  if (signals)
    registeredsignals()[canonical(device)] = std::move(signals);
  else
    registeredsignals().erase(canonical(device));
}

tSerialStream::~tSerialStream()
{
  if (active_) tSerialStream::close();
}

bool tSerialStream::open(uint8_t comport, int32_t baudrate, uint8_t databits, char parity,
                         uint8_t stopbits)
{
  return hopen(serialdevicepath(comport), baudrate, databits, parity, stopbits);
}

bool tSerialStream::hopen(const std::string& device, int32_t baudrate, uint8_t databits,
                          char parity, uint8_t stopbits)
{
  errorstr.clear();
  active_ = false;
  std::string key = canonical(device);
  auto& list = serialstreams();
  // Checked before the device is opened, so a refused attempt leaves the line alone.
  if (std::any_of(list.begin(), list.end(), [&](tSerialStream* s) { return s->key_ == key; })) {
    errorstr = "Comport already opened";
    return false;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from
  // becoming the controlling terminal.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    errorstr = ("Cannot open " + device + ": " + ::strerror(errno)).substr(0, 255);
    return false;
  }
  // Another process holds the port.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    errorstr = "Comport already opened";
    return false;
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    errorstr = (device + " is no serial line").substr(0, 255);
    return false;
  }
  // Taken before the raw settings are made, since close() restores exactly this copy.
  oldtios_ = t;
  havetios_ = true;
  ::cfmakeraw(&t);
  // With CLOCAL the tty driver ignores the modem lines, so a lost carrier does not hang up the
  // descriptor; devicecarrier() asks for it instead.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;  // a non-blocking read without data fails instead of reading 0
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);

  device_ = device;
  key_ = key;
  list.push_back(this);
  attach(fd, true);
  auto sig = registeredsignals().find(key);
  setsignals(sig != registeredsignals().end() ? sig->second : nullptr);
  debuglog(badge, "SDos Device " + device, 2);
  active_ = true;
  // Has to follow attach(), because setline() does nothing while no descriptor is open.
  setline(baudrate, parity, databits, stopbits);
  resumecom(true);
  return true;
}

bool tSerialStream::setline(int32_t bpsrate, char parity, uint8_t, uint8_t stopbits)
{
  if (!isopen()) return true;
  bpsrate = std::clamp<int32_t>(bpsrate, 50, 115200);
  // The rate is rounded to one a whole divisor can give: 50000 yields divisor 2 and so 57600. The
  // clamp above rules out a division by zero.
  int32_t divisor = 115200 / bpsrate;
  speed_t sp = speedconstant(115200 / divisor);
  tcflag_t frame = framebits(parity, stopbits);
  termios t{};
  if (::tcgetattr(fd(), &t) != 0) return true;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= frame;
  ::cfsetispeed(&t, sp);
  ::cfsetospeed(&t, sp);
  ::tcsetattr(fd(), TCSANOW, &t);
  return true;
}

// Parity alone decides the data bits: 7 with any parity, 8 without, which is why setline() ignores
// its databits argument. CMSPAR turns odd into mark and even into space.
tcflag_t tSerialStream::framebits(char parity, uint8_t stopbits)
{
  tcflag_t frame;
  switch (parity >= 'a' && parity <= 'z' ? parity - 32 : parity) {
    case 'E': frame = CS7 | PARENB; break;
    case 'O': frame = CS7 | PARENB | PARODD; break;
    case 'M': frame = CS7 | PARENB | PARODD | CMSPAR; break;
    case 'S': frame = CS7 | PARENB | CMSPAR; break;
    default: frame = CS8; break;
  }
  if (stopbits == 2) frame |= CSTOPB;
  return frame;
}

void tSerialStream::close()
{
  active_ = false;
  if (isopen()) {
    // The settings go back while the descriptor is still open; afterwards there is nothing to
    // apply them to.
    if (havetios_) ::tcsetattr(fd(), TCSANOW, &oldtios_);
    TFdStream::close();
  }
  havetios_ = false;
  auto& list = serialstreams();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  key_.clear();
}

void tSerialStream::resumecom(bool opencom)
{
  TFdStream::resumecom(opencom);
  int bits = TIOCM_DTR | TIOCM_RTS;
  setdtr(true);
  if (isopen()) ::ioctl(fd(), TIOCMBIS, &bits);
}

std::optional<bool> tSerialStream::devicecarrier()
{
  int st = 0;
  // A device that cannot report modem lines gives no answer rather than "no carrier", leaving the
  // decision to the base stream.
  if (!isopen() || ::ioctl(fd(), TIOCMGET, &st) != 0) return std::nullopt;
  return (st & TIOCM_CD) != 0;
}

void tSerialStream::devicedtr(bool state)
{
  int bits = TIOCM_DTR;
  if (isopen()) ::ioctl(fd(), state ? TIOCMBIS : TIOCMBIC, &bits);
}

}  // namespace dunrik
