// Values put into shell command lines: a hostile file name, put in at any
// kind of place of a template, reaches the program as exactly one argument
// and runs nothing; secrets reach the child only through its environment;
// the directory a program ends in is seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/shellsubst.h"
#include "platform/system.h"
#include "scratch.h"

namespace dunrik {
namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;
const std::string hostile = "a b;touch PWNED;'$(id)'.txt";

std::vector<std::string> readlines(const std::string& fn)
{
  std::ifstream f(fn);
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

TEST(ShellSubst, QuotingContextOfAPosition)
{
  struct Case {
    const char* cmd;
    ShellQuote q;
  };
  for (const Case& c : {Case{"x X", ShellQuote::none}, Case{"x 'X'", ShellQuote::single},
                        Case{"x \"X\"", ShellQuote::dbl}, Case{"x \"a'b X\"", ShellQuote::dbl},
                        Case{"x 'a\"b X'", ShellQuote::single}, Case{"x \\' X", ShellQuote::none},
                        Case{"x \"a\\\" X\"", ShellQuote::dbl}, Case{"x 'a' X", ShellQuote::none},
                        // a command substitution is quoted afresh
                        Case{"\"$(cat \"X\")\"", ShellQuote::dbl}, Case{"\"$(cat X)\"", ShellQuote::none},
                        Case{"\"$(cat 'X')\"", ShellQuote::single}, Case{"\"$(cat (a) X)\"", ShellQuote::none},
                        Case{"\"$(cat a) X\"", ShellQuote::dbl}, Case{"\"`cat X`\"", ShellQuote::none},
                        Case{"`cat` 'X'", ShellQuote::single}}) {
    const std::string s = c.cmd;
    EXPECT_EQ(shellquoteat(s, s.find('X')), c.q) << s;
  }
}

// Every kind of place a template can hold the placeholder, also escaped
// by a backslash and inside a command substitution: the program gets the
// value as one argument (with the template's own text around it), nothing
// else runs, and the value itself never appears in the command line.
TEST(ShellSubst, HostileValueIsOneArgumentAtEveryKindOfPlace)
{
  struct Case {
    const char* templ;
    std::string expect;
  };
  const std::string odd = "q\"uo\\te $HOME `id` \\\" x";
  const std::string quoteend = "a;touch PWNED;'b";
  for (const std::string& value : {hostile, odd, quoteend, std::string(), std::string("it's")}) {
    for (const Case& c : {Case{"printf '%s\\n' $file > out", value}, Case{"printf '%s\\n' '$FILE' > out", value},
                          Case{"printf '%s\\n' \"$FILE\" > out", value},
                          Case{"printf '%s\\n' pre$FILE.bak > out", "pre" + value + ".bak"},
                          Case{"printf '%s\\n' \"<$FILE>\" > out", "<" + value + ">"},
                          Case{"printf '%s\\n' '<$FILE>' > out", "<" + value + ">"},
                          Case{"printf '%s\\n' \\$FILE > out", value},
                          Case{"printf '%s\\n' \"\\$FILE\" > out", value},
                          Case{"printf '%s\\n' \"$(printf '%s' \"$FILE\")\" > out", value},
                          Case{"printf '%s\\n' \"$(printf '%s' '$FILE')\" > out", value}}) {
      test::Scratch dir;
      std::string cmd = c.templ;
      {
        CommandValues values;
        ASSERT_EQ(values.put(cmd, "$FILE", value), 1);
        if (!value.empty()) {
          EXPECT_EQ(cmd.find(value), std::string::npos) << cmd;
        }
        EXPECT_EQ(sysshell("cd " + shellquote(dir.path()) + " && " + cmd), 0) << cmd;
      }
      EXPECT_EQ(readlines(dir / "out"), std::vector<std::string>{c.expect}) << c.templ << " -> " << cmd;
      EXPECT_FALSE(std::filesystem::exists(dir / "PWNED")) << cmd;
    }
  }
}

TEST(ShellSubst, FirstOrEveryPlaceholderWordsAndNames)
{
  CommandValues values;
  std::string cmd = "x $CLIP $clip";
  EXPECT_EQ(values.put(cmd, "$CLIP", "v", false), 1);
  EXPECT_EQ(cmd, "x \"${DUNRIK_CLIP}\" $clip");
  EXPECT_EQ(values.put(cmd, "$TYPE", "1"), 0);
  std::string all = "unzip $ARCHIV -d \"$ARCHIV\"";
  EXPECT_EQ(values.put(all, "$archiv", "a'b"), 2);
  EXPECT_EQ(all, "unzip \"${DUNRIK_ARCHIV}\" -d \"${DUNRIK_ARCHIV}\"");
  // A second value for the same placeholder gets a variable of its own.
  std::string other = "cp $ARCHIV";
  values.put(other, "$ARCHIV", "c");
  EXPECT_EQ(other, "cp \"${DUNRIK_ARCHIV_2}\"");
  // A list of names: one word each outside quotes, one text inside.
  test::Scratch dir;
  std::string words = "printf '%s\\n' $DATEI '<$DATEI>' > " + shellquote(dir / "out");
  EXPECT_EQ(values.putwords(words, "$DATEI", {"a b", "c;d"}), 2);
  EXPECT_EQ(sysshell(words), 0);
  EXPECT_EQ(readlines(dir / "out"), (std::vector<std::string>{"a b", "c;d", "<a b c;d>"}));
}

TEST(ShellSubst, SecretTravelsInTheEnvironmentOnly)
{
  const std::string secret = "s3cr'et $(touch PWNED) \"x\"";
  test::Scratch dir;
  for (const char* templ : {"printf '%s' $KEY > out", "printf '%s' '$KEY' > out", "printf '%s' \"$KEY\" > out"}) {
    std::string cmd = templ;
    {
      CommandValues values;
      EXPECT_EQ(values.put(cmd, "$KEY", secret), 1);
      EXPECT_EQ(cmd.find("s3cr"), std::string::npos);
      EXPECT_EQ(sysshell("cd " + shellquote(dir.path()) + " && " + cmd), 0) << cmd;
    }
    std::ifstream f(dir / "out");
    std::stringstream got;
    got << f.rdbuf();
    EXPECT_EQ(got.str(), secret) << cmd;
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
  }
  // Gone once the object ends; the process's own environment never had it.
  EXPECT_EQ(sysshell("test -z \"$DUNRIK_KEY\""), 0);
  EXPECT_EQ(getenv("DUNRIK_KEY"), "");
  {
    ChildEnvironment outer(Vars{{"A1", "outer"}, {"PATH", "/bin:/usr/bin"}});
    {
      ChildEnvironment inner(Vars{{"A1", "inner"}});
      EXPECT_EQ(sysshell("test \"$A1\" = inner"), 0);
      outer.set("B1", "late");  // added after the inner one began
    }
    EXPECT_EQ(sysshell("test \"$A1\" = outer && test \"$B1\" = late"), 0);
  }
  EXPECT_EQ(sysshell("test -z \"$A1$B1\""), 0);
}

// A file name that begins with "-" reaches a program as a file, never as
// one of its options: ls and cat get "./-l", not "-l".
TEST(ShellSubst, FileNamesNeverReadAsOptions)
{
  for (const auto& [name, form] : std::vector<std::pair<std::string, std::string>>{
           {"-l", "./-l"}, {"--to-command=touch x", "./--to-command=touch x"}, {"a-b", "a-b"},
           {"/tmp/-x", "/tmp/-x"}, {"", ""}})
    EXPECT_EQ(nonoption(name), form) << name;
  EXPECT_TRUE(optionlike("-u"));
  EXPECT_FALSE(optionlike("u-"));
  test::Scratch dir;
  std::filesystem::create_directory(dir / "w");
  std::ofstream(dir / "w/-n") << "text\n";
  std::string cmd = "cd " + shellquote(dir / "w") + " && cat $FILE > ../out";
  CommandValues values;
  EXPECT_EQ(values.putname(cmd, "$FILE", "-n"), 1);
  EXPECT_EQ(sysshell(cmd), 0);
  EXPECT_EQ(readlines(dir / "out"), std::vector<std::string>{"text"});
}

TEST(ShellSubst, DirectoryWhereTheProgramEnded)
{
  test::Scratch dir;
  std::filesystem::create_directory(dir / "sub");
  std::string cwd;
  EXPECT_EQ(sysshelltrackcwd("cd " + shellquote(dir / "sub") + " && exec sleep 0.1", cwd), 0);
  EXPECT_EQ(cwd, dir / "sub");
  EXPECT_EQ(sysshelltrackcwd("exit 4", cwd), 4);
}

}  // namespace
}  // namespace dunrik
