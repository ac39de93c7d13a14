#include "convert/torvik/rfc_field_parsers.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/debug.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "convert/rfccomment.h"
#include "msgformat/zconnect_util.h"

namespace dunrik::zcrfc {

namespace {

constexpr size_t npos = std::string::npos;

// The text of value behind key (found in the value in lower case), trimmed,
// up to the first blank or tab, without one trailing ";".
std::string getrec(const std::string& value, std::string_view key)
{
  size_t p = zcutil::locase(value).find(key);
  if (p == npos) return "";
  std::string rest = trim(std::string_view(value).substr(p + key.size()));
  std::string word = rest.substr(0, rest.find_first_of(" \t"));
  trimlastchar(word, ';');
  return word;
}

}  // namespace

void unquote(std::string& s)
{
  if (s.empty()) return;
  if (s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  // The last character is never taken as an escape.
  size_t w = 0;
  for (size_t i = 0; i < s.size(); ++i, ++w) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    s[w] = s[i];
  }
  s.resize(w);
}

bool splitbang(std::string_view path, std::string& host, std::string& user)
{
  const size_t bang = path.rfind('!');
  if (bang == npos) return false;
  user = std::string(path.substr(bang + 1));
  const std::string_view head = path.substr(0, bang);
  const size_t prev = head.rfind('!');
  host = std::string(prev == npos ? head : head.substr(prev + 1));
  return true;
}

void getadr(std::string value, std::string& address, std::string& name)
{
  name.clear();
  // The name is text: a section sign at its end is a character.
  value = trimtext(value);

  // "Quoted name" <address>
  size_t lt = value.find('<');
  if (!value.empty() && value[0] == '"' && lt != npos && lt > 4) {
    // The value is copied up to its closing quote, so that a name of many
    // escaped quotes takes linear time.
    std::string read(1, '"');
    read.reserve(value.size());
    bool closed = false;
    for (size_t i = 1; i < value.size(); ++i) {
      if (value[i] != '"') {
        read += value[i];
        continue;
      }
      if (read.size() > 1 && read.back() == '\\') {
        read.back() = '"';  // the escaped quote stays, its backslash goes
        continue;
      }
      name = read.substr(1);
      value = trim(std::string_view(value).substr(i + 1));
      closed = true;
      break;
    }
    if (!closed) value = std::move(read);
  }

  // address (comment name)
  size_t paren = value.find('(');
  lt = value.find('<');
  size_t gt = value.find('>');
  if (paren != npos && (lt == npos || (gt != npos && gt < lt))) {
    name = value.size() >= paren + 2 ? value.substr(paren + 1, value.size() - paren - 2) : "";
    value = trim(std::string_view(value).substr(0, paren));
    size_t cut = name.find("),");
    if (cut != npos) name.erase(cut);
    lt = value.find('<');
    gt = value.find('>');
  }

  if (lt != npos) {
    if (gt == npos || gt < lt) {
      address = value.substr(lt + 1);
    } else {
      address = value.substr(lt + 1, gt - lt - 1);
      if (name.empty()) name = lt == 0 ? trimtext(std::string_view(value).substr(gt + 1)) : trimtext(value.substr(0, lt));
    }
  } else {
    address = value;
  }

  // Source route: "@relay1,@relay2:user@host".
  if (!address.empty() && address[0] == '@' && address.find(':') != npos) {
    address.erase(0, address.find(':') + 1);
    if (address.find('@') == npos) address += "@invalid";
  }
  if (!name.empty() && name[0] == '"') unquote(name);
}

// The first comma at or after from outside double quotes (none open at
// from); list.size() when there is none.
static size_t unquotedcomma(std::string_view list, size_t from = 0)
{
  bool quoted = false;
  size_t comma = from;
  while (comma < list.size() && (quoted || list[comma] != ',')) {
    if (list[comma] == '"') quoted = !quoted;
    ++comma;
  }
  return comma;
}

// The first position at or after from that holds no blank or control
// character (where trim would let the rest begin).
static size_t skipblanks(std::string_view s, size_t from)
{
  while (from < s.size() && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  return from;
}

void getempf(std::string_view value, bool mail, THeader& hd, const std::string& ownsite)
{
  if (!mail) {
    hd.uline.push_back("U-To: " + std::string(value));
    return;
  }
  if (value.empty()) {
    debuglog("zcrfc", "TTorvik.ReadRFCheader.GetEmpf, ignoring empty 'To'", 3);
    return;
  }
  hd.empfaenger.clear();
  hd.xempf.clear();
  std::string list = trim(value);
  if (list.empty() || list.back() != ',') list += ',';
  // Entries are taken from the front of the list, which is never copied:
  // a long list takes linear time.
  for (size_t pos = 0; pos < list.size();) {
    const size_t comma = unquotedcomma(list, pos);
    std::string entry = trim(std::string_view(list).substr(pos, comma - pos));
    pos = comma < list.size() ? skipblanks(list, comma + 1) : list.size();
    // Two commas in a row name nobody.
    if (entry.empty()) continue;

    // Only the address decides: an "@" in the display name makes no mail
    // address of a bare user.
    std::string address, name;
    getadr(entry, address, name);
    // An empty group ("undisclosed-recipients:;") names nobody.
    if (address.empty() || (address.back() == ';' && address.find(':') != npos && address.find('@') == npos))
      continue;
    const size_t at = address.find('@');
    if (at == npos) {
      std::string host, user;
      if (splitbang(address, host, user))
        address = user + "@" + host;
      else if (!ownsite.empty())
        address += "@" + ownsite;
    } else {
      const size_t bang = address.find('!');
      if (bang != npos && bang < at) address.erase(0, bang + 1);
    }
    hd.xempf.push_back(address);
  }
}

void getkops(std::string_view value, THeader& hd)
{
  // Commas inside quoted names ("Doe, J" <j@x>) separate nobody.
  std::string list = trim(value) + ",";
  size_t comma;
  for (size_t pos = 0; (comma = unquotedcomma(list, pos)) < list.size();) {
    std::string entry = list.substr(pos, comma - pos);
    const size_t start = pos;
    pos = skipblanks(list, comma + 1);
    if (comma - start < 2) continue;
    std::string address, name;
    getadr(entry, address, name);
    std::string line = "KOP: " + address;
    if (!name.empty()) line += " (" + name + ")";
    hd.uline.push_back(line);
  }
}

std::string forumn_rfc2zc(std::string_view name)
{
  std::string board = "/" + std::string(name);
  std::replace(board.begin(), board.end(), '.', '/');
  return board;
}

void getnewsgroupsline(std::string_view value, TStringList& list)
{
  list.clear();
  std::string rest = trim(rfcremovecomments(value));
  if (rest.empty()) return;
  if (rest.back() != ',') rest += ',';
  size_t comma;
  for (size_t pos = 0; (comma = rest.find(',', pos)) != npos; pos = comma + 1) {
    // Blanks around a name and empty names between two commas are no
    // part of any board name.
    std::string group = trim(std::string_view(rest).substr(pos, comma - pos));
    if (!group.empty()) list.push_back(forumn_rfc2zc(group));
  }
}

void getfollowup(std::string_view value, TStringList& list, bool& pm_reply)
{
  if (value.find('@') != std::string_view::npos) return;
  getnewsgroupsline(value, list);
  pm_reply = std::any_of(list.begin(), list.end(), [](const std::string& g) { return zcutil::locase(g) == "/poster"; });
  if (pm_reply) list.clear();
}

void getreferences(std::string_view value, THeader& hd)
{
  const std::string v = rfcremovecomments(value);
  std::vector<std::string> ids = std::move(hd.references);
  size_t start = 0;
  while (start < v.size()) {
    size_t sep = v.find_first_of(" \t", start);
    size_t end = sep == npos ? v.size() : v.find_first_not_of(" \t", sep);
    if (end == npos) end = v.size();
    std::string_view piece = std::string_view(v).substr(start, end - start);
    start = end;
    // One piece may hold several ids ("<a@b><c@d>").
    while (!piece.empty() && piece[0] == '<') {
      size_t gt = piece.find('>');
      std::string id = gt == npos || gt < 2 ? trim(piece.substr(1)) : std::string(piece.substr(1, gt - 1));
      if (gt == 1) id.clear();  // "<>" names nothing
      if (!id.empty()) ids.push_back(std::move(id));
      if (gt == npos) break;
      size_t next = piece.find_first_not_of(" \t", gt + 1);
      piece = next == npos ? std::string_view() : piece.substr(next);
    }
  }
  // An id named twice keeps its last place; one pass from the end, so a
  // long line takes linear time.
  std::vector<bool> keep(ids.size());
  if (ids.size() <= 16) {
    // A few ids are compared with each other directly.
    for (size_t i = ids.size(); i-- > 0;)
      keep[i] = std::find(ids.begin() + static_cast<ptrdiff_t>(i) + 1, ids.end(), ids[i]) == ids.end();
  } else {
    std::unordered_set<std::string_view> seen;
    for (size_t i = ids.size(); i-- > 0;) keep[i] = seen.insert(ids[i]).second;
  }
  hd.references.clear();
  for (size_t i = 0; i < ids.size(); ++i)
    if (keep[i]) hd.references.push_back(std::move(ids[i]));
}

void getinreplyto(std::string_view value, THeader& hd)
{
  std::string v = trim(rfcremovecomments(value));
  size_t lt = v.find('<');
  size_t gt = v.find('>', 1);
  if (lt != npos && gt != npos) {
    gt = v.find('>');
    std::string id = gt > lt ? v.substr(lt + 1, gt - lt - 1) : "";
    if (id.find('@') != npos && id.find(' ') == npos) hd.inreplyto = id;
  } else if (!v.empty()) {
    hd.uline.push_back("U-In-Reply-To: " + v);
  }
}

void getreceived(std::string_view value, std::string_view line, bool getrecenvemp, THeader& hd)
{
  hd.uline.push_back("U-" + std::string(line));
  std::string v = rfcremovecomments(value);
  std::string by = getrec(v, "by ");
  std::string from = getrec(v, "from ");
  if (hd.envemp.empty() && getrecenvemp) hd.envemp = getrec(v, "for ");
  if (!by.empty() && !endswithnocase(hd.pfad, by)) {
    if (!hd.pfad.empty()) hd.pfad += '!';
    hd.pfad += by;
  }
  if (!from.empty()) {
    if (!hd.pfad.empty()) hd.pfad += '!';
    hd.pfad += from;
  }
}

}  // namespace dunrik::zcrfc
