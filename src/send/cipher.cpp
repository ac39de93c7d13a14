/*
 * Codes the body of an outgoing message and rewrites its header to describe the result, moving the
 * real type, charset and comment length into hd.crypt. encryptmessage codes in memory and keeps
 * the size; pmencryptmessage sends header and body through files to a configured command and takes
 * whatever size comes back. Both replace the caller's stream only after the coding has succeeded,
 * and rewind it when they fail after reading it. korrcode is independent of them and only adjusts
 * a coding number.
 */
#include "send/cipher.h"

#include <algorithm>
#include <cstdio>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/resource.h"
#include "base/uihooks.h"
#include "dwlib/stream.h"
#include "msgbase/des.h"
#include "msgbase/upcalls.h"
#include "msgformat/header.h"
#include "msgformat/mimeanalyzer.h"
#include "msgformat/mimeencoding.h"
#include "msgformat/nettype.h"
#include "msgformat/qpc.h"
#include "platform/shellsubst.h"
#include "send/pgpwork.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dwsendmessage";
constexpr int kDesBox = 605;
constexpr int kErrNoOutput = 603;
constexpr int kErrNoBinary = 609;
constexpr int kErrDesSize = 2261;
constexpr std::int64_t kDesBoxFrom = 2000;

}  // namespace

bool encryptmessage(bool des, std::unique_ptr<TStream>& data, THeader& hd, const CipherContext& c)
{
  std::string body = streamtext(*data);
  const auto size = static_cast<std::int64_t>(body.size());
  // The coded format counts its bytes in 16 bits.
  if (des && size > kDesMaxSize) {
    rfehler(kErrDesSize);
    data->setposition(0);
    return false;
  }
  bool box = false;
  int x = 0, y = 0;
  if (des && size > kDesBoxFrom) {
    rmessage(kDesBox);
    box = true;
    // des_code is handed the cursor position found after the box opens, five columns further left.
    // It takes both coordinates as single bytes, hence the clamp below; without a box they are 0.
    mbprogress->wherexy(x, y);
    x -= 5;
  }
  if (des) {
    des_pw(c.passwd);
    des_code(false, body.data(), 0, static_cast<int32_t>(size), static_cast<uint16_t>(size),
             static_cast<uint8_t>(std::clamp(x, 0, 255)), static_cast<uint8_t>(std::clamp(y, 0, 255)));
  } else {
    uint16_t pos = 0;
    const std::string pw = c.passwd.substr(0, 255);
    qpc(false, body.data(), static_cast<int32_t>(size), pw, pos);
  }
  if (box) closebox();
  data = memorystream(body);

  hd.betreff = (des ? "DES:" : "QPC:") + hd.betreff;
  // A board name in c.empfaenger starts with a type letter that must not reach the header. The min
  // keeps substr in range for an empty string.
  hd.SetFistEmpfaenger(c.pm ? c.empfaenger : c.empfaenger.substr(std::min<std::size_t>(1, c.empfaenger.size())));
  if (!ntzconnect(c.netztyp)) {
    const std::size_t at = hd.absender.find('@');
    if (c.nobox && at != std::string::npos) hd.absender.resize(at);
    const std::string first = hd.GetFirstEmpfaenger();
    const std::size_t fat = first.find('@');
    if (fat != std::string::npos && upper437(first.substr(fat + 1)) == upper437(c.box) + ".ZER")
      hd.SetFistEmpfaenger(first.substr(0, fat));
  }
  if (!des) hd.attrib |= attrQPC;
  // These values must be saved before the lines below overwrite them. The coded body does not
  // contain the header, so hd.crypt is the only place that keeps them.
  hd.crypt.komlen = hd.komlen;
  hd.komlen = 0;
  hd.crypt.typ = hd.typ;
  hd.crypt.charset = hd.charset;
  hd.crypt.method = des ? "DES/DUNRIK" : "QPC";
  hd.charset.clear();
  hd.x_charset.clear();
  hd.typ = "B";
  hd.mime.ctype = "application/octet-stream";
  hd.mime.encoding = TMimeEncoding::MimeEncodingBase64;
  hd.groesse = static_cast<int32_t>(size);
  return true;
}

