/*
 * Speaks the client side of an IMAP session on top of the line and byte reads of TSocketNetcall. A
 * command goes out behind a new tag, and taggedreply() reads until the line with that tag comes,
 * handing the untagged responses before it to a callback; stat() and retr() take their counts and
 * message text there. currenttag_ holds just the latest tag, so an answer must be read to its end
 * before the next command. connect() logs in, and stat() must have selected the inbox before
 * retr(), dele() and expunge() can work.
 */
#include "netcall/imap.h"

#include <algorithm>
#include <cctype>

#include "base/debug.h"
#include "base/strings.h"

namespace dunrik {

using namespace imaptext;

namespace {

// A decimal number of at most nine digits, else -1.
int32_t number(std::string_view s)
{
  // Nine digits at most keep the value inside int32_t (999999999 < 2147483647); a sign, a blank or
  // an empty text gives -1.
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  return static_cast<int32_t>(std::stol(std::string(s)));
}

bool endswithnocase(std::string_view s, std::string_view tail)
{
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - tail.size() + i])) !=
        std::toupper(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// The size of the literal a line announces at its end ("... {123}"), or -1.
int64_t literalsize(const std::string& line)
{
  // Works backwards from the closing brace: "* 1 FETCH (RFC822 {123}" gives 123, while "{}" and
  // "{12+}" give -1. Twelve digits fit int64_t, so stoll cannot overflow.
  if (line.size() < 3 || line.back() != '}') return -1;
  std::size_t open = line.rfind('{');
  if (open == std::string::npos) return -1;
  std::string_view digits(line.data() + open + 1, line.size() - open - 2);
  if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return -1;
  return std::stoll(std::string(digits));
}

// A quoted string carries 7-bit text without CR, LF and NUL.
bool quotable(const std::string& s)
{
  return std::none_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u == 0 || u == '\r' || u == '\n' || u >= 0x80;
  });
}

std::string quoted(const std::string& s)
{
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + '"';
}

// The lines of a message as the server sent them: split at LF, one CR
// before it dropped; a last line without LF is a line too.
void splitlines(const std::string& text, std::vector<std::string>& list)
{
  // "a\r\n\r\nb" gives "a", "" and "b". A closing LF opens no further line, and empty text adds
  // none.
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t lf = text.find('\n', p);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::size_t stop = end;
    if (lf != std::string::npos && stop > p && text[stop - 1] == '\r') --stop;
    list.emplace_back(text, p, stop - p);
    p = end + 1;
  }
}

}  // namespace

TIMAP::TIMAP(std::unique_ptr<TProgressOutput> sink) : TSocketNetcall(std::move(sink)) { setport(143); }

