// Putting values into shell command lines. Every command the program runs
// goes through /bin/sh -c. A value for a placeholder of a command template
// (a file name, a clipboard line, an archive name, a key) never enters the
// command text: it travels in the child's environment, and the placeholder
// becomes a reference to that variable ("${DUNRIK_FILE}"). The shell puts
// the variable's value in place but never reads it as shell syntax again,
// so no template, however it quotes or escapes the placeholder, can make a
// value run as a command. The template's quoting only decides how the
// reference is written, so that the value stays one word where the
// template meant one.
#pragma once

#include <cstddef>
#include <initializer_list>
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
// it; inside "..." a backslash escapes the next character and " ends it;
// "$(" and "`" start a command of their own, quoted afresh, which ")" and
// "`" end.
ShellQuote shellquoteat(std::string_view cmd, std::size_t pos);

// The first occurrence of placeholder in cmd (letter case ignored), or
// npos.
std::size_t findplaceholder(std::string_view cmd, std::string_view placeholder);

// A file name in a form no program reads as an option: a name that
// begins with "-" gets "./" before it ("-d.." gives "./-d..").
std::string nonoption(std::string_view name);
// Whether a value that is no file name (an address, a user id) would be
// read as an option where it stands alone: it begins with "-".
bool optionlike(std::string_view value);

// A reference to environment variable name for a place of that quoting,
// so that the shell puts the variable's value there as one word.
std::string shellenvref(ShellQuote q, std::string_view name);

// Extra environment variables for the programs started while an object
// lives (every program the layer starts through the shell gets them on
// top of the process's own environment). The process's environment itself
// is never changed, so the values do not outlive the object, and they are
// wiped when it ends; the newest value of a name wins.
class ChildEnvironment {
 public:
  ChildEnvironment() = default;
  explicit ChildEnvironment(std::vector<std::pair<std::string, std::string>> vars);
  ~ChildEnvironment();
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

  void set(std::string name, std::string value);
};

// The values of one command line's placeholders. put() turns a
// placeholder into a reference to "DUNRIK_" + its name ("$FILE" gives
// DUNRIK_FILE) and hands the value to the children started while the
// object lives: build the command and run it inside its lifetime.
class CommandValues {
 public:
  CommandValues() = default;
  ~CommandValues();  // wipes the values (one may be a key)
  CommandValues(const CommandValues&) = delete;
  CommandValues& operator=(const CommandValues&) = delete;

  // Replaces every occurrence of placeholder (letter case ignored), or
  // only the first; the number replaced. A backslash right before the
  // placeholder belongs to it.
  int put(std::string& cmd, std::string_view placeholder, std::string_view value, bool all = true);
  // The same for a file name, put in its nonoption() form.
  int putname(std::string& cmd, std::string_view placeholder, std::string_view name, bool all = true);
  // A list of words (file names, or the patterns an unpacker takes):
  // outside quotes every word becomes a reference of its own; inside
  // quotes the words go in as one text, separated by blanks. The caller
  // puts each word in the form its program takes (nonoption()).
  int putwords(std::string& cmd, std::string_view placeholder, const std::vector<std::string>& words);
  // A command line of the program's own from template templ: every
  // placeholder of values is put() with its value (every occurrence), so
  // that "$PROG -nmt >$OUT" gives "\"${DUNRIK_PROG}\" -nmt >\"${DUNRIK_OUT}\"".
  std::string form(std::string templ,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);
  // The reference alone, for a place outside quotes of a command line the
  // program writes itself: form(placeholder, {{placeholder, value}}).
  std::string ref(std::string_view placeholder, std::string_view value);

 private:
  // A variable of this object for the value, named after base.
  std::string variable(const std::string& base, std::string_view value);

  ChildEnvironment env_;
  std::vector<std::pair<std::string, std::string>> vars_;
};

// The environment for a child: the process's environment with the extra
// variables of the living ChildEnvironment objects in place. The block
// lives until the next call.
char** childenvironment();

}  // namespace dunrik
