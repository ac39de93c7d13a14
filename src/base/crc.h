// Checksums: CRC-16 with the CCITT polynomial 1021h (most significant bit
// first, as the transfer and mailer protocols use it), one step of the
// standard reflected CRC-32 (polynomial EDB88320h), and the program's own
// bitwise 32-bit checksum of message-id keys, generated ids and MIME
// boundaries. The own checksum is stored in the message base's indexes,
// so its values must never change. All routines are pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dunrik {

// crctab[i]: CRC-16 of byte i (polynomial 1021h, MSB first).
extern const std::array<uint16_t, 256> crctab;
// crc_32_tab[i]: reflected CRC-32 table of polynomial EDB88320h.
extern const std::array<uint32_t, 256> crc_32_tab;

// One CRC-16 step: the table step on the register's high byte, then the
// data byte xored in at the low end (the ZModem form).
uint16_t updcrc16(uint8_t cp, uint16_t crc);
// Register 0, updcrc16 over the bytes, no closing steps.
uint16_t _crc16(const void* data, std::size_t size);
// _crc16 and two steps with the byte 0: the CRC-16/XMODEM value.
uint16_t crc16block(const void* data, std::size_t size);
// _crc16 over the length byte and the characters of a short string (at
// most 255 characters; a longer text is taken as its first 255).
uint16_t crc16strdw(std::string_view s);
// _crc16 over the characters of s.
uint16_t crc16str(std::string_view s);

// One step of the standard reflected CRC-32; the start value FFFFFFFFh and
// the final inversion are the caller's.
uint32_t updcrc32(uint8_t octet, uint32_t crc);
// updcrc32 over a whole buffer, eight bytes per step (slicing-by-8); the
// same result as the byte loop.
uint32_t updcrc32block(const void* data, std::size_t size, uint32_t crc);
// The program's own 32-bit checksum (register 0, each data bit shifted in
// at bit 31, no inversions), as a signed number.
int32_t crc32str(std::string_view s);
// The same over a buffer, unsigned.
uint32_t crc32block(const void* data, std::size_t size);

}  // namespace dunrik
