/*
 * Translates between keys, their text notation and the lines of the key-macro file, and edits
 * those lines. settap builds the name table with which extkey and getmacro turn text into keys,
 * and keyfield and keynotation turn keys into text. readkeydefs loads the file into the macro
 * tables, while the editing routines change the shared line list e in memory and set modified. The
 * line routines rely on fixed columns: key from 1, scope marks from 16, macro text from 26,
 * comment after kMacroLineWidth.
 */
#include "config/listedit/keymacros.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/fkeyprog.h"
#include "app/language.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/listedit/linefiles.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kRecordLimit = 190;  // recorded text; the reader takes 200

// The key-name groups: first scan code, names separated by "/"; "." is
// "Alt ", "^" "Ctrl ", "_" "Shift ".
struct KeyGroup {
  int first;
  const char* names;
};
// An empty name between two slashes uses up a code without naming it: Home is 71, ob 72, PgUp 73,
// 74 has no name, li is 75.
constexpr KeyGroup kKeyGroups[] = {
    {3, "^2"},
    {15, "_Tab/.Q/.W/.E/.R/.T/.Y/.U/.I/.O/.P"},
    {30, ".A/.S/.D/.F/.G/.H/.J/.K/.L"},
    {44, ".Z/.X/.C/.V/.B/.N/.M"},
    {59, "F1/F2/F3/F4/F5/F6/F7/F8/F9/F10"},
    {71, "Home/ob/PgUp//li//re//End/un/PgDn/Ins/Del"},
    {84, "_F1/_F2/_F3/_F4/_F5/_F6/_F7/_F8/_F9/_F10"},
    {94, "^F1/^F2/^F3/^F4/^F5/^F6/^F7/^F8/^F9/^F10"},
    {104, ".F1/.F2/.F3/.F4/.F5/.F6/.F7/.F8/.F9/.F10"},
    {114, "^PrtSc/^li/^re/^End/^PgDn/^Home"},
    {120, ".1/.2/.3/.4/.5/.6/.7/.8/.9/.0/.\xE1/.'"},
    {132, "^PgUp/F11/F12/_F11/_F12/^F11/^F12/.F11/.F12"},
};

// Upper case comes first, so a and A both give 1; [ (91) gives 27, which is Esc.
char ctrlof(char c) { return static_cast<char>(static_cast<unsigned char>(upcase437(c)) - 64); }

std::string mtyp(int nr) { return getres2(1000, nr); }

}  // namespace

// The table is built on the first call and shared from then on, so callers may keep the reference.
const KeyNames& settap()
{
  static const KeyNames table = [] {
    KeyNames ta;
    for (const KeyGroup& g : kKeyGroups) {
      std::string s = g.names;
      int code = g.first;
      std::size_t at = 0;
      // After the last name, at is size + 1 and the loop ends; the code limit keeps the index
      // inside the table.
      while (at <= s.size() && code <= 140) {
        const std::size_t end = std::min(s.find('/', at), s.size());
        std::string item = s.substr(at, end - at);
        if (!item.empty()) {
          if (item[0] == '.') item = "Alt " + item.substr(1);
          else if (item[0] == '^') item = "Ctrl " + item.substr(1);
          else if (item[0] == '_') item = "Shift " + item.substr(1);
        }
        ta[static_cast<std::size_t>(code++)] = item;
        at = end + 1;
      }
    }
    return ta;
  }();
  return table;
}

// The brackets are cut off by position, not checked, so s must come without padding. The result is
// empty, one character, or NUL and the scan code: <f1> gives NUL and 59.
taste extkey(const std::string& s, const KeyNames& ta)
{
  if (s.size() < 3) return {};
  const std::string name = upper437(s.substr(1, s.size() - 2));
  if (name == "<" || name == ">" || name == "^") return name;
  for (int code = 3; code <= 140; ++code) {
    const std::string& n = ta[static_cast<std::size_t>(code)];
    if (!n.empty() && upper437(n) == name) return taste{'\0', static_cast<char>(code)};
  }
  return {};
}

// Positions after the eighth are ignored; "* *" gives 1 + 4 = 5.
std::uint8_t getflags(const std::string& s)
{
  std::uint8_t f = 0;
  for (std::size_t k = 0; k < 8 && k < s.size(); ++k)
    if (s[k] == '*') f = static_cast<std::uint8_t>(f | (1u << k));
  return f;
}

