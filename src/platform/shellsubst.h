// Putting values into shell command lines. Every command the program runs
// goes through /bin/sh -c, so a value put into a command line (a file name,
// a clipboard line, an archive name) must reach the program as one word and
// never as shell syntax. The quoting a value needs depends on where the
// placeholder stands: outside any quotes it is quoted as a whole; inside a
// quoted piece of the template it is escaped for that kind of quote.
//
// A secret (a cipher key) never goes into the command line at all: it is
// handed to the child in its environment (ChildEnvironment) and the command
// line only names the variable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dunrik {

// Where a position of a command line stands for the shell.
enum class ShellQuote { none, single, dbl };

// The quoting in force at byte position pos of cmd (0-based), reading cmd
// from its start by the rules of sh: outside quotes a backslash escapes
// the next character and ' and " open quotes; inside '...' only ' ends
// it; inside "..." a backslash escapes the next character and " ends it.
ShellQuote shellquoteat(std::string_view cmd, std::size_t pos);

// value written so that the shell reads it back unchanged at a place of
// that quoting: outside quotes in single quotes as a whole (an empty value
// gives ''), inside '...' with each ' written as '\'', inside "..." with
// \ " $ and ` escaped by a backslash.
std::string shellquotefor(ShellQuote q, std::string_view value);

// The first occurrence of placeholder in cmd (letter case ignored), or
// npos.
std::size_t findplaceholder(std::string_view cmd, std::string_view placeholder);

// Replaces the first occurrence of placeholder (letter case ignored) by
// value quoted for its place; false when it does not occur. With raw set
// the value goes in as it is (text the user typed for this command line).
bool replaceplaceholder(std::string& cmd, std::string_view placeholder, std::string_view value,
                        bool raw = false);
// The same for every occurrence; the number replaced.
int replaceallplaceholders(std::string& cmd, std::string_view placeholder, std::string_view value);

// A reference to environment variable name for a place of that quoting,
// so that the shell puts the variable's value there as one word.
std::string shellenvref(ShellQuote q, std::string_view name);
// Replaces every occurrence of placeholder (letter case ignored) by a
// reference to environment variable name; the number replaced.
int replaceplaceholderbyenv(std::string& cmd, std::string_view placeholder, std::string_view name);

// Extra environment variables for the programs started while an object
// lives (every program the layer starts through the shell gets them on
// top of the process's own environment). The process's environment itself
// is never changed, so the values do not outlive the object; nested
// objects add to each other, the inner one winning for the same name.
class ChildEnvironment {
 public:
  ChildEnvironment(std::vector<std::pair<std::string, std::string>> vars);
  ~ChildEnvironment();
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

 private:
  std::size_t mark_;
};

// The environment for a child: the process's environment with the extra
// variables of the living ChildEnvironment objects in place. The block
// lives until the next call.
char** childenvironment();

}  // namespace dunrik
