#include "msgbase/boxnettype.h"

#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "msgbase/schema.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

uint8_t lowbyte(int32_t field)
{
  return static_cast<uint8_t>(static_cast<uint32_t>(field) & 0xffu);
}

// Code page 437 capitals, only for letters that have one (ä to Ä): the
// lookup keeps â, è and the like, which upcase437 alone makes plain capitals.
std::string upper(std::string s)
{
  for (char& c : s) {
    const char u = upcase437(c);
    if (lowcase437(u) == c) c = u;
  }
  return s;
}

// The BOXEN row of a server; an empty name stands for the default server.
std::optional<BoxenNetRecord> lookupbox(const std::string& box)
{
  return boxenlookup(upper(box.empty() ? defaultbox : box));
}

std::string autodomain(const BoxenNetRecord& rec, bool ownbox)
{
  if (ntautozer(rec.netztyp)) {
    return ".ZER";
  }
  if (ntiszconnect(rec.netztyp) && !ownbox) {
    return ".invalid";
  }
  const uint8_t form = ntdomaintype(rec.netztyp);
  if (form == 5 || form == 6 || form == 8) {
    return rec.domain;
  }
  return "";
}

}  // namespace

uint8_t mbnetztyp()
{
  return lowbyte(mbase ? dbreadintn(mbase, mb_netztyp) : 0);
}

uint8_t ntboxnetztyp(const std::string& box)
{
  auto rec = lookupbox(box);
  return rec ? rec->netztyp : 0;
}

bool ntbinarybox(const std::string& box) { return ntbinary(ntboxnetztyp(box)); }

std::string ntautodomain(const std::string& box, bool ownbox)
{
  auto rec = lookupbox(box);
  return rec ? autodomain(*rec, ownbox) : "";
}

std::string ntserverdomain(const std::string& box)
{
  auto rec = lookupbox(box);
  if (!rec) {
    return "";
  }
  return ntisuucp(rec->netztyp) ? rec->boxdomain : autodomain(*rec, true);
}

}  // namespace dunrik