// Consumes the text from the front, one key per pass. An unknown name adds nothing; a < without
// its > or a ^ at the very end stops the conversion and keeps the keys found so far.
std::string getmacro(const std::string& text, const KeyNames& ta)
{
  std::string s = text, res;
  while (res.size() < 253 && !s.empty()) {
    if (s[0] == '<') {
      s.erase(0, 1);
      // This test must come before the search for >: in "<>>" that search would stop at the first
      // > and find an empty name. The erase takes the character and its closing bracket.
      if (!s.empty() && (s[0] == '<' || s[0] == '>' || s[0] == '^' || s[0] == ' ')) {
        res += s[0];
        s.erase(0, std::min<std::size_t>(2, s.size()));
        continue;
      }
      const std::size_t p = s.find('>');
      if (p == std::string::npos) break;
      const std::string name = s.substr(0, p);
      // "Ctrl A" has six characters and becomes character 1; longer names such as "Ctrl F1" are
      // looked up in the table.
      if (name.size() == 6 && name.compare(0, 4, "Ctrl") == 0)
        res += ctrlof(name[5]);
      else
        res += extkey("<" + name + ">", ta);
      s.erase(0, p + 1);
    } else if (s[0] == '^') {
      s.erase(0, 1);
      if (s.empty()) break;
      res += s[0] == '0' ? '^' : ctrlof(s[0]);
      s.erase(0, 1);
    } else {
      res += s[0];
      s.erase(0, 1);
    }
  }
  return res;
}

std::string _getmacro(const std::string& s) { return getmacro(s, settap()); }

// Codes without a name are refused, since keyfield and keynotation could write only an empty name
// for them.
bool keyok(const KeyNames& ta, const taste& key)
{
  if (key.size() == 1) return true;
  if (key.size() != 2 || key[0] != '\0') return false;
  const int code = static_cast<unsigned char>(key[1]);
  return code >= 3 && code <= 140 && !ta[static_cast<std::size_t>(code)].empty();
}

// The leading _ keeps a plain < or ^ apart from a name or a control character: the key < is stored
// as "_<", while character 1 becomes "^A". key must not be empty.
std::string keyfield(const taste& key, const KeyNames& ta)
{
  if (key.size() == 2) return "<" + ta[static_cast<unsigned char>(key[1]) % 141] + ">";
  const auto c = static_cast<unsigned char>(key[0]);
  if (c < 32) return std::string("^") + static_cast<char>(c + 64);
  return "_" + key;
}

std::string keynotation(const taste& key, const KeyNames& ta)
{
  // Written plainly, < and ^ would start a group or a pair when getmacro reads the text back.
  if (key == ">") return "<>>";
  if (key == "<") return "<<>";
  if (key == "^") return "<^>";
  if (key.size() == 2) return "<" + ta[static_cast<unsigned char>(key[1]) % 141] + ">";
  const auto c = static_cast<unsigned char>(key[0]);
  if (c < 32) return std::string("^") + static_cast<char>(c + 64);
  return key;
}

std::string keyshown(const std::string& field)
{
  if (field.size() >= 2 && field[0] == '_') return field.substr(1, 1);
  if (field.size() >= 2 && field[0] == '^') return "<Ctrl " + field.substr(1, 1) + ">";
  return trimright(field);
}

std::string keydefname() { return ownpath + keydeffile; }

// A line that starts with anything but <, ^ or _ yields no key and is refused, which also passes
// over the ! lines. The name field is trimmed because extkey drops its last character as the
// closing bracket.
bool macroline(const std::string& s, const KeyNames& ta, taste& key, std::string& def)
{
  if (s.size() < 2) return false;
  key.clear();
  if (s[0] == '<')
    key = extkey(trim(s.substr(0, 15)), ta);
  else if (s[0] == '^')
    key = taste(1, ctrlof(s[1]));
  else if (s[0] == '_')
    key = taste(1, s[1]);
  if (key.empty()) return false;
  def = getmacro(linecol(s, 26, 200), ta);
  return !def.empty();
}

bool macrolineok(const std::string& line)
{
  taste key;
  std::string def;
  return macroline(trim(line), settap(), key, def);
}

