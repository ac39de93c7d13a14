// The user-interface cases of tests/ui/cases/: one folder per case with
// the keys typed, what to prepare and run, and the screen (and outcomes)
// expected. This runner plays each on the headless screen; the format is
// described in tests/ui/cases/README.md. With DUNRIK_UI_CASES_RECORD set, a
// case without an "expected" file gets one written from what it showed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/extramenu.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "inout_fixture.h"
#include "platform/screen.h"
#include "ui/buttons.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"
#include "../base/basefakes.h"
#include "menufake.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Turns each case folder into one test that plays a dialog and compares what it left behind.
// casefolders supplies the folder names; play feeds the setup lines to prepare in file order,
// parses the keys and calls rundialog, while the multi3 hook hands over one key whenever the
// dialog waits with none queued. What happened is gathered as text in outcomes. Plays then checks
// the page row by row with rowmatches and the outcomes a case names with sameoutcome. Two plain
// tests at the end check the key notation, the escapes and the row comparison.
const fs::path kCases = std::string(DUNRIK_SOURCE_DIR) + "/tests/ui/cases";

// A file that cannot be opened reads as empty text: no keys file means no keys, and no setup file
// ends in play's check for a dialog to run.
std::string slurp(const fs::path& p)
{
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Empty lines are kept, since a line's place in "expected" is its screen row. A final line break
// adds no further line, and CR LF endings read like LF.
std::vector<std::string> lines(const std::string& text)
{
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Texts of the setup: "\xNN" is a byte (code page 437), "\\" a backslash.
std::string unescape(const std::string& s)
{
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both hex digits must be there; a shorter tail such as "\x8" is copied as it stands, as is a
    // backslash before any other character.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Function keys are a zero byte and a scan code: F1 gives 0x3b, F10 gives 0x3a + 10 = 0x44. The
// caller keeps n within 1 to 10.
taste fkey(int n) { return taste{'\0', static_cast<char>(0x3a + n)}; }

// A key by its name in the key notation ("Enter", "F10", "Alt-F4", "x94").
taste namedkey(const std::string& name)
{
  static const std::map<std::string, taste> keys = {
      {"Enter", keycr},    {"Esc", keyesc},      {"Tab", keytab},        {"Shift-Tab", keyctab},
      {"Backspace", keybs}, {"Space", " "},      {"lt", "<"},            {"Up", keyup},
      {"Down", keydown},   {"Left", keyleft},    {"Right", keyrght},     {"Home", keyhome},
      {"End", keyend},     {"PgUp", keypgup},    {"PgDn", keypgdn},      {"Ins", keyins},
      {"Del", keydel},     {"Ctrl-Left", keyclft}, {"Ctrl-Right", keycrgt}, {"Ctrl-Home", keychom},
      {"Ctrl-End", keycend}, {"Alt-F4", taste("\0\x6b", 2)},
  };
  if (const auto it = keys.find(name); it != keys.end()) return it->second;
  // F11 or F0 passes this test but not the range check below, and so ends as an unknown key.
  if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 10) return fkey(n);
  }
  if (name.size() == 3 && name[0] == 'x') return taste(1, static_cast<char>(std::stoi(name.substr(1), nullptr, 16)));
  // Throwing makes a misspelt name fail the case instead of typing something else.
  throw std::invalid_argument("unknown key <" + name + ">");
}

// The key notation: characters are typed as they stand, "<name>" is a named
// key, line breaks only split the text, and a line starting with "#" is a
// comment.
std::vector<taste> parsekeys(const std::string& text)
{
  std::vector<taste> out;
  for (const std::string& l : lines(text)) {
    if (!l.empty() && l[0] == '#') continue;
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (l[i] == '<') {
        // The search stays within the line, so a name cannot run across a line break.
        const std::size_t end = l.find('>', i);
        if (end == std::string::npos) throw std::invalid_argument("unclosed < in the keys: " + l);
        out.push_back(namedkey(l.substr(i + 1, end - i - 1)));
        i = end;
      } else {
        // One byte makes one key, so a character above ASCII has to be written as <xNN> in its
        // code page value.
        out.emplace_back(1, l[i]);
      }
    }
  }
  return out;
}

// Gives one part more than there are separators, and one empty part for an empty text. "5||2"
// yields "5", "" and "2", so an argument left out keeps the later ones in place.
std::vector<std::string> split(const std::string& s, char sep)
{
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Code points of UTF-8 text (the glyphs of the screen and of "expected").
std::u32string codepoints(const std::string& s)
{
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length, and the mask below keeps its payload bits. For E2 94 80, n
    // is 3 and the mask 0x0f: 2, then 2 << 6 | 0x14 = 0x94, then 0x94 << 6 | 0 = 0x2500, the
    // horizontal line.
    const int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3f >> (n - 1));
    // The bound on i + k keeps a sequence cut off at the end of the text from being read past it.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out += cp;
    i += n;
  }
  return out;
}

