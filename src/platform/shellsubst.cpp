/*
 * Swaps placeholders in shell commands for environment references and supplies the variables
 * behind them. CommandValues picks a variable name and hands name and value to its
 * ChildEnvironment, which appends them to one process-wide list. replaceeach() then asks scan()
 * for the quoting at each placeholder, and shellenvref() writes the reference to suit.
 * childenvironment() merges the list with environ when a child is started, so the CommandValues
 * object must still be alive then. The list and the returned block are shared without a lock.
 */
#include "platform/shellsubst.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/path.h"

extern char** environ;

namespace dunrik {

namespace {

struct Extra {
  // Only compared, as a tag that tells whose entry this is; never dereferenced.
  const ChildEnvironment* owner;
  std::string name, value;
};

// The extra variables of the living ChildEnvironment objects, oldest first.
std::vector<Extra>& extras()
{
  static std::vector<Extra> v;
  return v;
}

// Zeroes the characters in place and keeps the size; the caller drops the string afterwards.
void wipe(std::string& s) { std::memset(s.data(), 0, s.size()); }

struct Scan {
  ShellQuote q = ShellQuote::none;
  bool escaped = false;  // the character at pos is taken by a backslash
};

// The state of sh's reader at pos.
Scan scan(std::string_view cmd, std::size_t pos)
{
  // One level per command: the first, and one for each "$(" or "`" open.
  struct Level {
    ShellQuote q;
    char closer;  // ')' or '`'; 0 for the first
    // Keeps the inner ")" of "$( (a) $X )" from ending the level: it lowers this count, and only
    // the last one pops.
    int parens;   // "(" opened inside this level and not yet closed
  };
  // The first level's closer 0 matches neither pop test, so levels never runs empty and back()
  // stays valid.
  std::vector<Level> levels{{ShellQuote::none, 0, 0}};
  Scan r;
  for (std::size_t i = 0; i < pos && i < cmd.size(); ++i) {
    Level& l = levels.back();
    const char c = cmd[i];
    const char next = i + 1 < cmd.size() ? cmd[i + 1] : '\0';
    // Tested before the backslash, which is an ordinary character inside '...'.
    if (l.q == ShellQuote::single) {
      if (c == '\'') l.q = ShellQuote::none;
      continue;
    }
    if (c == '\\') {
      // For "\$FILE" and pos 1 the backslash at 0 sets this. With two backslashes and pos 2, the
      // first consumes the second, and the placeholder is not escaped.
      if (i + 1 == pos) r.escaped = true;
      ++i;
    } else if (c == '$' && next == '(') {
      // Tested before the double-quote case, because a command can start inside "..." too. The
      // outer level keeps its dbl on the stack until the ")". push_back may move the levels, so l
      // must not be used after it.
      levels.push_back({ShellQuote::none, ')', 0});
      ++i;
    } else if (c == '`') {
      if (l.closer == '`' && l.q == ShellQuote::none)
        levels.pop_back();
      else
        levels.push_back({ShellQuote::none, '`', 0});
    } else if (l.q == ShellQuote::dbl) {
      if (c == '"') l.q = ShellQuote::none;
    } else if (c == '\'') {
      l.q = ShellQuote::single;
    } else if (c == '"') {
      l.q = ShellQuote::dbl;
    } else if (c == '(') {
      ++l.parens;
    } else if (c == ')') {
      if (l.parens > 0)
        --l.parens;
      else if (l.closer == ')')
        levels.pop_back();
    }
  }
  r.q = levels.back().q;
  return r;
}

// Replaces every occurrence of placeholder (letter case ignored), or the
// first, by what text gives for its place; a backslash that escapes the
// placeholder's first character goes with it. The number replaced.
int replaceeach(std::string& cmd, std::string_view placeholder, bool all,
                const std::function<std::string(ShellQuote)>& text)
{
  int n = 0;
  std::size_t from = 0;
  const std::string ph = fnupper(placeholder);
  // An empty search text would match at every position and the loop would not end.
  while (!ph.empty()) {
    // Positions found in the upper-cased copy are applied to cmd, so fnupper must keep byte
    // positions.
    std::size_t p = fnupper(cmd).find(ph, from);
    if (p == std::string::npos) break;
    std::size_t len = ph.size();
    Scan s = scan(cmd, p);
    // "\$FILE" at p 1, length 5, becomes p 0, length 6. A backslash left behind would escape the
    // first character of the reference.
    if (s.escaped) {
      --p;
      ++len;
      s = scan(cmd, p);
    }
    const std::string v = text(s.q);
    cmd.replace(p, len, v);
    // Resumes behind the inserted text, so a placeholder such as "FILE" does not match inside
    // "${DUNRIK_FILE}" again.
    from = p + v.size();
    ++n;
    if (!all) break;
  }
  return n;
}

// "DUNRIK_" and the placeholder's name: letters and digits upper-cased,
// anything else "_".
std::string variablename(std::string_view placeholder)
{
  std::string n = "DUNRIK_";
  for (char c : placeholder) {
    // "$" is dropped wherever it stands: "$File-1" gives DUNRIK_FILE_1.
    if (c == '$') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    n += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return n;
}

}  // namespace

ShellQuote shellquoteat(std::string_view cmd, std::size_t pos) { return scan(cmd, pos).q; }

std::size_t findplaceholder(std::string_view cmd, std::string_view placeholder)
{
  if (placeholder.empty()) return std::string_view::npos;
  return fnupper(cmd).find(fnupper(placeholder));
}

std::string nonoption(std::string_view name)
{
  return optionlike(name) ? "./" + std::string(name) : std::string(name);
}

bool optionlike(std::string_view value) { return !value.empty() && value.front() == '-'; }

// Each form leaves the quoting as it found it, so scan() still reads the rest of the command
// correctly after a replacement.
std::string shellenvref(ShellQuote q, std::string_view name)
{
  const std::string ref = "${" + std::string(name) + "}";
  switch (q) {
    // Without the added quotes the shell would split the value at blanks and expand its wildcards.
    case ShellQuote::none: return "\"" + ref + "\"";
    // Ends the single quotes, refers inside double quotes, and reopens them: 'a$X' becomes
    // 'a'"${DUNRIK_X}"''.
    case ShellQuote::single: return "'\"" + ref + "\"'";
    case ShellQuote::dbl: return ref;
  }
  return ref;
}

ChildEnvironment::ChildEnvironment(std::vector<std::pair<std::string, std::string>> vars)
{
  for (auto& v : vars) set(std::move(v.first), std::move(v.second));
}

void ChildEnvironment::set(std::string name, std::string value)
{
  // An earlier entry of the same name stays in the list; childenvironment() passes over it.
  extras().push_back({this, std::move(name), std::move(value)});
}

ChildEnvironment::~ChildEnvironment()
{
  auto& v = extras();
  // Secrets are wiped before their memory goes back.
  for (Extra& e : v)
    if (e.owner == this) wipe(e.value);
  // Removes by owner, not from the end, so objects may end in any order.
  std::erase_if(v, [this](const Extra& e) { return e.owner == this; });
}

CommandValues::~CommandValues()
{
  // Wipes the lookup copies; env_ is destroyed after this body and wipes those in extras().
  for (auto& v : vars_) wipe(v.second);
}

// An equal value reuses its variable; a different one gets a new name, since references already
// written must keep their value. Values a, b, a for "$FILE" give DUNRIK_FILE, DUNRIK_FILE_2,
// DUNRIK_FILE.
std::string CommandValues::variable(const std::string& base, std::string_view value)
{
  std::string name = base;
  for (int k = 2;; ++k) {
    const auto it = std::find_if(vars_.begin(), vars_.end(), [&](const auto& v) { return v.first == name; });
    if (it == vars_.end()) break;
    if (it->second == value) return name;
    name = base + "_" + std::to_string(k);
  }
  vars_.emplace_back(name, std::string(value));
  env_.set(name, std::string(value));
  return name;
}

int CommandValues::put(std::string& cmd, std::string_view placeholder, std::string_view value, bool all)
{
  // Returns early so that a value the command does not use never enters the environment.
  if (findplaceholder(cmd, placeholder) == std::string_view::npos) return 0;
  const std::string name = variable(variablename(placeholder), value);
  return replaceeach(cmd, placeholder, all, [&name](ShellQuote q) { return shellenvref(q, name); });
}

int CommandValues::putname(std::string& cmd, std::string_view placeholder, std::string_view name, bool all)
{
  return put(cmd, placeholder, nonoption(name), all);
}

int CommandValues::putwords(std::string& cmd, std::string_view placeholder, const std::vector<std::string>& words)
{
  if (findplaceholder(cmd, placeholder) == std::string_view::npos) return 0;
  const std::string base = variablename(placeholder);
  return replaceeach(cmd, placeholder, true, [&](ShellQuote q) {
    if (q != ShellQuote::none) {
      std::string joined;
      for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
      return shellenvref(q, variable(base, joined));
    }
    std::string refs;
    // Words a and b for "$FILES" become references to DUNRIK_FILES1 and DUNRIK_FILES2. An empty
    // list leaves nothing in the placeholder's place.
    for (std::size_t i = 0; i < words.size(); ++i)
      refs += (i ? " " : "") + shellenvref(q, variable(base + std::to_string(i + 1), words[i]));
    return refs;
  });
}

std::string CommandValues::form(std::string templ,
                                std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
  // Runs in list order on the text as changed so far, so "$FILES" must come before "$FILE", which
  // would match its first five characters.
  for (const auto& [placeholder, value] : values) put(templ, placeholder, value);
  return templ;
}

std::string CommandValues::ref(std::string_view placeholder, std::string_view value)
{
  return form(std::string(placeholder), {{placeholder, value}});
}

char** childenvironment()
{
  static std::vector<std::string> block;
  static std::vector<char*> ptrs;
  // Ends the block of the previous call, even when no extras are left and environ itself is
  // returned.
  for (auto& s : block) wipe(s);
  block.clear();
  ptrs.clear();
  const auto& ex = extras();
  if (ex.empty()) return environ;
  auto overridden = [&ex](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::any_of(ex.begin(), ex.end(), [&](const Extra& e) { return e.name == name; });
  };
  for (char** e = environ; e && *e; ++e)
    if (!overridden(*e)) block.emplace_back(*e);
  // The newest value of a name wins.
  for (std::size_t i = 0; i < ex.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < ex.size(); ++j) later = later || ex[j].name == ex[i].name;
    if (!later) block.push_back(ex[i].name + "=" + ex[i].value);
  }
  // Pointers are taken only once block is complete, as growing it could move the strings and leave
  // them dangling.
  for (auto& s : block) ptrs.push_back(s.data());
  ptrs.push_back(nullptr);
  return ptrs.data();
}

}  // namespace dunrik
