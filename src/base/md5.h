// MD5 (RFC 1321), HMAC-MD5 (RFC 2104) and the CRAM-MD5 answer (RFC 2195)
// over byte strings, for the authentication steps of the netcall clients
// (binkp, SMTP AUTH CRAM-MD5, POP3 APOP).
//
// Md5 and HmacMd5 take their input in pieces of any size (no limit on the
// total length); the plain routines below are one-shot wrappers that keep
// no state between calls. Every input and output is a byte string: no
// charset conversion happens here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dunrik {

class Md5 {
 public:
  Md5() { reset(); }
  ~Md5();
  Md5(const Md5&) = default;
  Md5& operator=(const Md5&) = default;

  void reset();
  void update(const void* data, std::size_t size);
  void update(std::string_view s) { update(s.data(), s.size()); }
  // The 16 digest bytes; the object then starts anew.
  std::array<uint8_t, 16> final();

 private:
  void block(const uint8_t* p);
  uint32_t a_, b_, c_, d_;
  uint64_t length_;  // bytes taken so far
  std::array<uint8_t, 64> buf_;
  std::size_t used_;
};

// HMAC-MD5 with block size 64: a key longer than 64 bytes is replaced by
// its digest.
class HmacMd5 {
 public:
  explicit HmacMd5(std::string_view key);
  ~HmacMd5();
  HmacMd5(const HmacMd5&) = delete;
  HmacMd5& operator=(const HmacMd5&) = delete;

  void update(const void* data, std::size_t size) { inner_.update(data, size); }
  void update(std::string_view s) { inner_.update(s); }
  std::array<uint8_t, 16> final();

 private:
  Md5 inner_;
  std::array<uint8_t, 64> opad_;
};

// The raw 16-byte digest.
std::string md5_plain(std::string_view splaintext);
// The digest as 32 upper-case hexadecimal digits.
std::string md5_digest(std::string_view splaintext);
// HMAC-MD5 of text under key as 32 upper-case hexadecimal digits (callers
// that send it on a line lower-case it).
std::string cram_md5(std::string_view key, std::string_view text);

}  // namespace dunrik