TIMAP::TIMAP(const std::string& hostname, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(hostname, std::move(sink))
{
  setport(143);
}

TIMAP::~TIMAP()
{
  try {
    if (connected()) disconnect();
  } catch (const std::exception& e) {
    debuglog("ncsocket", std::string("IMAP disconnect: ") + e.what(), 3);
  }
}

std::string TIMAP::createtag()
{
  ++ftag;
  // The blank belongs to the tag, so that "a1001 " does not match a line that begins "a10010 ".
  currenttag_ = "a" + std::to_string(ftag) + " ";
  return currenttag_;
}

bool TIMAP::parseimaperror(const std::string& s)
{
  if (s.compare(0, 4, "* OK") == 0) return false;
  const std::size_t blank = s.find(' ');
  bool error = true;
  // currenttag_ ends in its blank, hence blank + 1 characters: for "a1002 NO denied" the tag
  // matches, "NO" is not "OK", and errormsg becomes "NO denied". A line with another tag counts as
  // an error too.
  if (blank != std::string::npos && !currenttag_.empty() && s.compare(0, blank + 1, currenttag_) == 0)
    error = s.compare(blank + 1, 2, "OK") != 0;
  if (error) errormsg = blank == std::string::npos ? s : s.substr(blank + 1);
  return error;
}

void TIMAP::command(const std::string& text) { swriteln(createtag() + text); }

bool TIMAP::taggedreply(const Untagged& untagged)
{
  for (;;) {
    std::string line = sreadln();
    // A bare tag without text also ends the answer; parseimaperror() then finds no blank and
    // reports an error.
    if (line.compare(0, currenttag_.size(), currenttag_) == 0 || line + " " == currenttag_)
      return !parseimaperror(line);
    // An untagged response; the literals it announces are read by their
    // byte count, whatever they hold, and the response goes on after each.
    std::vector<std::string> literals;
    std::string whole = line;
    for (int64_t n = literalsize(line); n >= 0; n = literalsize(line)) {
      if (static_cast<uint64_t>(n) > maxliteral)
        throw EIMAP("Literal too large: " + std::to_string(n));
      literals.push_back(readbytes(static_cast<std::size_t>(n)));
      line = sreadln();
      // One '\n' stands where each literal was; retr() relies on that to pair a piece of the line
      // with its literal.
      whole += '\n' + line;
    }
    if (untagged) untagged(whole, literals.empty() ? nullptr : &literals);
  }
}

bool TIMAP::connect()
{
  output(mcVerbose, res_connect1, {host.name()});
  TSocketNetcall::connect();
  std::string greeting = sreadln();
  fserver = greeting;
  // The greeting comes unasked and has no tag, so it is read directly; any other start, "* BYE"
  // included, raises with the whole line as errormsg.
  if (greeting.compare(0, 4, "* OK") != 0) {
    errormsg = greeting;
    throw EIMAP(formatline(res_connect2, {errormsg}));
  }
  output(mcInfo, res_connect4, {host.name()});
  fserver = greeting.size() > 4 ? greeting.substr(4) : std::string();
  if (!login()) throw EIMAP(formatline(res_connect3, {errormsg}));
  return true;
}

bool TIMAP::login()
{
  if (!connected()) return false;
  if (fuser.empty() || fpassword.empty()) throw EIMAP(formatline(res_connect3, {invalidaccount}));
  output(mcInfo, res_loginplaintext);
  // A literal waits for the server's go-ahead ("+ ...") before its bytes.
  auto goahead = [this] {
    for (;;) {
      std::string l = sreadln();
      if (l.compare(0, 1, "+") == 0) return;
      if (l.compare(0, 2, "* ") != 0) {
        parseimaperror(l);
        throw EIMAP(formatline(res_connect3, {errormsg}));
      }
    }
  };
  // head gathers what is not yet sent of the command line. A 6-byte user with a byte above 0x7F
  // goes as "a1001 LOGIN {6}", then after the go-ahead the raw bytes, a blank and the password on
  // the same line.
  std::string head = createtag() + "LOGIN ";
  if (quotable(fuser)) {
    head += quoted(fuser);
  } else {
    swriteln(head + "{" + std::to_string(fuser.size()) + "}");
    goahead();
    head = fuser;
  }
  head += ' ';
  if (quotable(fpassword)) {
    swritelnsecret(head, quoted(fpassword));
  } else {
    swriteln(head + "{" + std::to_string(fpassword.size()) + "}");
    goahead();
    swritelnsecret("", fpassword);
  }
  if (!taggedreply(nullptr)) throw EIMAP(formatline(res_connect3, {errormsg}));
  return true;
}

void TIMAP::disconnect()
{
  output(mcInfo, res_disconnect);
  if (connected()) {
    // The short wait is for LOGOUT alone; the old time-out is put back even when the answer fails
    // with a socket error.
    const int32_t keep = timeout();
    try {
      command("LOGOUT");
      // The bye and the tagged answer; a server that simply closes is fine.
      settimeout(std::min(keep, 10));
      taggedreply(nullptr);
    } catch (const ESocketNetcall& e) {
      debuglog("ncsocket", std::string("LOGOUT: ") + e.what(), 3);
    }
    settimeout(keep);
  }
  TSocketNetcall::disconnect();
}

bool TIMAP::stat()
{
  if (!connected()) return false;
  // Cleared first, so that a refused SELECT leaves no counts of an earlier one: flastread -1 makes
  // snewmailcount() 0.
  fmailcount = 0;
  flastread = -1;
  command("SELECT inbox");
  return taggedreply([this](const std::string& line, std::vector<std::string>*) {
    if (endswithnocase(line, "EXISTS")) {
      std::size_t end = line.find(' ', 2);
      int32_t n = number(std::string_view(line).substr(2, end == std::string::npos ? std::string::npos : end - 2));
      fmailcount = std::max(n, 0);
    }
    std::size_t u = line.find("[UNSEEN");
    if (u != std::string::npos) {
      std::size_t close = line.find(']', u);
      // "* OK [UNSEEN 12]" leaves " 12" after the seven characters of "[UNSEEN", hence 12; with 23
      // mails snewmailcount() is 23 - 12 + 1 = 12.
      std::string n = line.substr(u + 7, close == std::string::npos ? std::string::npos : close - u - 7);
      std::erase(n, ' ');
      flastread = number(n);
    }
  });
}

bool TIMAP::retr(int32_t id, std::vector<std::string>& list)
{
  if (!connected()) return false;
  command("FETCH " + std::to_string(id) + " (RFC822)");
  bool taken = false;
  taggedreply([&](const std::string& line, std::vector<std::string>* literals) {
    if (taken || !literals || line.compare(0, 2, "* ") != 0) return;
    // The message is the literal announced by "RFC822 {n}" in the FETCH
    // response; the pieces before each literal end with its "{n}".
    std::size_t piece = 0, start = 0;
    for (std::size_t i = 0; i < literals->size(); ++i) {
      std::size_t nl = line.find('\n', start);
      std::string_view text(line.data() + start, (nl == std::string::npos ? line.size() : nl) - start);
      std::size_t open = text.rfind('{');
      if (open != std::string::npos && endswithnocase(text.substr(0, open), "RFC822 ")) {
        piece = i + 1;
        break;
      }
      start = nl + 1;
    }
    if (piece == 0) return;
    splitlines((*literals)[piece - 1], list);
    taken = true;
  });
  return true;
}

bool TIMAP::dele(int32_t id)
{
  if (!connected()) return false;
  command("STORE " + std::to_string(id) + " +FLAGS (\\Deleted)");
  return taggedreply(nullptr);
}

bool TIMAP::expunge()
{
  if (!connected()) return false;
  // EXPUNGE renumbers the messages behind each removed one, so ids from before it no longer fit;
  // flag all with dele() first.
  command("EXPUNGE");
  return taggedreply(nullptr);
}

}  // namespace dunrik
