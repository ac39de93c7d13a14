#include "transport/nntp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <unordered_set>

#include "base/debug.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

using namespace nntptext;

namespace {

bool ok2xx(int32_t code) { return code >= 200 && code <= 299; }

// Room for "#! rnews " and a count of any size the limit allows.
constexpr std::size_t batchlinewidth = 9 + 12;

// A decimal number of at most nine digits, else -1.
int32_t number(std::string_view s)
{
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  return static_cast<int32_t>(std::stol(std::string(s)));
}

// Takes the number before the next blank off s (-1 when it is no number);
// without a blank, s stays as it is and the result is -1.
int32_t getnextintfromstr(std::string& s)
{
  s = trimleft(s);
  std::size_t blank = s.find(' ');
  if (blank == std::string::npos) return -1;
  int32_t v = number(std::string_view(s).substr(0, blank));
  s = trimleft(std::string_view(s).substr(blank + 1));
  return v;
}

// "yymmdd hhnnss" of a date-time counted in days since 1899-12-30.
std::string newgroupsdate(double since)
{
  using namespace std::chrono;
  double days = std::floor(since);
  long secs = std::lround((since - days) * 86400.0);
  if (secs >= 86400) {
    days += 1;
    secs -= 86400;
  }
  year_month_day ymd{sys_days(1899y / December / 30) + std::chrono::days(static_cast<long>(days))};
  char buf[48];  // room for any value the types allow
  std::snprintf(buf, sizeof buf, "%02d%02u%02u %02ld%02ld%02ld", static_cast<int>(ymd.year()) % 100,
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secs / 3600,
                secs / 60 % 60, secs % 60);
  return buf;
}

bool hasnewline(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool isbatchline(const std::string& s) { return s.compare(0, 8, "#! rnews") == 0; }

// The byte count of a "#! rnews n" line; -1 when it has none.
int64_t batchcount(const std::string& s)
{
  std::string v = trim(std::string_view(s).substr(std::min<std::size_t>(s.size(), 8)));
  if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(v);
}

// The end (one past the last line) of the article whose first line is
// batch[pos], behind the batch line batch[pos - 1]. The batch line's count
// decides (each line counted with one LF), so an article line that looks
// like a batch line stays in the article. A count that does not end on a
// line boundary followed by a batch line (or the end) is damaged: then
// the article ends at the next batch line, and no line is lost.
std::size_t articleend(const std::vector<std::string>& batch, std::size_t pos)
{
  auto nextbatchline = [&] {
    std::size_t end = pos;
    while (end < batch.size() && !isbatchline(batch[end])) ++end;
    return end;
  };
  if (pos == 0) return nextbatchline();
  const int64_t declared = batchcount(batch[pos - 1]);
  if (declared <= 0) return nextbatchline();
  int64_t bytes = 0;
  std::size_t end = pos;
  while (end < batch.size() && bytes < declared) bytes += static_cast<int64_t>(batch[end++].size()) + 1;
  if (bytes != declared || (end < batch.size() && !isbatchline(batch[end]))) return nextbatchline();
  return end;
}

}  // namespace

bool isrnewsline(const std::string& s) { return isbatchline(s); }
std::size_t rnewsarticleend(const std::vector<std::string>& batch, std::size_t pos) { return articleend(batch, pos); }

TNNTP::TNNTP(std::unique_ptr<TProgressOutput> sink) : TSocketNetcall(std::move(sink)) { setport(119); }

TNNTP::TNNTP(const std::string& hostname, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(hostname, std::move(sink))
{
  setport(119);
}

TNNTP::~TNNTP() { closeonexit("NNTP"); }

bool TNNTP::connect()
{
  freadonly = true;
  int32_t code = 0;
  auto greeting = [&] {
    std::string greeting = sreadln();
    code = parseresult(greeting);
    if (code != 200 && code != 201) {
      if (code == -1) errormsg = greeting;
      return false;
    }
    fserver = greeting;
    if (fnupper(greeting).find("POSTING OK") != std::string::npos) freadonly = false;
    return true;
  };
  // A refusal or a failed login is reported here and ends the session; a
  // refusing server's code stays in errorcode.
  return startsession(greeting, [this] { return login(); }, [&](const std::string& format) {
    output(mcError, format, {errormsg});
    disconnect();
    if (code != 200 && code != 201) errorcode = code;
    return false;
  });
}

bool TNNTP::login()
{
  if (!connected()) {
    errorcode = 500;
    return false;
  }
  if (fuser.empty() || fpassword.empty()) {
    errorcode = 480;
    return true;
  }
  // A line end inside would smuggle a command of its own onto the line.
  if (hasnewline(fuser) || hasnewline(fpassword)) {
    errormsg = invalidaccount;
    return false;
  }
  swriteln("AUTHINFO USER " + fuser);
  int32_t code = parseresult(sreadln());
  if (code == 381) {
    swritelnsecret("AUTHINFO PASS ", fpassword);
    code = parseresult(sreadln());
  }
  return code == 281 || code == 480;
}

void TNNTP::disconnect()
{
  output(mcInfo, res_disconnect);
  endsession("QUIT", [this] { swriteln("QUIT"); }, nullptr);
}

bool TNNTP::list(std::vector<std::string>& names, bool withdescriptions, bool onlynew, double since)
{
  names.clear();
  if (!connected()) return false;
  output(mcVerbose, res_list1);
  swriteln("MODE READER");
  if (!ok2xx(parseresult(sreadln()))) {
    output(mcError, res_list2, {host.name()});
    return false;
  }
  if (onlynew && !std::isnan(since))
    swriteln("NEWGROUPS " + newgroupsdate(since));
  else
    swriteln("LIST");
  allowanswer(maxlistlines, maxlistlines * 64);
  if (!ok2xx(parseresult(sreadln()))) {
    output(mcError, res_list3, {host.name()});
    return false;
  }
  std::unordered_set<std::string> seen;
  for (int32_t count = 1;; ++count) {
    std::string l = sreadln();
    if (l == ".") break;
    if (count % 25 == 0) output(mcVerbose, res_list4, {count});
    std::string t = trim(l);
    std::size_t cut = t.find(' ');
    if (cut == std::string::npos) cut = t.find('\t');
    std::string name = t.substr(0, cut);
    if (!name.empty() && seen.insert(name).second) names.push_back(name);
  }
  output(mcVerbose, res_list4, {static_cast<int64_t>(names.size())});
  if (withdescriptions) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i % 25 == 0) output(mcVerbose, res_list4, {static_cast<int64_t>(i)});
      std::string d = groupdescription(names[i]);
      if (!d.empty()) names[i] += " " + d;
    }
  }
  output(mcInfo, res_list4, {static_cast<int64_t>(names.size())});
  std::sort(names.begin(), names.end());
  return true;
}

