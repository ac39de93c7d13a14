#include "msgbase/subjects.h"

#include <array>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"

namespace dunrik {

std::string txtseekkey;

namespace {

// Reply prefixes in the order they are tried, in capitals.
constexpr std::array<std::string_view, 8> kPrefixes = {"A:",     "RE:",      "RE :",       "A.AUF",
                                                       "A. AUF", "1.A.AUF:", "1. A. AUF:", "AW:"};

std::string trimblanks(std::string_view s)
{
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string trimrightblanks(std::string_view s)
{
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// Six hexadecimal digits; -1 for anything else.
int64_t hex6(std::string_view s)
{
  if (s.size() != 6) return -1;
  int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return -1;
    v = v * 16 + d;
  }
  return v;
}

// The search folds letters and umlauts of code page 437 to capitals.
constexpr std::array<unsigned char, 256> kFold = [] {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
  t[132] = 142;  // ä Ä
  t[148] = 153;  // ö Ö
  t[129] = 154;  // ü Ü
  t[130] = 'E';  // é
  t[144] = 'E';  // É
  return t;
}();

// The two pattern characters an umlaut or ß of the block also matches.
std::string_view spelt(unsigned char c)
{
  switch (c) {
    case 142: return "AE";
    case 153: return "OE";
    case 154: return "UE";
    case 225: return "SS";
    default: return {};
  }
}

// Whether the pattern matches the block from byte k on.
bool matchat(const unsigned char* b, size_t size, size_t k, const std::string& pat, bool umlaut)
{
  const size_t len = pat.size();
  size_t j = 0;
  while (j < len) {
    const unsigned char p = static_cast<unsigned char>(pat[j]);
    if (p == '*') {
      ++j;
      if (j == len) return true;
      const unsigned char next = static_cast<unsigned char>(pat[j]);
      while (k < size && b[k] != next) {
        if (b[k] < 32) return false;
        ++k;
      }
      if (k == size) return false;
      ++j;
      ++k;
      continue;
    }
    if (k >= size) return false;
    if (b[k] == p || p == '?') {
      ++j;
      ++k;
      continue;
    }
    if (umlaut) {
      const std::string_view two = spelt(b[k]);
      if (!two.empty() && pat.compare(j, 2, two) == 0) {
        j += 2;
        ++k;
        continue;
      }
    }
    return false;
  }
  return true;
}

}  // namespace

void cut_qpc_des(std::string& betr)
{
  if (is_qpc(betr)) betr.erase(0, 4);
  if (is_des(betr)) betr.erase(0, 4);
}

int32_t recount(std::string& betr)
{
  cut_qpc_des(betr);
  for (std::string_view tail : {"(war:", "(was:"}) {
    const size_t p = zcutil::locase(betr).find(tail);
    if (p != std::string::npos) betr.resize(p);
  }
  int64_t count = 0;
  bool removed = true;
  while (removed) {
    removed = false;
    betr = trimblanks(betr);
    for (std::string_view prefix : kPrefixes) {
      if (!startswithnocase(betr, prefix)) continue;
      ++count;
      removed = true;
      betr.erase(0, prefix.size());
      betr.erase(0, betr.find_first_not_of(' ') == std::string::npos ? betr.size() : betr.find_first_not_of(' '));
    }
    if (startswithnocase(betr, "RE^")) {
      size_t p = 3;
      int64_t n = 0;
      while (p < betr.size() && betr[p] >= '0' && betr[p] <= '9') {
        if (n < 1000) n = n * 10 + (betr[p] - '0');
        ++p;
      }
      betr.erase(0, std::min(betr.size(), p + 1));
      if (n < 100) count += n;
      removed = true;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

void replytext(std::string& betr, bool rehochn)
{
  const int32_t n = recount(betr);
  if (n == 0 || n > 99 || !rehochn)
    betr = "Re: " + betr;
  else
    betr = "Re^" + std::to_string(n + 1) + ": " + betr;
}

bool eq_betreff(const std::string& betr)
{
  const std::string s = trimrightblanks(dbreadnstr(mbase, mb_betreff));
  if (is_pmc(betr) && betr.size() >= 6) {
    const int64_t size = hex6(std::string_view(betr).substr(betr.size() - 6));
    if (size >= 0 && size == dbreadintn(mbase, mb_groesse)) return true;
  }
  const std::string b = trimrightblanks(std::string_view(betr).substr(0, 40));
  return b == s || b == ("QPC:" + s).substr(0, 40) || b == ("DES:" + s).substr(0, 40);
}

int32_t newdate()
{
  TextFile t(ownpath + "NEUES.DAT");
  std::string line;
  if (!t.reset()) {
    ioresult();
    return ixdat(zdate());
  }
  if (!t.readln(line)) line.clear();
  t.close();
  ioresult();
  return ixdat(trim(line).substr(0, 10));
}

void txtfold(char* adr, std::size_t size)
{
  auto* b = reinterpret_cast<unsigned char*>(adr);
  for (size_t i = 0; i < size; ++i) b[i] = kFold[b[i]];
}

bool txtseek(char* adr, std::size_t size, bool igcase, bool umlaut)
{
  if (size == 0) return false;
  auto* b = reinterpret_cast<unsigned char*>(adr);
  if (igcase || umlaut) txtfold(adr, size);
  // The pattern is a counted string: at most 255 characters.
  const std::string pat = txtseekkey.substr(0, 255);
  // Every start position: with umlaut one byte can stand for two pattern
  // characters, and a trailing "*" needs no byte, so a match may end on
  // the block's last byte though fewer bytes than pattern characters are left.
  for (size_t k = 0; k < size; ++k)
    if (matchat(b, size, k, pat, umlaut)) return true;
  return false;
}

}  // namespace dunrik
