#include "transport/imap.h"

#include <algorithm>
#include <cctype>

#include "base/debug.h"
#include "base/settings.h"
#include "base/strings.h"

namespace dunrik {

using namespace imaptext;

namespace {

// A decimal number of at most nine digits, else -1.
int32_t number(std::string_view s)
{
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  return static_cast<int32_t>(std::stol(std::string(s)));
}

// The size of the literal a line announces at its end ("... {123}"), or -1.
int64_t literalsize(const std::string& line)
{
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

std::string imapquoted(const std::string& s)
{
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + '"';
}

}  // namespace

TIMAP::TIMAP(std::unique_ptr<TProgressOutput> sink) : TSocketNetcall(std::move(sink)) { setport(143); }

TIMAP::TIMAP(const std::string& hostname, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(hostname, std::move(sink))
{
  setport(143);
}

TIMAP::~TIMAP() { closeonexit("IMAP"); }

std::string TIMAP::createtag()
{
  ++ftag;
  currenttag_ = "a" + std::to_string(ftag) + " ";
  return currenttag_;
}

bool TIMAP::parseimaperror(const std::string& s)
{
  if (s.compare(0, 4, "* OK") == 0) return false;
  const std::size_t blank = s.find(' ');
  bool error = true;
  if (blank != std::string::npos && !currenttag_.empty() && s.compare(0, blank + 1, currenttag_) == 0)
    error = s.compare(blank + 1, 2, "OK") != 0;
  if (error) errormsg = blank == std::string::npos ? s : s.substr(blank + 1);
  return error;
}

void TIMAP::command(const std::string& text)
{
  lastcommand_ = text;
  swriteln(createtag() + text);
}

bool TIMAP::confirmed(const Untagged& untagged, const Literal& literal)
{
  if (taggedreply(untagged, literal)) return true;
  frefused = lastcommand_;
  return false;
}

bool TIMAP::taggedreply(const Untagged& untagged, const Literal& literal)
{
  for (;;) {
    std::string line = sreadln();
    if (line.compare(0, currenttag_.size(), currenttag_) == 0 || line + " " == currenttag_)
      return !parseimaperror(line);
    // An untagged response; the literals it announces are read by their
    // byte count, whatever they hold, and the response goes on after each.
    // A literal nobody takes is read and dropped.
    std::string whole = line;
    for (int64_t n = literalsize(line); n >= 0; n = literalsize(line)) {
      // Told as the message too large it stands for, in the user's words.
      if (static_cast<uint64_t>(n) > maxliteral) toolarge(std::min<int64_t>(maxliteral, sizelimit()));
      if (!literal || !literal(whole, n)) readbytes(static_cast<std::size_t>(n), [](std::string_view) {});
      line = sreadln();
      if (whole.size() + line.size() > maxlinelength) {
        outofstep();
        throw ELineTooLong();
      }
      whole += '\n' + line;
    }
    if (untagged) untagged(whole);
  }
}

bool TIMAP::connect()
{
  auto greeting = [this] {
    std::string greeting = sreadln();
    fserver = greeting;
    if (greeting.compare(0, 4, "* OK") != 0) {
      errormsg = greeting;
      return false;
    }
    fserver = greeting.size() > 4 ? greeting.substr(4) : std::string();
    return true;
  };
  return startsession(greeting, [this] { return login(); },
                      [this](const std::string& format) -> bool { throw EIMAP(formatline(format, {errormsg})); });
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
  std::string head = createtag() + "LOGIN ";
  if (quotable(fuser)) {
    head += imapquoted(fuser);
  } else {
    swriteln(head + "{" + std::to_string(fuser.size()) + "}");
    goahead();
    head = fuser;
  }
  head += ' ';
  if (quotable(fpassword)) {
    swritelnsecret(head, imapquoted(fpassword));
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
  // The bye and the tagged answer, two lines at most: a server that goes
  // on sending holds the call no longer. One that simply closes is fine.
  endsession("LOGOUT", [this] { command("LOGOUT"); },
             [this] {
               for (int i = 0; i < 2; ++i)
                 if (sreadln().compare(0, currenttag_.size(), currenttag_) == 0) break;
             });
}

bool TIMAP::stat()
{
  if (!connected()) return false;
  fmailcount = 0;
  flastread = -1;
  funseen.clear();
  int32_t firstunseen = -1;
  command("SELECT inbox");
  const bool selected = confirmed([&](const std::string& line) {
    if (endswithnocase(line, "EXISTS")) {
      std::size_t end = line.find(' ', 2);
      int32_t n = number(std::string_view(line).substr(2, end == std::string::npos ? std::string::npos : end - 2));
      fmailcount = std::max(n, 0);
    }
    std::size_t u = line.find("[UNSEEN");
    if (u != std::string::npos) {
      std::size_t close = line.find(']', u);
      std::string n = line.substr(u + 7, close == std::string::npos ? std::string::npos : close - u - 7);
      std::erase(n, ' ');
      firstunseen = number(n);
    }
  });
  if (!selected || fmailcount == 0) return selected;
  // The UNSEEN code names only the first unseen message; the others may
  // lie anywhere behind it, so the server is asked for all of them.
  command("SEARCH UNSEEN");
  std::vector<int32_t> found;
  const bool searched = taggedreply([&](const std::string& line) {
    if (line.size() < 8 || !endswithnocase(line.substr(0, 8), "* SEARCH")) return;
    std::size_t p = 8;
    while (p < line.size()) {
      std::size_t q = line.find(' ', p);
      if (q == std::string::npos) q = line.size();
      int32_t n = number(std::string_view(line).substr(p, q - p));
      if (n >= 1 && n <= fmailcount) found.push_back(n);
      p = q + 1;
    }
  });
  if (searched) {
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    funseen = std::move(found);
  } else if (firstunseen >= 1 && firstunseen <= fmailcount) {
    for (int32_t n = firstunseen; n <= fmailcount; ++n) funseen.push_back(n);
  }
  if (!funseen.empty()) flastread = funseen.front();
  return true;
}

int32_t TIMAP::slastread() const
{
  if (funseen.empty()) return -1;
  return fonlynew ? 1 : flastread;
}

int32_t TIMAP::mapnew(int32_t nr) const
{
  if (!fonlynew) return nr;
  if (nr < 1 || nr > static_cast<int32_t>(funseen.size())) return 0;
  return funseen[static_cast<std::size_t>(nr - 1)];
}

bool TIMAP::retr(int32_t id, std::vector<std::string>& list)
{
  TListSink sink(list);
  return retr(id, sink);
}

int64_t TIMAP::sizelimit() const { return int64_t{netmaxmsgsize} * 1024; }

bool TIMAP::retr(int32_t id, TLineSink& sink)
{
  if (!connected()) return false;
  const int32_t nr = mapnew(id);
  if (nr <= 0) return true;
  command("FETCH " + std::to_string(nr) + (fpeek ? " (BODY.PEEK[])" : " (RFC822)"));
  // The mail comes as a literal, counted in bytes; the lines around it
  // are a few.
  allowanswer(replylines, 2 * sizelimit() + replybytes);
  const char* item = fpeek ? "BODY[] " : "RFC822 ";
  bool taken = false;
  return confirmed(nullptr, [&](const std::string& sofar, int64_t n) {
    // The message is the literal announced by "RFC822 {n}" (or "BODY[] {n}")
    // in the FETCH
    // response; it goes to the sink line by line as it comes.
    if (taken || sofar.compare(0, 2, "* ") != 0) return false;
    const std::size_t nl = sofar.rfind('\n');
    const std::string_view piece = std::string_view(sofar).substr(nl == std::string::npos ? 0 : nl + 1);
    const std::size_t open = piece.rfind('{');
    if (open == std::string::npos || !endswithnocase(std::string_view(piece).substr(0, open), item))
      return false;
    const int64_t limit = sizelimit();
    if (n > limit) toolarge(limit);
    std::string pending;
    bool cutting = false;  // within a line cut at the line limit
    readbytes(static_cast<std::size_t>(n), [&](std::string_view bytes) {
      // Lines split at LF, one CR before it dropped; a last line without
      // LF is a line too.
      for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(lf + 1)) {
        std::string_view head = bytes.substr(0, lf);
        if (cutting) {
          if (pending.back() == '\r') pending.pop_back();
          sink.addline(pending);
          pending.clear();
          cutting = false;
        } else if (pending.empty()) {
          if (!head.empty() && head.back() == '\r') head.remove_suffix(1);
          sink.addline(head);
        } else {
          pending.append(head);
          if (pending.back() == '\r') pending.pop_back();
          sink.addline(pending);
          pending.clear();
        }
      }
      if (cutting) return;
      if (pending.size() + bytes.size() > cutlength()) {
        // The line is kept up to the limit, its rest dropped.
        pending.append(bytes.substr(0, cutlength() - pending.size()));
        cutting = true;
        ++fcutlines;
        return;
      }
      pending.append(bytes);
    });
    if (!pending.empty()) sink.addline(pending);
    taken = true;
    return true;
  });
}

bool TIMAP::dele(int32_t id)
{
  if (!connected()) return false;
  const int32_t nr = mapnew(id);
  if (nr <= 0) return false;
  command("STORE " + std::to_string(nr) + " +FLAGS (\\Deleted)");
  return confirmed(nullptr);
}

bool TIMAP::markseen(int32_t id) { return flagstored({id}, false); }

bool TIMAP::flagstored(const std::vector<int32_t>& ids, bool deleted)
{
  if (!connected()) return false;
  std::vector<int32_t> nrs;
  for (int32_t id : ids)
    if (const int32_t nr = mapnew(id); nr > 0) nrs.push_back(nr);
  if (nrs.empty()) return ids.empty();
  std::sort(nrs.begin(), nrs.end());
  nrs.erase(std::unique(nrs.begin(), nrs.end()), nrs.end());
  // One command for all of them, runs of numbers as ranges ("1:4,7"): the
  // server takes the flags of every message at once or of none.
  std::string set;
  for (std::size_t i = 0; i < nrs.size();) {
    std::size_t j = i;
    while (j + 1 < nrs.size() && nrs[j + 1] == nrs[j] + 1) ++j;
    set += (set.empty() ? "" : ",") + std::to_string(nrs[i]) + (j > i ? ":" + std::to_string(nrs[j]) : "");
    i = j + 1;
  }
  command("STORE " + set + (deleted ? " +FLAGS (\\Seen \\Deleted)" : " +FLAGS (\\Seen)"));
  const int64_t listed = std::min<int64_t>(static_cast<int64_t>(nrs.size()), maxlistedmails);
  allowanswer(listed + replylines, listed * 64 + replybytes);
  return confirmed(nullptr);
}

bool TIMAP::expunge()
{
  if (!connected()) return false;
  command("EXPUNGE");
  // An untagged line for each mail it removes.
  const int64_t listed = std::min<int64_t>(fmailcount, maxlistedmails);
  allowanswer(listed + replylines, listed * 32 + replybytes);
  return confirmed(nullptr);
}

}  // namespace dunrik
