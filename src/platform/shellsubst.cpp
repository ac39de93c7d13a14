#include "platform/shellsubst.h"

#include <cstring>
#include <functional>

#include "platform/path.h"
#include "platform/system.h"

extern char** environ;

namespace dunrik {

namespace {

// The extra variables of the living ChildEnvironment objects, oldest first.
std::vector<std::pair<std::string, std::string>>& extras()
{
  static std::vector<std::pair<std::string, std::string>> v;
  return v;
}

}  // namespace

namespace {

// Replaces every occurrence of placeholder (letter case ignored) by what
// text gives for its place; the number replaced.
int replaceeach(std::string& cmd, std::string_view placeholder,
                const std::function<std::string(ShellQuote)>& text)
{
  int n = 0;
  std::size_t from = 0;
  const std::string ph = fnupper(placeholder);
  while (!ph.empty()) {
    const std::size_t p = fnupper(cmd).find(ph, from);
    if (p == std::string::npos) break;
    const std::string v = text(shellquoteat(cmd, p));
    cmd.replace(p, ph.size(), v);
    from = p + v.size();
    ++n;
  }
  return n;
}

}  // namespace

ShellQuote shellquoteat(std::string_view cmd, std::size_t pos)
{
  ShellQuote q = ShellQuote::none;
  for (std::size_t i = 0; i < pos && i < cmd.size(); ++i) {
    const char c = cmd[i];
    switch (q) {
      case ShellQuote::none:
        if (c == '\\')
          ++i;
        else if (c == '\'')
          q = ShellQuote::single;
        else if (c == '"')
          q = ShellQuote::dbl;
        break;
      case ShellQuote::single:
        if (c == '\'') q = ShellQuote::none;
        break;
      case ShellQuote::dbl:
        if (c == '\\')
          ++i;
        else if (c == '"')
          q = ShellQuote::none;
        break;
    }
  }
  return q;
}

std::string shellquotefor(ShellQuote q, std::string_view value)
{
  std::string r;
  switch (q) {
    case ShellQuote::none:
      return shellquote(value);
    case ShellQuote::single:
      for (char c : value) {
        if (c == '\'')
          r += "'\\''";
        else
          r += c;
      }
      return r;
    case ShellQuote::dbl:
      for (char c : value) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') r += '\\';
        r += c;
      }
      return r;
  }
  return r;
}

std::size_t findplaceholder(std::string_view cmd, std::string_view placeholder)
{
  if (placeholder.empty()) return std::string_view::npos;
  return fnupper(cmd).find(fnupper(placeholder));
}

bool replaceplaceholder(std::string& cmd, std::string_view placeholder, std::string_view value, bool raw)
{
  const std::size_t p = findplaceholder(cmd, placeholder);
  if (p == std::string_view::npos) return false;
  cmd.replace(p, placeholder.size(), raw ? std::string(value) : shellquotefor(shellquoteat(cmd, p), value));
  return true;
}

int replaceallplaceholders(std::string& cmd, std::string_view placeholder, std::string_view value)
{
  return replaceeach(cmd, placeholder, [value](ShellQuote q) { return shellquotefor(q, value); });
}

std::string shellenvref(ShellQuote q, std::string_view name)
{
  const std::string ref = "${" + std::string(name) + "}";
  switch (q) {
    case ShellQuote::none: return "\"" + ref + "\"";
    case ShellQuote::single: return "'\"" + ref + "\"'";
    case ShellQuote::dbl: return ref;
  }
  return ref;
}

int replaceplaceholderbyenv(std::string& cmd, std::string_view placeholder, std::string_view name)
{
  return replaceeach(cmd, placeholder, [name](ShellQuote q) { return shellenvref(q, name); });
}

ChildEnvironment::ChildEnvironment(std::vector<std::pair<std::string, std::string>> vars)
    : mark_(extras().size())
{
  for (auto& v : vars) extras().push_back(std::move(v));
}

ChildEnvironment::~ChildEnvironment()
{
  auto& v = extras();
  // Secrets are wiped before their memory goes back.
  for (std::size_t i = mark_; i < v.size(); ++i)
    std::memset(v[i].second.data(), 0, v[i].second.size());
  v.resize(mark_);
}

char** childenvironment()
{
  static std::vector<std::string> block;
  static std::vector<char*> ptrs;
  for (auto& s : block) std::memset(s.data(), 0, s.size());
  block.clear();
  ptrs.clear();
  const auto& ex = extras();
  if (ex.empty()) return environ;
  auto overridden = [&ex](std::string_view entry) {
    const std::size_t eq = entry.find('=');
    const std::string_view name = entry.substr(0, eq);
    for (const auto& e : ex)
      if (e.first == name) return true;
    return false;
  };
  for (char** e = environ; e && *e; ++e)
    if (!overridden(*e)) block.emplace_back(*e);
  // The newest value of a name wins.
  for (std::size_t i = 0; i < ex.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < ex.size(); ++j) later = later || ex[j].first == ex[i].first;
    if (!later) block.push_back(ex[i].first + "=" + ex[i].second);
  }
  for (auto& s : block) ptrs.push_back(s.data());
  ptrs.push_back(nullptr);
  return ptrs.data();
}

}  // namespace dunrik