std::u32string rtrim(std::u32string s)
{
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// Whether the row shows what the expected line says: "¤" matches any cell,
// and at the end of the line every cell after it; trailing blanks do not
// count.
bool rowmatches(const std::u32string& shown, const std::u32string& want)
{
  const std::u32string s = rtrim(shown);
  const std::u32string w = rtrim(want);
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == U'¤') {
      if (i + 1 == w.size()) return true;
      continue;
    }
    // Past the end of the shown row a cell counts as blank, so only a wanted blank matches there.
    if (i >= s.size() ? w[i] != U' ' : s[i] != w[i]) return false;
  }
  // Reached when every wanted cell matched; a longer shown row still has something the line did
  // not ask for.
  return s.size() <= w.size();
}

// Thrown from the idle hook when the case's keys are used up and the
// dialog waits for another.
struct KeysUsedUp {};

// The state of one case. GoogleTest builds a new object for each test, so counters, outcomes and
// the run line start empty. Setup lines change globals such as ownpath, and TearDown puts that one
// back before it removes the temporary folder.
class UiCase : public test::InoutUi, public ::testing::WithParamInterface<std::string> {
 protected:
  test::MenuFake menuhooks;
  void SetUp() override
  {
    InoutUi::SetUp();
    fakescreen().errsound_ = [this] { ++errsounds; };
    // Installed after the base SetUp, whose resets would otherwise come later than the fake.
    menuhooks.install();
    // Records the page number in place of the engine's own help page; the other menu steps stay
    // unset and answer with their defaults.
    menuhooks.hlp = [this](int page) { helppages.push_back(page); };
  }
  void TearDown() override
  {
    // The hook refers to local variables of play; this removes it when an exception other than
    // KeysUsedUp has left play early.
    multi3 = nullptr;
    if (resisopen()) closeresource();
    if (!dir.empty()) {
      ownpath = savedown;
      fs::remove_all(dir);
    }
    InoutUi::TearDown();
  }

