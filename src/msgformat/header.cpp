/*
 * Resets a header, derives its recipient texts and builds the message-id key. An "@" alone decides
 * whether an entry of empfaenger or kopien is a mail address or a newsgroup; To, BCC and
 * Newsgroups filter both lists by it at each call, so nothing computed has to be kept in step.
 * Once one of fto, fcc and fbcc is filled, To and BCC answer from those fields and no longer from
 * the lists. SetNewsgroups is the way back from a text into the lists.
 */
#include "msgformat/header.h"

#include <algorithm>

#include "base/crc.h"
#include "base/debug.h"
#include "msgformat/upcalls.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {


bool ismail(const std::string& s)
{
  return s.find('@') != std::string::npos;
}

std::string join(const std::vector<const std::string*>& items)
{
  std::string r;
  for (const std::string* s : items) {
    if (!r.empty()) r += ',';
    r += *s;
  }
  return r;
}

// Entries of both recipient lists, recipients first, that are (or are not)
// mail addresses.
std::vector<const std::string*> recipients(const THeader& hd, bool mail)
{
  // The pointers lead into the lists of hd, so the result must be used before those lists change.
  std::vector<const std::string*> r;
  for (const auto* list : {&hd.empfaenger, &hd.kopien})
    for (const std::string& s : *list)
      if (ismail(s) == mail) r.push_back(&s);
  return r;
}

}  // namespace

void writepgpkey_header(TStream& stream)
{
  mfcomposer->pgpkeyheader(stream);
}

void THeader::Clear()
{
  // Cleared in place: the strings and lists keep their memory for the next
  // message (a converter clears one header per message). Every field ends
  // as in a fresh header.
  for (std::string* s : {&fto, &fcc, &fbcc, &betreff, &absender, &datum, &zdatum, &pfad, &msgid, &ersetzt,
                         &typ, &charset, &realname, &programm, &organisation, &postanschrift, &telefon,
                         &homepage, &replyto, &inreplyto, &datei, &ddatum, &error, &oab, &wab, &oar, &war,
                         &real_box, &hd_point, &pm_bstat, &org_msgid, &org_xref, &replypath, &replygroup,
                         &fido_to, &x_charset, &keywords, &summary, &expiredate, &distribution, &quotestring,
                         &empfbestto, &pgp_uid, &vertreter, &boundary, &gate, &cust1, &cust2, &control,
                         &gateway, &sender, &envemp, &dwmode})
    s->clear();
  for (TStringList* l : {&empfaenger, &kopien, &followup, &oem, &uline, &xline, &zline, &fline, &references,
                         &xempf, &mailcopies, &xoem})
    l->clear();
  netztyp = 0;
  archive = false;
  attrib = 0;
  filterattr = 0;
  orgdate = false;
  groesse = 0;
  komlen = 0;
  prio = 0;
  priority = 0;
  pm_reply = false;
  pgpflags = 0;
  dunrikctl = 0;
  nokop = false;
  xnoarchive = false;
  lines = 0;
  // crypt and mime are cleared member by member so that their strings keep their memory as well.
  crypt.method.clear();
  crypt.typ.clear();
  crypt.charset.clear();
  crypt.komlen = 0;
  mime.mversion.clear();
  mime.ctype.clear();
  mime.encoding = TMimeEncoding::MimeEncodingUnknown;
  mime.disposition.clear();
  mime.description.clear();
  mime.cid.clear();
}

// A field added to THeader must be cleared in THeader::Clear too; the size
// check below stops the build until the new one is added there.
#if defined(__GLIBCXX__) && defined(__x86_64__) && _GLIBCXX_USE_CXX11_ABI
static_assert(sizeof(THeader) == 2352, "THeader changed: clear the new field in THeader::Clear, then update this size");
#endif

std::string THeader::GetLastReference() const
{
  return references.empty() ? std::string() : references.back();
}

std::string THeader::GetFirstEmpfaenger() const
{
  return empfaenger.empty() ? std::string() : empfaenger.front();
}

void THeader::SetFistEmpfaenger(const std::string& s)
{
  if (empfaenger.empty())
    empfaenger.push_back(s);
  else
    empfaenger.front() = s;
}

char THeader::GetTypChar() const
{
  // Every type but "B" gives 'T', also "M" and an empty one.
  return typ == "B" ? 'B' : 'T';
}

std::string THeader::BinaryMsgId() const
{
  return formmsgid(msgid);
}

std::string THeader::To() const
{
  // One filled envelope field is enough: with only fcc set, To is empty even if the lists hold
  // mail addresses.
  if (!fto.empty() || !fcc.empty() || !fbcc.empty()) return fto;
  // nokop moves the listed mail addresses from To to BCC, so they show up in just one of the two.
  if (nokop) return {};
  return join(recipients(*this, true));
}

std::string THeader::BCC() const
{
  if (!fto.empty() || !fcc.empty() || !fbcc.empty()) return fbcc;
  if (nokop) return join(recipients(*this, true));
  return {};
}

std::string THeader::Newsgroups() const
{
  return join(recipients(*this, false));
}

// Replaces the newsgroups in both lists and leaves the mail addresses. A wanted group already in
// kopien stays there, the others go to empfaenger: "/B,/a,/b" gives the working list /a, /B; if
// kopien holds /A and /c, then /A stays, /c goes and only /B is added to empfaenger.
void THeader::SetNewsgroups(const std::string& value)
{
  // A sorted working list without duplicates, compared without regard to case.
  auto less = [](const std::string& a, const std::string& b) {
    return zcutil::upcase(a) < zcutil::upcase(b);
  };
  std::vector<std::string> work;
  size_t start = 0;
  // With "<=" an empty value or a trailing comma yields one last empty piece, which is skipped. An
  // empty value thus removes all groups.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!piece.empty()) {
      auto it = std::lower_bound(work.begin(), work.end(), piece, less);
      // lower_bound finds the first entry not less than piece; if piece is not less either, they
      // are equal and the earlier spelling stays.
      if (it == work.end() || less(piece, *it)) work.insert(it, piece);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Runs backwards because erasing shifts only the entries behind i. A match leaves the working
  // list, so it is not added twice, and an equal entry further forward in kopien is then removed.
  for (size_t i = kopien.size(); i-- > 0;) {
    if (ismail(kopien[i])) continue;
    auto it = std::lower_bound(work.begin(), work.end(), kopien[i], less);
    if (it != work.end() && !less(kopien[i], *it))
      work.erase(it);
    else
      kopien.erase(kopien.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Groups are appended behind the remaining mail addresses, so this can change the first entry.
  std::erase_if(empfaenger, [](const std::string& s) { return !ismail(s); });
  empfaenger.insert(empfaenger.end(), work.begin(), work.end());
}

// Also sets orghdp back to null without freeing the header it pointed to.
void TSendUUData::Clear()
{
  *this = TSendUUData();
}

std::string formmsgid(const std::string& id)
{
  if (id.empty()) return {};
  std::string s = id;
  size_t at = s.find('@');
  // Ids that differ only in the case of the domain get the same key; the part before "@" keeps its
  // case.
  if (at != std::string::npos) s = s.substr(0, at + 1) + zcutil::upcase(s.substr(at + 1));
  uint32_t crc = static_cast<uint32_t>(crc32str(s));
  std::string key;
  // Highest byte first: 12345678h is stored as 12h 34h 56h 78h. A byte may be 0, so the key must
  // be handled by length, at most 19 bytes, not as a C string.
  for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((crc >> shift) & 0xffu);
  return key + s.substr(0, 15);
}

}  // namespace dunrik