std::string TNNTP::groupdescription(const std::string& group)
{
  if (group.empty() || group.find('*') != std::string::npos || !connected()) return {};
  output(mcVerbose, res_list5, {group});
  swriteln("MODE READER");
  if (!ok2xx(parseresult(sreadln()))) {
    output(mcError, res_list2, {host.name()});
    return {};
  }
  swriteln("LIST NEWSGROUPS " + group);
  if (!ok2xx(parseresult(sreadln()))) {
    output(mcError, res_list3, {host.name()});
    return {};
  }
  std::string result;
  for (;;) {
    std::string l = sreadln();
    int32_t code = parseresult(l);
    if (code == 0) break;
    if (code != -1) {
      output(mcError, res_list3, {host.name()});
      return result;
    }
    std::string t = trim(l);
    if (!t.empty()) result = t;
  }
  return result;
}

void TNNTP::selectgroup(const std::string& group)
{
  if (!connected()) return;
  swriteln("GROUP " + group);
  std::string reply = sreadln();
  switch (parseresult(reply)) {
    case 211: {
      fgroupname = group;
      std::string rest = trim(reply);
      std::size_t blank = rest.find(' ');
      rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
      estimatenr = getnextintfromstr(rest);
      firstnr = getnextintfromstr(rest);
      lastnr = getnextintfromstr(rest);
      fgroupname = rest;
      break;
    }
    case 411:
      output(mcError, res_groupnotfound, {group});
      throw ENNTP(formatline(res_groupnotfound, {group}));
    case 480:
      output(mcError, res_auth);
      throw ENNTP(res_auth);
    default:
      output(mcError, res_error, {errormsg});
      throw ENNTP(formatline(res_error, {errormsg}));
  }
}

int64_t TNNTP::sizelimit() const { return int64_t{netmaxmsgsize} * 1024; }