void readkeydefs()
{
  // Reset first, so a file that cannot be opened leaves no macros loaded.
  keymacros = 0;
  std::ifstream f(dospath(keydefname()), std::ios::binary);
  if (!f) return;
  const KeyNames& ta = settap();
  std::string line;
  int found = 0;
  while (std::getline(f, line)) {
    // Binary mode leaves the CR of a CR LF line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string s = trim(line);
    taste key;
    std::string def;
    if (!macroline(s, ta, key, def)) continue;
    ++found;
    // The table holds kMaxKeyMacros; the rest are counted and reported.
    if (keymacros >= kMaxKeyMacros) continue;
    // The tables are filled from index 1, so keymacros is both the count and the last index in
    // use.
    const auto n = static_cast<std::size_t>(++keymacros);
    macrokey[n] = key;
    macrodef[n] = def;
    macroflags[n] = getflags(linecol(s, 16, 8));
  }
  if (found > kMaxKeyMacros) {
    debuglog("config", "key macros: " + strs(found) + " in the file, " + strs(kMaxKeyMacros) + " loaded", 2);
    rfehler1(1016, strs(found));
  }
}

// Preset 1 marks the first three scopes together; presets 2 to 7 mark one each in column 14 +
// preset, so 2 is column 16 and 7 is column 21. readmacro uses the same rule backwards.
std::string scopepreset(int preset)
{
  static const char* const kPresets[8] = {"", "***", "*  ", " * ", "  *", "   *", "    *", "     *"};
  return kPresets[std::clamp(preset, 1, 7)];
}

// The key stands first in the line, so this orders by key; lines that differ only in case keep
// their order.
void sort_e()
{
  std::stable_sort(e.begin(), e.end(),
                   [](const std::string& a, const std::string& b) { return upper437(a) < upper437(b); });
}

namespace {

// Waits for the macro's key at (x, y); field is the key field. In edit
// mode Enter or Esc with Shift held leaves it unchanged (false).
bool readmkey(bool edit, int x, int y, const KeyNames& ta, std::string& field)
{
  for (;;) {
    attrtxt(col.coldiahigh);
    wrt(x, y, forms(keyshown(field), 15));
    gotoxy(x, y);
    taste t;
    get(t, curon);
    // F1 opens the help, so it cannot be chosen as a macro key here.
    if (t == keyf1) {
      hlp(546);
      continue;
    }
    // Plain Enter and Esc can be macro keys themselves, so leaving without a change needs Shift.
    if (edit && (t == keycr || t == keyesc) && kb_shift()) return false;
    if (!keyok(ta, t)) continue;
    field = keyfield(t, ta);
    attrtxt(col.coldiahigh);
    wrt(x, y, forms(keyshown(field), 15));
    return true;
  }
}

// Removes the last recorded key: a "<...>" group, a "^" pair or a character.
void droplast(std::string& rec)
{
  if (rec.empty()) return;
  // A recorded < is written "<<>". The search for the last < below would find its second character
  // and leave a stray "<" behind.
  if (rec.size() >= 3 && rec.compare(rec.size() - 3, 3, "<<>") == 0)
    rec.resize(rec.size() - 3);
  else if (rec.back() == '>' && rec.rfind('<') != std::string::npos)
    rec.resize(rec.rfind('<'));
  else if (rec.size() >= 2 && rec[rec.size() - 2] == '^')
    rec.resize(rec.size() - 2);
  else
    rec.pop_back();
}

// The recording dialog; s is the new macro line (columns 16.. preset).
void readmacro(std::string& s, bool& brk)
{
  const KeyNames& ta = settap();
  std::string scopes;
  for (int i = 1; i <= 7; ++i) scopes += (i > 1 ? "\xF9" : "") + mtyp(i);
  int preset = 7;
  if (linecol(s, 16, 3) == "***") {
    preset = 1;
  } else {
    // Column 16 is preset 2 and column 20 preset 6; column 21 needs no test, because 7 is the
    // default.
    for (int c = 16; c <= 20; ++c)
      if (linecol(s, static_cast<std::size_t>(c), 1) == "*") {
        preset = c - 14;
        break;
      }
  }
  std::string scope = mtyp(preset), comment;
  int x = 0, y = 0;
  dialog(58, 9, getres2(1006, 1), x, y);
  maddstring(3, 2, getres2(1006, 2), scope, 9, 9, "");
  mappsel(true, scopes);
  mhnr(545);
  maddstring(3, 6, getres2(1006, 3), comment, 24, 24, "");
  mhnr(549);
  maddtext(3, 4, getres2(1006, 4), 0);
  maddtext(3, 8, getres2(1006, 5), 0);
  readmask(brk);
  if (brk) {
    enddialog();
    return;
  }
  // The mask gives the scope back as its name, so the number is found again by comparing names.
  for (int i = 1; i <= 7; ++i)
    if (trim(scope) == trim(mtyp(i))) preset = i;
  const int kx = x + 3 + static_cast<int>(getres2(1006, 4).size()) + 1;
  std::string field;
  readmkey(false, kx, y + 4, ta, field);
  attrtxt(col.coldialog);
  wrt(x + 30, y + 1, "<ESC> \x11\xC4    = " + getres2(1006, 6));
  wrt(x + 30, y + 2, "<ESC> c     = " + getres2(1006, 7));
  wrt(x + 30, y + 3, "<ESC> \x11\xC4\xD9   = " + getres2(1006, 8));
  wrt(x + 30, y + 4, "<ESC> <ESC> = <ESC>");
  const int mx = x + 3 + static_cast<int>(getres2(1006, 5).size()) + 1;
  std::string rec;
  for (;;) {
    attrtxt(col.coldiahigh);
    // Only the last 40 characters are shown, so the newest key stays visible.
    const std::string shown = rec.size() > 40 ? rec.substr(rec.size() - 40) : rec;
    wrt(mx, y + 8, forms(shown, 40));
    gotoxy(mx + static_cast<int>(shown.size()), y + 8);
    taste t;
    get(t, curon);
    if (t == keyf1) {
      hlp(547);
      continue;
    }
    // Esc is the prefix of the dialog's commands, which leaves Enter and Backspace free to be
    // recorded. Backspace after it drops the last key, c cancels, Enter finishes, and other keys
    // are ignored. A second Esc falls through with t still Esc and is recorded.
    if (t == keyesc) {
      taste c;
      get(c, curon);
      if (c == keybs) droplast(rec);
      if (c == "c" || c == "C") {
        brk = true;
        break;
      }
      if (c == keycr) break;
      if (c != keyesc) continue;
    } else if (!keyok(ta, t)) {
      continue;
    }
    // At the limit further keys are dropped without a message; the Esc commands still work.
    if (rec.size() < kRecordLimit) rec += keynotation(t, ta);
  }
  enddialog();
  if (brk || field.empty()) {
    brk = true;
    return;
  }
  // 15 columns of key and 10 of scope marks put the macro text at column 26, where macroline reads
  // it.
  s = forms(field, 15) + forms(scopepreset(preset), 10) + rec;
  // Padding to kMacroLineWidth puts the comment where commentof looks for it.
  if (!trim(comment).empty()) s = forms(s, kMacroLineWidth) + comment;
}

std::string commentof(const std::string& line) { return trim(linecol(line, kMacroLineWidth + 1, kMacroCommentWidth)); }

}  // namespace

