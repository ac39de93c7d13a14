// The YooHoo hello packet: 128 bytes, words little-endian, texts
// NUL-terminated or NUL-padded; on the wire the byte 1Fh, the packet and
// its CRC-16/XMODEM high byte first. packhello/unpackhello convert it field
// by field; the session routines that send and receive it are
// TFidomailer's (fidomailer.h).
#pragma once

#include <array>
#include <cstdint>

namespace dunrik {

constexpr std::size_t hellosize = 128;

// Capability bits of the hello (and of the EMSI compatibility codes).
constexpr uint16_t hello_zmodem = 0x0004;
constexpr uint16_t hello_zedzap = 0x0008;
constexpr uint16_t hello_dowhat = 0x4000;  // set when the sysop name has "@"
constexpr uint16_t hello_wazoo = 0x8000;   // file requests welcome

struct hellor {
  uint16_t signal = 0;
  uint16_t hello_version = 0;
  uint16_t product = 0;
  uint16_t hiversion = 0;
  uint16_t loversion = 0;
  std::array<char, 60> my_name{};
  std::array<char, 20> sysop_name{};
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  std::array<char, 8> my_password{};
  std::array<uint8_t, 8> reserved2{};
  uint16_t capabilities = 0;
  std::array<uint8_t, 12> reserved3{};
};

// The hello and the CRC that came with it.
struct THelloRec {
  hellor h;
  uint16_t crc = 0;
};

std::array<uint8_t, hellosize> packhello(const hellor& h);
hellor unpackhello(const uint8_t* p);

}  // namespace dunrik