  // One line of the setup.
  void prepare(const std::string& line)
  {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::string rest;
    // Drops the blanks after the command word but keeps those inside and at the end of the rest.
    std::getline(in >> std::ws, rest);
    if (cmd == "resource") {
      if (resisopen()) closeresource();
      // Only "german" selects the D file; any other word, or none, selects E.
      openresource(std::string(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-") + (rest == "german" ? "D" : "E") + ".RES");
    } else if (cmd == "menus") {
      setmenus();
    } else if (cmd == "menu") {
      const std::size_t sp = rest.find(' ');
      menu.at(std::stoi(rest.substr(0, sp))) = unescape(sp == std::string::npos ? "" : rest.substr(sp + 1));
    } else if (cmd == "size") {
      const std::vector<std::string> a = split(rest, ' ');
      // The line gives columns before rows, while syssetscreensize takes rows first. Globals,
      // headless screen and page must agree on the size, and a "fill" line uses the width, so
      // "size" belongs before it.
      screenwidth = std::stoi(a.at(0));
      screenlines = std::stoi(a.at(1));
      screen.setdisplaysize(screenwidth, screenlines);
      syssetscreensize(screenlines, screenwidth);
    } else if (cmd == "fill") {
      const std::vector<std::string> a = split(rest, ' ');
      textattr = 7;
      fwrt(1, std::stoi(a.at(0)), std::string(static_cast<std::size_t>(screenwidth), unescape(a.at(1)).at(0)));
    } else if (cmd == "file") {
      // The first "file" line creates the folder and saves ownpath; doing so again would save the
      // temporary path as the original. The process number in the name keeps runs in parallel
      // apart.
      if (dir.empty()) {
        dir = fs::temp_directory_path() / ("uicase-" + std::to_string(::getpid()) + "-" + GetParam());
        fs::remove_all(dir);
        fs::create_directories(dir);
        savedown = ownpath;
        ownpath = dir.string() + "/";
      }
      const std::size_t sp = rest.find(' ');
      std::ofstream(dir / rest.substr(0, sp), std::ios::binary)
          << unescape(sp == std::string::npos ? "" : rest.substr(sp + 1));
    } else if (cmd == "run") {
      // Only remembered here: the dialog starts after the last setup line, and a later "run" line
      // replaces an earlier one.
      run = rest;
    } else {
      throw std::invalid_argument("unknown setup line: " + line);
    }
  }

  // Runs the dialog of the "run" line; its outcome goes into outcomes.
  void rundialog()
  {
    // The kind ends at the first blank and its arguments are parted by "|". In "readit
    // 40|Text|A,B|2", num(0, 0) is 40 and num(3, 1) is 2.
    const std::size_t sp = run.find(' ');
    const std::string kind = run.substr(0, sp);
    const std::vector<std::string> a = split(sp == std::string::npos ? "" : run.substr(sp + 1), '|');
    // A missing or empty argument takes the default; base 0 also accepts hex such as 0x7b.
    auto num = [&](std::size_t i, int def) { return i < a.size() && !a[i].empty() ? std::stoi(a[i], nullptr, 0) : def; };
    auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
    if (kind == "menu") {
      const taste enter = a.size() > 3 ? parsekeys(a[3]).at(0) : fkey(10);
      outcomes["value"] = std::to_string(getmenu(static_cast<std::uint8_t>(num(0, 0)), enter, num(1, 0), num(2, 0)));
    } else if (kind == "readjn") {
      outcomes["value"] = yes(readjn(unescape(a.at(0)), a.at(1) == "yes"));
    } else if (kind == "readjnesc") {
      bool brk = false;
      outcomes["value"] = yes(readjnesc(unescape(a.at(0)), a.at(1) == "yes", brk));
      outcomes["brk"] = yes(brk);
    } else if (kind == "readit") {
      bool brk = false;
      outcomes["value"] = std::to_string(readit(num(0, 0), unescape(a.at(1)), unescape(a.at(2)), num(3, 1), brk));
      outcomes["brk"] = yes(brk);
    } else if (kind == "minisel") {
      outcomes["value"] = std::to_string(minisel(num(0, 0), num(1, 0), unescape(a.at(2)), unescape(a.at(3)), num(4, 1)));
    } else {
      throw std::invalid_argument("unknown dialog: " + run);
    }
  }

  void play(const fs::path& folder)
  {
    for (const std::string& l : lines(slurp(folder / "setup")))
      if (!l.empty() && l[0] != '#') prepare(l);
    // A fatal assertion leaves only this method, so the caller has to ask HasFatalFailure before
    // going on.
    ASSERT_FALSE(run.empty()) << "the setup names no dialog to run";
    const std::vector<taste> keys = parsekeys(slurp(folder / "keys"));
    std::size_t next = 0;
    // One key each time the dialog waits, as a user types.
    multi3 = [&] {
      // The next key waits until the last one has been taken, so keysleft counts those the dialog
      // never asked for.
      if (keypressed()) return;
      // The exception is the way out of a dialog that wants more input than the case has. It
      // leaves the page as the dialog last drew it.
      if (next == keys.size()) throw KeysUsedUp{};
      pushkey(keys[next++]);
    };
    try {
      rundialog();
      outcomes["returned"] = "yes";
    } catch (const KeysUsedUp&) {
      // Not a failure in itself: a case may want the screen of a dialog still open. No "value" is
      // stored then, since the call throws before the assignment, so a result line naming it
      // fails.
      outcomes["returned"] = "no";
    }
    multi3 = nullptr;
    outcomes["keysleft"] = std::to_string(keys.size() - next);
    std::string pages;
    for (int p : helppages) pages += (pages.empty() ? "" : " ") + std::to_string(p);
    outcomes["helppages"] = pages;
    outcomes["errsounds"] = std::to_string(errsounds);
    outcomes["windows"] = std::to_string(wpp());
    outcomes["forwardkeys"] = std::to_string(forwardkeys.size());
  }

  std::string run;
  std::map<std::string, std::string> outcomes;
  std::vector<int> helppages;
  int errsounds = 0;
  fs::path dir;
  std::string savedown;
};

// Two outcomes agree as numbers (123, 0x7b) or as texts.
bool sameoutcome(const std::string& got, const std::string& want)
{
  // Counts as a number only if the whole text is one. "123" and "0x7b" agree, while "3 7" stops
  // after the 3 and is compared as text, as is anything stoll throws on.
  try {
    std::size_t a = 0, b = 0;
    const long long g = std::stoll(got, &a, 0), w = std::stoll(want, &b, 0);
    if (a == got.size() && b == want.size()) return g == w;
  } catch (const std::exception&) {
  }
  return got == want;
}

TEST_P(UiCase, Plays)
{
  const fs::path folder = kCases / GetParam();
  play(folder);
  if (HasFatalFailure()) return;
  EXPECT_EQ(outcomes["keysleft"], "0") << "the dialog ended before its keys were used up";

  std::vector<std::string> shown;
  for (int y = 1; y <= pagelines(); ++y) shown.push_back(pagetext(y));
  // An existing file is never overwritten; to record a case again, delete its "expected" first.
  if (!fs::exists(folder / "expected") && std::getenv("DUNRIK_UI_CASES_RECORD")) {
    std::vector<std::string> rows;
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty
    // line.
    for (const std::string& r : shown) rows.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::ofstream out(folder / "expected", std::ios::binary);
    for (const std::string& r : rows) out << r << "\n";
    // Outcomes are only printed; a "result" file has to be written by hand.
    for (const auto& [k, v] : outcomes) std::cout << k << " " << v << "\n";
    GTEST_SKIP() << "recorded " << (folder / "expected");
  }
  ASSERT_TRUE(fs::exists(folder / "expected")) << "no expected screen";
  const std::vector<std::string> want = lines(slurp(folder / "expected"));
  ASSERT_LE(want.size(), shown.size()) << "the expected screen has more rows than the page";
  for (std::size_t y = 0; y < shown.size(); ++y) {
    // Rows after the last expected line must be blank.
    const std::string w = y < want.size() ? want[y] : "";
    EXPECT_TRUE(rowmatches(codepoints(shown[y]), codepoints(w)))
        << "row " << y + 1 << "\n  shown:    \"" << shown[y] << "\"\n  expected: \"" << w << "\"";
  }
  // The outcomes the case names.
  if (fs::exists(folder / "result")) {
    for (const std::string& l : lines(slurp(folder / "result"))) {
      if (l.empty() || l[0] == '#') continue;
      const std::size_t sp = l.find(' ');
      const std::string name = l.substr(0, sp);
      // A name without a value expects empty text, as helppages has when no help was called.
      const std::string value = sp == std::string::npos ? "" : l.substr(sp + 1);
      // Asked before the lookup, because operator[] would quietly add an empty outcome for a
      // misspelt name.
      ASSERT_TRUE(outcomes.count(name)) << "no outcome called " << name;
      EXPECT_TRUE(sameoutcome(outcomes[name], value))
          << name << ": got \"" << outcomes[name] << "\", expected \"" << value << "\"";
    }
  }
}

std::vector<std::string> casefolders()
{
  std::vector<std::string> names;
  if (fs::is_directory(kCases))
    for (const auto& e : fs::directory_iterator(kCases))
      if (e.is_directory()) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order; sorting keeps the order of the tests the same
  // everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

// The folder name becomes part of the test name, so GoogleTest accepts only letters, digits and
// underscores in it.
INSTANTIATE_TEST_SUITE_P(Cases, UiCase, ::testing::ValuesIn(casefolders()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The runner's own pieces: the key notation and the row comparison.
TEST(UiCaseFormat, KeyNotation)
{
  // The blank after <lt> is typed as a key, the line breaks are not, and the comment line
  // vanishes: nine keys in all.
  EXPECT_EQ(parsekeys("ab<Enter>\n<F10><Alt-F4><x94><lt> \n# comment\n<Space>"),
            (std::vector<taste>{"a", "b", keycr, taste("\0\x44", 2), taste("\0\x6b", 2), "\x94", "<", " ", " "}));
  EXPECT_THROW(parsekeys("<Nokey>"), std::invalid_argument);
  EXPECT_THROW(parsekeys("<Enter"), std::invalid_argument);
  // The expected literal is split because "\x81b" would be read as one longer hex escape.
  EXPECT_EQ(unescape("a\\x81b\\\\"), "a\x81" "b\\");
}

TEST(UiCaseFormat, RowsMatchWithDontCareCells)
{
  EXPECT_TRUE(rowmatches(U"ab  ", U"ab"));
  EXPECT_TRUE(rowmatches(U"ab", U"ab   "));
  EXPECT_FALSE(rowmatches(U"abc", U"ab"));
  EXPECT_FALSE(rowmatches(U"ab", U"abc"));
  EXPECT_TRUE(rowmatches(U"axc", U"a¤c"));
  EXPECT_FALSE(rowmatches(U"a", U"a¤c"));
  EXPECT_TRUE(rowmatches(U"abcdef", U"ab¤"));
  EXPECT_TRUE(rowmatches(U"", U"¤"));
  // A closing "¤" frees the cells from its own place on, not those before it.
  EXPECT_FALSE(rowmatches(U"xb", U"ab¤"));
}

}  // namespace
}  // namespace dunrik
