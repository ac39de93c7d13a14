/*
 * Thin layer over platform and base routines: the case changes pass straight through, while ival
 * screens the text before the base conversion sees it.
 */
#include "msgformat/zconnect_util.h"

#include "platform/path.h"

#include "base/numfmt.h"

namespace dunrik::zcutil {

std::string upcase(std::string_view s) { return fnupper(s); }

std::string locase(std::string_view s) { return fnlower(s); }

bool ival(std::string_view s, int32_t& value)
{
  value = 0;
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return false;
  s = s.substr(b, s.find_last_not_of(" \t") - b + 1);
  const std::string_view digits = s.substr(s[0] == '+' || s[0] == '-');
  if (!isnum(digits)) return false;
  // dunrik::ival gives 0 for a decimal value outside 32 bits.
  value = dunrik::ival(s);
  // A result of 0 counts only when all digits are zeros: "-00" succeeds, while "4294967296" comes
  // back as 0 and fails.
  return value != 0 || digits.find_first_not_of('0') == std::string_view::npos;
}

int32_t ivalor0(std::string_view s)
{
  int32_t v = 0;
  return ival(s, v) ? v : 0;
}

bool ismultipartormessage(const TMimeContentType& ct)
{
  const std::string m = locase(ct.FMAINTYPE);
  return m == "multipart" || m == "message";
}

}  // namespace dunrik::zcutil