void newmacro(bool& modified)
{
  // The three marks make readmacro start with preset 1.
  std::string s = sp(15) + "***";
  bool brk = false;
  readmacro(s, brk);
  if (brk) return;
  const std::string key = upper437(s.substr(0, 12));
  // Inserts before the first line whose key is not smaller, so e must already be sorted; a macro
  // for a key already in the list goes in front of the older one.
  auto at = std::find_if(e.begin(), e.end(), [&](const std::string& l) { return upper437(l.substr(0, 12)) >= key; });
  e.insert(at, s);
  ++anzahl;
  modified = true;
}

void editmacro(int index, bool& modified)
{
  if (index < 0 || index >= static_cast<int>(e.size())) return;
  std::string& line = e[static_cast<std::size_t>(index)];
  // The text ends at kMacroLineWidth, 25 columns less than the full width, so the comment does not
  // slip into it.
  std::string text = trim(linecol(line, 26, kMacroLineWidth - 25)), comment = commentof(line);
  int x = 0, y = 0;
  bool brk = false;
  dialog(60, 5, getres2(1007, 1), x, y);
  maddstring(3, 2, getres2(1007, 2), text, 42, 200, "");
  mnotrim();
  mhnr(548);
  maddstring(3, 4, getres2(1007, 3), comment, 24, 24, "");
  readmask(brk);
  enddialog();
  if (brk) return;
  // The first 25 columns, key and scope marks, are kept; the text is padded again so that the
  // comment stays in its column.
  line = forms(forms(line, 25) + text, kMacroLineWidth) + comment;
  modified = true;
}

