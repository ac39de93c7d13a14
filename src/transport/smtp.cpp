/*
 * Sends mails over SMTP, singly or from a batch that holds the SMTP commands together with the
 * mail text. connect() reads the greeting, and login() sends EHLO, collects the offered login
 * mechanisms and authenticates when user and password are set. For a batch, postplainrfcmails()
 * alternates between parseheader(), which finds the envelope and leaves the range of text lines in
 * fromline and toline, and postmail(), which sends that range and sets both back to -1. An
 * unexpected reply while logging in or posting ends in ESMTP.
 */
#include "transport/smtp.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "base/debug.h"
#include "base/md5.h"
#include "base/strings.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

using namespace smtptext;

namespace {

// The mechanisms of an EHLO line's text ("AUTH LOGIN PLAIN" or the older
// "AUTH=LOGIN PLAIN"), upper case; nothing for other lines. A server that
// keeps naming new ones is not followed beyond 64.
void addmechanisms(const std::string& text, std::vector<std::string>& into)
{
  const std::string upper = fnupper(text);
  if (!upper.starts_with("AUTH ") && !upper.starts_with("AUTH=")) return;
  // Both prefixes are five characters long, so one cut serves both forms; a server that sends both
  // adds each mechanism just once.
  std::istringstream words(upper.substr(5));
  std::string w;
  while (words >> w)
    if (into.size() < 64 && std::find(into.begin(), into.end(), w) == into.end()) into.push_back(w);
}

}  // namespace

std::string base64(std::string_view bytes)
{
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    // Three bytes form a 24-bit group that is cut into four 6-bit indexes. The single byte "M"
    // (77) gives 19 and 16, thus "TQ==". The casts to unsigned char keep bytes above 127 from
    // being sign-extended into the other bits.
    uint32_t v = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (n > 1) v |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += n > 1 ? alphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? alphabet[v & 63] : '=';
  }
  return out;
}

std::string unbase64(std::string_view s)
{
  std::size_t first = s.find_first_not_of(' ');
  std::size_t last = s.find_last_not_of(' ');
  std::size_t trimmed = first == std::string_view::npos ? 0 : last - first + 1;
  // Text that cannot be complete base64 by its length is returned unchanged, so a challenge sent
  // in plain text is still usable.
  if (s.size() < 3 || (s.back() != '=' && trimmed % 4 != 0)) return std::string(s);
  std::string out;
  uint32_t bits = 0;
  int nbits = 0;
  for (char c : s) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    // bits may shift old digits out at the top, as only the lowest nbits still count. "TQ=="
    // collects 12 bits, gives out 77 ("M") and drops the 4 left over; "=" and other foreign
    // characters are skipped.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      out += static_cast<char>((bits >> nbits) & 0xFF);
    }
  }
  return out;
}

std::vector<std::string> loadsmtpbatch(const std::string& path)
{
  std::string text;
  if (!readwholefile(dospath(path), text)) throw ESMTP("Fehler: " + path + " nicht lesbar");
  std::istringstream f(text);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(f, l)) {
    // getline() splits at LF only, so the CR of a CR LF file is removed here; otherwise the search
    // for a line "." would miss the end of a mail.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  return lines;
}

TSMTP::TSMTP(std::unique_ptr<TProgressOutput> sink) : TSocketNetcall(std::move(sink))
{
  setport(25);
}