bool pmencryptmessage(std::uint8_t docode, std::unique_ptr<TStream>& data, THeader& hd, const CipherContext& c)
{
  // Codes 3, 4 and 5 select entries 0, 1 and 2 of pmcrypt.
  if (docode < 3 || docode > 5) return false;
  const PmCryptEntry& e = pmcrypt[docode - 3];
  if (e.binary && !ntbinary(c.netztyp)) {
    rfehler(kErrNoBinary);
    return false;
  }
  PgpWorkDir wd;
  std::string input;
  {
    TMemoryStream h;
    // Writing from a copy leaves hd as it was, which the failure exits further down rely on.
    THeader copy = hd;
    copy.WriteZ38(h);
    input = h.data() + streamtext(*data);
  }
  const std::string in = wd.create("CRYPT.MSG", input);
  const std::string out = wd.path("CRYPT.ENC");
  // Stays unset when the input file could not be created, no command is configured or no output
  // was read; all three end in the same error. A result of zero bytes is accepted.
  std::optional<std::string> result;
  if (!in.empty() && !e.encode.empty()) {
    std::string cmd = e.encode;
    // A recipient's address that begins with "-" would be an option of the
    // coder.
    const std::string user = hd.GetFirstEmpfaenger();
    if (findplaceholder(cmd, "$USER") != std::string_view::npos && optionlike(user)) {
      data->setposition(0);
      tfehler(getreps2(1600, 6, user), 30);
      return false;
    }
    CommandValues values;
    // The key is in the environment of every cipher run; "$KEY" names it.
    ChildEnvironment keyenv({{"DUNRIK_KEY", c.passwd}});
    values.put(cmd, "$KEY", c.passwd);
    values.putname(cmd, "$INFILE", in);
    values.putname(cmd, "$OUTFILE", out);
    values.put(cmd, "$USER", user);
    shell(cmd, 500, 3);
    result = PgpWorkDir::read(out);
  }
  data->setposition(0);
  if (!result) {
    rfehler(kErrNoOutput);
    return false;
  }
  // Output of a cipher not marked binary is examined, because it may still be unfit for text. The
  // net type is then checked a second time.
  bool binary = e.binary;
  if (!binary) {
    TMimeAnalyzer a;
    if (!result->empty()) a.write(result->data(), static_cast<int32_t>(result->size()));
    binary = a.HASBINARY || !a.geolallowed(TMimeEOL::MimeEolCRLF);
  }
  if (binary && !ntbinary(c.netztyp)) {
    rfehler(kErrNoBinary);
    return false;
  }
  // hd.groesse still holds the size before coding here, so the subject has to be built before the
  // coded size is stored below. A body of 4096 bytes shows as hex 1000.
  hd.betreff = "*crypted* by DW (" + e.name + ") " + hex(hd.groesse, 6);
  hd.crypt.method = "PMCRYPT2";
  hd.crypt.komlen = hd.komlen;
  hd.komlen = 0;
  hd.crypt.typ = hd.typ;
  hd.crypt.charset = hd.charset;
  hd.typ = binary ? "B" : "T";
  hd.mime.encoding = binary ? TMimeEncoding::MimeEncodingBase64 : TMimeEncoding::MimeEncodingQuotedPrintable;
  hd.mime.ctype = "application/octet-stream";
  hd.attrib |= attrPMCrypt2;
  data = memorystream(*result);
  hd.groesse = static_cast<int32_t>(result->size());
  debuglog(kBadge, "PMEncryptMessage, " + std::to_string(result->size()) + " bytes coded", 4);
  return true;
}

// With three parts 9 becomes 8; with one part 8 becomes 9 only if cancode is 9. Other values pass
// unchanged.
void korrcode(std::uint8_t& docode, std::uint8_t cancode, std::size_t parts, std::uint8_t)
{
  if (docode == 0) return;
  // A recipient who is to get cipher text keeps it whatever the number of
  // parts: the ciphers code a multipart body whole, and PGP codes one as
  // PGP/MIME (as the copies get it).
  if (parts != 1) {
    if (docode == 9) docode = 8;
  } else if (cancode == 9 && docode == 8) {
    docode = 9;
  }
}

}  // namespace dunrik::send