void macrokeyedit(int index, bool& modified)
{
  if (index < 0 || index >= static_cast<int>(e.size())) return;
  std::string& line = e[static_cast<std::size_t>(index)];
  int x = 0, y = 0;
  msgbox(35, 5, " <Shift Esc> ", x, y);
  attrtxt(col.colmbox);
  wrt(x + 3, y + 2, getres(1008));
  std::string field = trimright(linecol(line, 1, 15));
  const std::string old = field;
  const bool taken = readmkey(true, x + 3, y + 3, settap(), field);
  closebox();
  // Choosing the same key again counts as no change and leaves modified alone.
  if (!taken || field == old) return;
  line = forms(field, 15) + (line.size() > 15 ? line.substr(15) : std::string());
  // The new key may belong elsewhere in the order. After the sort, line refers to whatever entry
  // now stands at index, so it must not be used as the edited macro any more.
  sort_e();
  modified = true;
}

void macroscope(int index, bool& modified)
{
  if (index < 0 || index >= static_cast<int>(e.size())) return;
  std::string& line = e[static_cast<std::size_t>(index)];
  std::array<bool, 8> on{};
  // Mark i stands in column 15 + i, which is string index 14 + i when written back below.
  for (std::size_t i = 1; i <= 7; ++i) on[i] = linecol(line, 15 + i, 1) == "*";
  int x = 0, y = 0;
  bool brk = false;
  dialog(24, 9, getres2(1009, 0), x, y);
  for (std::size_t i = 1; i <= 7; ++i) {
    maddbool(3, static_cast<int>(i) + 1, getres2(1009, static_cast<int>(i)), on[i]);
    mhnr(589 + static_cast<int>(i));
  }
  readmask(brk);
  enddialog();
  if (brk) return;
  // Mark 7 is at index 21, so the line needs at least 22 characters. The eighth mark, column 23,
  // is not offered and keeps its value.
  if (line.size() < 22) line.resize(22, ' ');
  for (std::size_t i = 1; i <= 7; ++i) line[14 + i] = on[i] ? '*' : ' ';
  modified = true;
}

// Reads the macro file itself, not e or the loaded tables, so changes not yet saved do not show
// up.
void makroliste(int nr)
{
  std::ifstream f(dospath(keydefname()), std::ios::binary);
  std::vector<std::string> entries;
  std::string line;
  bool any = false;
  while (f && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty()) continue;
    any = true;
    if (line[0] == '!') {
      // The comment of the macro before it.
      if (!entries.empty() && entries.back().size() <= 14) entries.back() = forms(entries.back(), 14) + line.substr(1, 24);
      continue;
    }
    // Scope 1 is column 16, scope 7 column 22.
    if (linecol(line, static_cast<std::size_t>(nr) + 15, 1) != "*") {
      entries.emplace_back();  // keeps its comment away from the macro before
      continue;
    }
    // The label is also what getmacro gets after the choice, so "^A" is shown as "<Ctrl A>", which
    // reads back as character 1, and "_a" as "a".
    std::string label;
    if (line[0] == '^')
      label = "<Ctrl " + trim(linecol(line, 2, 10)) + ">";
    else if (line[0] == '_')
      label = trim(linecol(line, 2, 10));
    else
      label = trim(linecol(line, 1, 13));
    entries.push_back(" " + label);
  }
  entries.erase(std::remove(entries.begin(), entries.end(), std::string()), entries.end());
  // any tells a missing or blank file from one that has no macro for this scope; each case has its
  // own message.
  if (!any) {
    hinweis(getres2(1017, 3));
    return;
  }
  if (entries.empty()) {
    hinweis(getres2(1017, 1));
    return;
  }
  pushhp(84);
  auto list = listbox(39, static_cast<std::int32_t>(entries.size()), 8, getres2(1017, 2));
  for (const std::string& s : entries) list->addline(s);
  list->FOnKeyPressed = [](TLister&, taste& t) {
    if (t == keyf6) t = keyesc;
  };
  const bool brk = list->show();
  const std::string chosen = list->getselection();
  // Undone in reverse order of the set-up: the list, its box, then the help page.
  list.reset();
  closebox();
  pophp();
  // The first 12 columns hold the label, and a comment starts only at column 15. The macro's key
  // is pushed, not its text.
  if (!brk && !chosen.empty()) keyboard(getmacro(trim(chosen.substr(0, 12)), settap()));
}

}  // namespace dunrik