TSMTP::TSMTP(const std::string& hostname, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(hostname, std::move(sink))
{
  setport(25);
}

TSMTP::~TSMTP() { closeonexit("SMTP"); }

void TSMTP::fail(const std::string& format) { throw ESMTP(formatline(format, {errormsg})); }

int32_t TSMTP::readreply(std::string* firstline)
{
  // A reply of several lines ("250-..." continuation lines) is read whole,
  // so that the next command meets its own reply.
  for (bool first = true;; first = false) {
    std::string l = sreadln();
    if (first && firstline) *firstline = l;
    if (l.size() >= 4 && l[3] == '-') continue;
    int32_t code = parseresult(l);
    // When no code could be read, the line itself becomes the error text, so that fail() has
    // something to show.
    if (code == -1) errormsg = trim(l);
    return code;
  }
}

bool TSMTP::connect(const std::string& afqdomain)
{
  ffqdomain = afqdomain;
  return startsession([this] { return readreply(&fserver) == 220; }, [this] { return login(); },
                      [this](const std::string& format) -> bool { fail(format); });
}

bool TSMTP::login()
{
  if (!connected()) return false;
  // EHLO needs an argument, so an empty domain is replaced.
  if (ffqdomain.empty()) ffqdomain = "localhost";
  swriteln("EHLO " + ffqdomain);
  // The list is cleared for each login, so mechanisms from an earlier connection cannot be chosen.
  mechanisms_.clear();
  int32_t code = -1;
  for (;;) {
    std::string l = sreadln();
    // Every line of the reply may name the mechanisms, the last one too.
    if (l.size() >= 4) addmechanisms(l.substr(4), mechanisms_);
    if (l.size() >= 4 && l[3] == '-') continue;
    code = parseresult(l);
    if (code == -1) errormsg = trim(l);
    break;
  }
  if (code != 250) fail(res_connect3);
  if (fuser.empty() || fpassword.empty()) return true;
  auto offered = [&](std::string_view m) {
    return std::find(mechanisms_.begin(), mechanisms_.end(), m) != mechanisms_.end();
  };
  // The order of the branches is the order of preference: CRAM-MD5 does not send the password
  // itself. The check for a mandatory secure login stands before LOGIN and PLAIN, which do send
  // it, merely encoded.
  if (offered("CRAM-MD5")) {
    output(mcInfo, res_connect8);
    swriteln("AUTH CRAM-MD5");
    std::string challengeline;
    if (readreply(&challengeline) != 334) fail(res_connect3);
    std::size_t blank = challengeline.find(' ');
    // The challenge is what follows the blank in "334 <base64>". The answer is the user name, a
    // blank and the lower-case hex digest keyed with the password, encoded as one piece.
    std::string challenge = unbase64(blank == std::string::npos ? "" : trim(challengeline.substr(blank + 1)));
    swritelnsecret("", base64(fuser + " " + fnlower(cram_md5(fpassword, challenge))));
    if (readreply() != 235) fail(res_connect3);
  } else if (fsecureloginmandatory) {
    throw ESMTP(res_connect5);
  } else if (offered("LOGIN")) {
    output(mcInfo, res_connect7);
    swriteln("AUTH LOGIN");
    if (readreply() != 334) fail(res_connect3);
    swritelnsecret("", base64(fuser));
    if (readreply() != 334) fail(res_connect3);
    swritelnsecret("", base64(fpassword));
    if (readreply() != 235) fail(res_connect3);
  } else if (offered("PLAIN")) {
    output(mcInfo, res_connect7);
    // PLAIN wants an empty identity, the user and the password, parted by NUL bytes. The first NUL
    // is built with a count because a string made from the literal "\0" would be empty.
    swritelnsecret("AUTH PLAIN ", base64(std::string(1, '\0') + fuser + '\0' + fpassword));
    if (readreply() != 235) fail(res_connect3);
  }
  return true;
}

void TSMTP::disconnect()
{
  output(mcInfo, res_disconnect);
  // The server's goodbye, so that it sees an orderly end; what it says does
  // not matter any more.
  endsession("QUIT", [this] { swriteln("QUIT"); },
             [this] {
               try {
                 readreply();
               } catch (const ESocketNetcall&) {
               }
             });
}

void TSMTP::postmail(const std::vector<std::string>& mail, const std::string& envelopefrom,
                     const std::vector<std::string>& envelopeto)
{
  swriteln("MAIL FROM:<" + envelopefrom + ">");
  int32_t code = readreply();
  if (code == 553) throw ESMTP(res_connect6);
  if (code != 250) fail(res_error);
  for (const std::string& to : envelopeto) {
    // The recipient goes out just as given, so it must bring its own angle brackets, unlike the
    // sender above. One refused recipient gives up the mail before DATA, for the accepted ones as
    // well.
    swriteln("RCPT TO:" + to);
    code = readreply();
    // 251: the server forwards the mail; it is accepted all the same.
    if (code != 250 && code != 251) fail(res_error);
  }
  swriteln("DATA");
  if (readreply() != 354) fail(res_error);
  // A value of -1 means that no range was set, and the whole mail is sent.
  if (fromline == -1) fromline = 0;
  if (toline == -1) toline = static_cast<int32_t>(mail.size()) - 1;
  int32_t from = fromline, to = toline;
  // The range is used up before the text goes out, so it cannot carry over to the next mail even
  // if sending raises.
  fromline = toline = -1;
  if (from >= 0 && to >= from)
    swritelines(mail, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  swriteln(".");
  if (readreply() != 250) fail(res_error);
}

int32_t TSMTP::parseheader(const std::vector<std::string>& mail, int32_t startline, std::string& from,
                           std::vector<std::string>& envelopeto)
{
  from.clear();
  envelopeto.clear();
  const auto count = static_cast<int32_t>(mail.size());
  toline = count - 1;
  int32_t dataline = -1;
  // Stops at the first DATA, so that text lines looking like commands are not taken for the
  // envelope; other lines, such as EHLO, are passed over.
  for (int32_t i = std::max(startline, 0); i < count && dataline < 0; ++i) {
    const std::string& l = mail[static_cast<std::size_t>(i)];
    if (l.starts_with("MAIL FROM:")) {
      std::size_t lt = l.find('<');
      std::size_t gt = l.find('>', lt == std::string::npos ? 0 : lt);
      // "MAIL FROM:<a@b>" gives "a@b", as postmail() adds the brackets again; "<>" or missing
      // brackets give an empty sender.
      from = lt != std::string::npos && gt != std::string::npos ? l.substr(lt + 1, gt - lt - 1) : std::string();
    } else if (l.starts_with("RCPT TO:")) {
      envelopeto.push_back(l.substr(8));
    } else if (l.starts_with("DATA")) {
      dataline = i;
      fromline = i + 1;
    } else if (l.starts_with("QUIT")) {
      return 0;
    }
  }
  if (dataline < 0) return 0;  // nothing more to send
  for (int32_t i = dataline; i < count; ++i) {
    if (mail[static_cast<std::size_t>(i)] == ".") {
      toline = i - 1;
      return i;
    }
  }
  // A mail without its end would be sent cut off, or with what follows it.
  throw ESMTP(formatline(res_error, {std::string(res_batchend)}));
}

void TSMTP::postplainrfcmails(const std::vector<std::string>& mail, const std::string& envelopefrom)
{
  const auto count = static_cast<int32_t>(mail.size());
  // A mail needs at least four lines: sender, recipient, DATA and the closing ".".
  if (count < 4) return;
  int32_t current = 0;
  int32_t number = 1;
  while (current < count - 2) {
    std::string from;
    std::vector<std::string> envelopeto;
    int32_t result = parseheader(mail, current, from, envelopeto);
    if (result == 0) break;
    output(mcInfo, res_postmsg, {number, std::min(100.0, (result + 2) * 100.0 / count)});
    // A sender passed by the caller overrides the one in the batch for all its mails.
    postmail(mail, envelopefrom.empty() ? from : envelopefrom, envelopeto);
    current = result + 1;
    ++number;
  }
}

std::string TSMTP::getfqdomain(const std::vector<std::string>& mail)
{
  if (mail.empty() || mail[0].find("EHLO") == std::string::npos) return {};
  // "EHLO host" yields "host"; the length test keeps a bare "EHLO" from making substr() throw.
  return mail[0].size() > 5 ? mail[0].substr(5) : std::string();
}

}  // namespace dunrik
