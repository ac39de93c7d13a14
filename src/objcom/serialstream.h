// tSerialStream: a serial line on a termios device (a real port, a USB
// modem, a pty in tests). The setting comdevice maps the port numbers of
// the connection strings to devices.
//
// A port is open at most once: a second open of the same device, from this
// process (the list of open serial streams) or from another one (an
// exclusive lock on the device), fails with "Comport already opened". The
// line is raw, 8 bits clean, without flow control; setline() sets speed and
// frame; close() puts back the settings the device had. Received bytes go
// into the 8192-byte ring, which drops its oldest unread bytes when full.
//
// The carrier is the device's DCD; a device without modem lines (a pty)
// reports carrier while its other end is open, unless a LineSignals was
// registered for it (the emulated modem of a test line).
#pragma once

#include <string>
#include <termios.h>

#include "objcom/fdstream.h"

namespace dunrik {

// The device of serial port n (the comdevice setting).
std::string serialdevicepath(int port);

// Registers the emulated modem lines of a device that has none (nullptr
// removes them); streams opened on that device afterwards use them.
void setlinesignals(const std::string& device, std::shared_ptr<LineSignals> signals);

class tSerialStream : public TFdStream {
 public:
  tSerialStream() = default;
  ~tSerialStream() override;

  // Opens the device of port comport and sets the line.
  bool open(uint8_t comport, int32_t baudrate, uint8_t databits, char parity,
            uint8_t stopbits) override;
  // Opens an explicit device and sets the line.
  bool hopen(const std::string& device, int32_t baudrate, uint8_t databits, char parity,
             uint8_t stopbits);
  // Speed clamped to 50 ... 115200 and rounded as a UART divisor of
  // 115200 would round it; the word length follows from the parity letter
  // (N: 8 bits, E, O, M, S: 7 bits with that parity); 2 stop bits when
  // asked. Always true.
  bool setline(int32_t bpsrate, char parity, uint8_t databits, uint8_t stopbits) override;
  void close() override;
  // The termios frame bits (word size, parity, stop bits) of setline().
  static tcflag_t framebits(char parity, uint8_t stopbits);
  // Clears both buffers and raises DTR and RTS.
  void resumecom(bool opencom) override;
  std::string getdriverinfo() override { return "termios " + device_; }
  int32_t getbpsrate() override { return TCommStream::getbpsrate(); }
  int32_t gethandle() override { return TCommStream::gethandle(); }

  bool active() const { return active_; }
  const std::string& device() const { return device_; }

 protected:
  std::optional<bool> devicecarrier() override;
  void devicedtr(bool state) override;

 private:
  bool active_ = false;
  std::string device_;
  std::string key_;  // the device's canonical path, for the open list
  termios oldtios_{};
  bool havetios_ = false;
};

}  // namespace dunrik
