/*
 * Codes a buffer in place, byte by byte, with a password position the caller keeps between blocks.
 */
#include "msgformat/qpc.h"

namespace dunrik {

void qpc(bool decode, void* data, int32_t size, std::string_view passwd, uint16_t& passpos)
{
  if (passwd.empty() || size <= 0) return;
  const auto len = static_cast<uint16_t>(passwd.size() > 255 ? 255 : passwd.size());
  if (passpos < 1 || passpos > len) passpos = 1;
  auto* p = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i < size; ++i) {
    const auto k = static_cast<uint8_t>(passwd[passpos - 1]);
    uint8_t b = p[i];
    if (decode) {
      // Xor must come before the swap, reversing the coding: 0x12 with key 0x41 becomes 0x21, then
      // 0x60.
      b ^= k;
      b = static_cast<uint8_t>((b << 4) | (b >> 4));
    } else {
      b = static_cast<uint8_t>((b << 4) | (b >> 4));
      b ^= k;
    }
    p[i] = b;
    if (++passpos > len) passpos = 1;
  }
}

}  // namespace dunrik
