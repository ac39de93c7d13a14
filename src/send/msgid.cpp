/*
 * Makes message IDs in the layout each network type uses, and the control number of dunrikctl.
 * messageid chooses by netztyp: Maus, Fido and ProNet have number formats of their own, the others
 * put a stamp in front of a host part. Stamp and Fido serial pack day, message number and random
 * bits into fixed bit fields, so the ranges of these values matter. The random numbers come from
 * sendroutines, which must be set beforehand.
 */
#include "send/msgid.h"

#include <cstdio>

#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/crc.h"
#include "base/strings.h"
#include "msgbase/control.h"
#include "msgformat/nettype.h"
#include "send/upcalls.h"

namespace dunrik::send {

namespace {

// Keeps the low 16 bits, as the bit fields below require: 65541 becomes 5.
uint32_t n16(int32_t int_nr) { return static_cast<uint32_t>(int_nr) & 0xFFFF; }

// The part behind the stamp is at most 80 characters.
std::string stamped(const std::string& stamp, const std::string& rest) { return stamp + rest.substr(0, 80); }

std::string afterat(const std::string& s)
{
  const size_t at = s.find('@');
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The domain of the user's mail address: behind the "@" of a full address;
// a server made by the first start keeps the address split into the user
// name, the host's first label (point name) and the rest (domain).
std::string maildomain(const MsgIdData& m)
{
  if (m.username.find('@') != std::string::npos || m.pointname.empty()) return afterat(m.username);
  return m.pointname + m.domain;
}

}  // namespace

uint16_t daycode(const DateTime& d)
{
  // A month takes 32 codes and a year 12 * 32 = 384. 15 March 2024 gives 14 + 64 + 384 * 44 =
  // 16974; the highest code, 63358, still fits 16 bits.
  return static_cast<uint16_t>((d.day - 1) + 32 * (d.month - 1) + 384 * (d.year % 165));
}

std::string idstamp(const DateTime& d, int32_t int_nr, const std::string& username)
{
  const uint32_t n = n16(int_nr);
  const uint32_t r = sendroutines->random(4096);
  const uint32_t c = crc16strdw(username);
  // Each half fills at most 30 bits, so the casts stay positive. The first holds the day code
  // above 14 bits of n / 4; the second holds n % 4, 12 random bits and the 16-bit checksum. For n
  // = 10 both n / 4 and n % 4 are 2.
  return b30(static_cast<int32_t>(uint32_t{daycode(d)} * 16384 + n / 4)) +
         b30(static_cast<int32_t>((n % 4) * (1u << 28) + r * 65536 + c));
}

uint32_t fidoserial(const DateTime& d, int32_t int_nr)
{
  // 13 bits of day code, 16 of number and 3 random bits fill the 32 exactly. Day code 16974 is cut
  // to 590; the 8192 codes span 21 years and 4 months.
  return (uint32_t{daycode(d)} % 8192) * (1u << 19) + n16(int_nr) * 8 + sendroutines->random(8);
}

std::string messageid(const MsgIdData& m)
{
  if (m.nomids) return {};
  const DateTime& d = m.now;
  // A lambda, so that the layouts without a stamp draw no random number for it.
  auto stamp = [&] { return idstamp(d, m.int_nr, m.username); };
  switch (m.netztyp) {
    case nt_maus:
      return formi(d.day, 2) + formi(m.int_nr % 1000000, 6) + formi(static_cast<int32_t>(sendroutines->random(100)), 2) +
             "@" + m.box;
    case nt_fido: {
      char hexdigits[9];
      std::snprintf(hexdigits, sizeof hexdigits, "%08x", fidoserial(d, m.int_nr));
      return m.fidoabsadr + (m.domain.empty() ? "" : "@" + m.domain) + " " + hexdigits;
    }
    case nt_pronet: {
      // P and Q mark private mail, A and R the rest; the second letter of each pair is used when
      // bezug is set.
      const char kind = m.pm ? (m.bezug.empty() ? 'P' : 'Q') : (m.bezug.empty() ? 'A' : 'R');
      return std::string(1, kind) + "/" + formi(d.hour, 2) + formi(d.minute, 2) + formi(m.int_nr % 10000, 4) +
             formi(d.day, 2) + formi(d.month, 2) + formi(d.year, 4) + "_013@" + m.box + ";" + m.pointname +
             m.domain;
    }
    case nt_zconnect:
      return stamped(stamp(), m.fqdn.empty() ? "B@" + lower437(m.pointname + "." + m.box) + m.domain
                                             : "B@" + m.fqdn);
    case nt_magicnet:
      return stamped(stamp(), m.aliaspt ? m.pointname + "B@" + lower437(m.box) + m.domain
                                        : "B@" + lower437(m.pointname) + m.domain);
    case nt_quickmail:
    case nt_gsmailbox:
      return stamped(stamp(), "B@" + m.pointname);
    case nt_uucp:
      return stamped(stamp(), "B@" + (m.fqdn.empty() ? m.pointname + m.domain : m.fqdn));
    case nt_client:
    case nt_nntp:
    case nt_pop3:
    case nt_imap:
      return stamped(stamp(), "B@" + (m.fqdn.empty() ? maildomain(m) : m.fqdn));
    default:
      return stamped(stamp(), "@" + m.box);
  }
}

int32_t dunrikctl(const THeader& hd)
{
  if (dwctlmarker.empty() || supportcfg.empty() || dwctldivisor <= 0 || hd.datum.size() < 6) return 0;
  std::string marker = dwctlmarker;
  const size_t ph = marker.find("%s");
  if (ph != std::string::npos) marker.replace(ph, 2, hd.datum.substr(0, 6));
  if (!existf(ownpath + marker) || !stricmp(hd.datei, supportcfg)) return 0;
  // The random addend stays below the divisor, so dividing gives the checksum back: 500 * 97 + 13
  // = 48513, and 48513 / 97 is 500. Computing in 64 bits lets the range check below catch a value
  // too large for the result.
  const int64_t value = int64_t{dwctlchecksum(hd.datum, hd.msgid)} * dwctldivisor +
                        sendroutines->random(static_cast<uint32_t>(dwctldivisor));
  if (value <= 0 || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace dunrik::send