void TNNTP::readarticle(TLineSink& sink, const std::string& progressfmt, const FmtArg& what, MonoTime& next)
{
  // The count is known once the article is in: its line is filled then.
  const std::size_t head = sink.placeholder(batchlinewidth);
  const int64_t limit = sizelimit();
  allowmessage(limit);
  int64_t size = 0;
  for (int32_t lines = 1;; ++lines) {
    bool cut = false;
    std::string l = sreadlncut(cut);
    if (l == ".") break;
    if (clock().now() >= next) {
      output(mcVerbose, progressfmt, {what, lines});
      next = clock().now() + seconds(1);
    }
    std::string_view v(l);
    if (!v.empty() && v[0] == '.') v.remove_prefix(1);
    size += static_cast<int64_t>(v.size()) + 1;
    if (size > limit) toolarge(limit);
    sink.addline(v);
  }
  sink.fill(head, "#! rnews " + std::to_string(size));
}

int32_t TNNTP::getmessage(int32_t first, int32_t count, std::vector<std::string>& list, bool headeronly)
{
  TListSink sink(list);
  return getmessage(first, count, sink, headeronly);
}

int32_t TNNTP::getmessage(int32_t first, int32_t count, TLineSink& sink, bool headeronly)
{
  if (!connected()) return -1;
  if (count <= 0) return 0;
  // Every request goes out before the first answer is read, so the
  // server's answers stream without a wait per article.
  std::vector<std::string> commands;
  commands.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    commands.push_back((headeronly ? "HEAD " : "ARTICLE ") + std::to_string(int64_t{first} + i));
  swritelines(commands, 0, commands.size() - 1);
  setcommandname(headeronly ? "HEAD" : "ARTICLE");
  MonoTime next = clock().now() + seconds(5);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t nr = int64_t{first} + i;
    // Each answer has the time of one command.
    if (i > 0) startcommand();
    int32_t code = parseresult(sreadln());
    // Only a 2xx answer carries the article; anything else has no lines.
    if (!ok2xx(code)) {
      output(mcError, res_msg3, {std::to_string(nr)});
      continue;
    }
    readarticle(sink, headeronly ? res_msg2 : res_msg1, FmtArg(nr), next);
    if (headeronly) {
      sink.addline("X-DW-MODE: HdrOnly");
      sink.addline("");
    }
  }
  return 0;
}

int32_t TNNTP::getmessagebyid(const std::string& id, std::vector<std::string>& list)
{
  TListSink sink(list);
  return getmessagebyid(id, sink);
}

int32_t TNNTP::getmessagebyid(const std::string& id, TLineSink& sink)
{
  if (!connected()) return -1;
  if (hasnewline(id)) return -1;
  swriteln("ARTICLE " + id);
  int32_t code = parseresult(sreadln());
  if (!ok2xx(code)) {
    output(mcError, res_msg3, {id});
    return code > 0 ? code : -1;
  }
  MonoTime next = clock().now() + seconds(5);
  readarticle(sink, res_msg4, FmtArg(id), next);
  return 0;
}

void TNNTP::sendarticle(const std::vector<std::string>& lines, std::size_t first, std::size_t last)
{
  std::vector<std::string> out;
  out.reserve(last - first + 1);
  for (std::size_t i = first; i < last; ++i) out.push_back(!lines[i].empty() && lines[i][0] == '.' ? "." + lines[i] : lines[i]);
  out.emplace_back(".");
  swritelines(out, 0, out.size() - 1);
}

int32_t TNNTP::postmessage(const std::vector<std::string>& lines)
{
  if (!connected()) return -1;
  swriteln("POST");
  int32_t code = parseresult(sreadln());
  if (code != 340) {
    output(mcError, res_posterror, {code});
    return code;
  }
  sendarticle(lines, 0, lines.size());
  code = parseresult(sreadln());
  return code == 240 ? 0 : code;
}

int32_t TNNTP::postplainrfcmessages(const std::vector<std::string>& batch)
{
  if (!connected()) return -1;
  // Nothing to post is no failure (and no empty article).
  if (batch.empty() || (batch.size() == 1 && isbatchline(batch[0]))) return 0;
  swriteln("POST");
  int32_t code = parseresult(sreadln());
  int32_t counter = 0;
  // A batch that does not begin with its "#! rnews" line starts with an
  // article line, which is posted too.
  std::size_t pos = isbatchline(batch[0]) ? 1 : 0;
  while (code == 340) {
    ++counter;
    const std::size_t end = articleend(batch, pos);
    sendarticle(batch, pos, end);
    pos = end;
    output(mcInfo, res_postmsg, {counter, static_cast<double>(pos) / static_cast<double>(batch.size()) * 100.0});
    code = parseresult(sreadln());
    if (code == 240 && pos < batch.size()) {
      swriteln("POST");
      code = parseresult(sreadln());
      ++pos;
    } else {
      break;
    }
  }
  if (code == 240) return 0;
  output(mcError, res_error, {errormsg});
  return code;
}

}  // namespace dunrik
