/*
 * Runs the program or internal command bound to a function key, and replaces keys by stored
 * macros. test_fkeys turns a key into a set and an entry for prog_call, which hands commands
 * beginning with "*" to internalcommand and builds a shell line for the others. The placeholders
 * are filled before preextproc is called, so a cancelled question leaves that callback waiting for
 * the next program. xmakro works apart from this, on the macro arrays.
 */
#include "app/fkeyprog.h"

#include <filesystem>

#include "app/appscreen.h"
#include "app/extprog.h"
#include "app/listfile.h"
#include "app/upcalls.h"
#include "base/appservices.h"
#include "base/clip.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "base/resets.h"

namespace dunrik {

std::function<std::string(int, int)> getfilename;
std::function<void()> preextproc;
bool funcexternal = false;
int keymacros = 0;
std::array<taste, kMaxKeyMacros + 1> macrokey;
// A bit mask of contexts; entry i belongs to macrokey[i] and macrodef[i], and index 0 is not used.
std::array<std::uint8_t, kMaxKeyMacros + 1> macroflags{};
std::array<std::string, kMaxKeyMacros + 1> macrodef;

namespace {

bool askform(const std::string& title, int maxlen, std::string& answer)
{
  const std::string label = getres(151);
  // prog_call uses the same sum to shorten the title, so both must change together.
  const int w = static_cast<int>(label.size()) + 47;
  int x = 1, y = 1;
  msgbox(w, 3, title, x, y);
  bool brk = false;
  answer.clear();
  // Enter on the one field ends the question.
  const wrapmodes oldwrap = amaskp->stat.wrapmode;
  // The wrap mode belongs to the shared form settings, so the old one is put back after the input.
  masksetwrapmode(endonlast);
  readstring(x + 3, y + 1, label, answer, 40, maxlen, "", brk);
  masksetwrapmode(oldwrap);
  closebox();
  return !brk;
}


// Subdirectories do not count as content, and a directory that cannot be read counts as empty.
bool dropdirempty()
{
  const std::string dir = dospath(ownpath + "AUTOEXEC\\");
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_directory(ec2)) return false;
  }
  return true;
}

// The internal commands; false stops everything (the automation too).
bool internalcommand(const std::string& prog, bool& autorun)
{
  // false makes prog_call return at once, so the entry's own autoexec flag has no effect either.
  if (funcexternal) return false;
  const std::string t = trim(prog);
  std::string s = t;
  upstring(s);
  // Commands are compared in upper case through s, while rest() takes arguments from t with their
  // case kept. In "*LIST readme.txt" the command is at 1 to 4 and the name starts at 6. The length
  // test is needed because substr throws when it starts past the end.
  auto part = [&s](std::size_t from, std::size_t n) { return from < s.size() ? s.substr(from, n) : std::string(); };
  auto rest = [&t](std::size_t from, std::size_t n = std::string::npos) {
    return from < t.size() ? trim(t.substr(from, n)) : std::string();
  };
  if (part(1, 7) == "NETCALL") {
    appnetcalls->einzelnetcall(trim(part(9, 20)));
  } else if (part(1, 8) == "RNETCALL") {
    appnetcalls->netcall(trim(part(10, 20)), true, false, true, false);
  } else if (part(1, std::string::npos) == "REORG") {
    bool brk = false;
    appbrowser->msgreorgscan(true, false, brk);
    if (!brk) appbrowser->msgreorg();
  } else if (part(1, 7) == "SETUSER") {
    appconfigdialogs->setusername(rest(9));
  } else if (part(1, 4) == "LIST") {
    const std::string fn = rest(6);
    if (!existf(fn)) {
      rfehler(20);
    } else {
      while (listfile(fn, fn, true, false, false, 0) == -4) {
      }
    }
  } else if (part(1, 4) == "EDIT") {
    const std::string fn = rest(6);
    if (!existf(fn))
      rfehler(23);
    else
      editfile(fn, false, false, false, 0, false);
  } else if (part(1, std::string::npos) == "AUTOEXEC") {
    autorun = true;
  } else if (s != "*") {
    // A lone "*" is accepted and does nothing itself. An unknown command shows the error but still
    // returns true, so a set autoexec flag is honoured.
    rfehler1(21, s.substr(0, 50));
  }
  return true;
}

}  // namespace

void prog_call(int nr, int nn)
{
  if (nr < 0 || nr > 4 || nn < 1 || nn > 10) return;
  const FKeyEntry& e = fkeys[static_cast<std::size_t>(nr)][static_cast<std::size_t>(nn - 1)];
  std::string s = e.prog;
  bool autorun = e.autoexec;
  if (!s.empty() && s[0] == '*') {
    if (!internalcommand(s, autorun)) return;
  } else if (!s.empty()) {
    std::string fn;
    // The file name and the clipboard reach the program through its
    // environment; the command line only refers to them.
    CommandValues values;
    const bool hasfile = findplaceholder(s, "$FILE") != std::string_view::npos;
    if (hasfile) {
      // Only a caller that installed the callback has a message to give.
      if (!getfilename) {
        rfehler(401);
        return;
      }
      fn = getfilename(nr, nn);
      // Without a file nothing runs, not even the automation.
      if (fn.empty() || !existf(fn)) return;
      values.putname(s, "$FILE", dospath(fn), false);
    }
    if (findplaceholder(s, "$CLIP") != std::string_view::npos) values.put(s, "$CLIP", clip2string(), false);
    // Searched for after $FILE and $CLIP are filled in, since p must fit the final s; it also
    // keeps placeholders typed in the answer from being replaced.
    const std::size_t p = findplaceholder(s, "$ASK");
    if (p != std::string_view::npos) {
      // The title: the command line in quotes, shortened to the box.
      const int w = static_cast<int>(getres(151).size()) + 47;
      std::string title = s;
      // With a label of 10 characters w is 57: a command over 51 is cut to 48 plus "...", and the
      // quotes make it 53.
      if (static_cast<int>(title.size()) > w - 6) title = title.substr(0, static_cast<std::size_t>(w - 9)) + "...";
      title = "\"" + title + "\"";
      // Aims at 127 characters for the whole line without "$ASK", but allows at least 40: a line
      // of 30 leaves 101, one of 100 would leave 31 and gets 40.
      const int maxlen = std::max(127 - (static_cast<int>(s.size()) - 4), 40);
      std::string answer;
      appscreenanswers->pushhp(449);
      const bool ok = askform(title, maxlen, answer);
      appscreenanswers->pophp();
      if (!ok) return;
      // The answer is the user's own text for this command line.
      s = s.substr(0, p) + trim(answer + s.substr(p + 4));
    }
    if (preextproc) {
      // Cleared before the call, so a callback that installs a successor does not have it wiped
      // afterwards.
      auto f = std::move(preextproc);
      preextproc = nullptr;
      f();
    }
    shellkey = e.warten;
    if (e.listout) {
      // In the command built from it, the line break before "}" ends the list even when s itself
      // ends in ";" or "&".
      const std::string tmp = tempfile(temppath);
      // The whole command line's output, also for a list of commands.
      const std::string cmd = "{ " + s + "\n} >" + values.ref("$LISTOUT", dospath(tmp));
      runshell(cmd, e.speicher, 0);
      listfile(tmp, "", true, false, false, 0);
      _era(tmp);
    } else {
      runshell(s, e.speicher, e.vollbild ? 1 : 3);
    }
    // The file from getfilename is deleted after the run unless bname is set, so a callback must
    // not return a file that has to last. The program may have removed it already.
    if (hasfile && !e.bname && existf(fn)) _era(fn);
  }
  if (autorun) {
    // The hint is only for an entry without any command; "*AUTOEXEC" starts the automation even
    // with an empty directory.
    if (s.empty() && dropdirempty())
      hinweis(getres(150));
    else
      appnetcalls->autoexec(false);
  }
}

bool test_fkeys(taste& t)
{
  if (t.size() != 2 || t[0] != '\0') return false;
  const int sc = static_cast<unsigned char>(t[1]);
  if (sc < 84 || sc > 113) return false;
  // Codes 84 to 93 are set 1, 94 to 103 set 2 and 104 to 113 set 3. Code 97 gives set 2, entry 13
  // % 10 + 1 = 4.
  const int set = sc <= 93 ? 1 : sc <= 103 ? 2 : 3;
  const int entry = (sc - 84) % 10 + 1;
  // An unbound key is reported as not handled, so the caller can still use it.
  if (fkeys[static_cast<std::size_t>(set)][static_cast<std::size_t>(entry - 1)].prog.empty()) return false;
  prog_call(set, entry);
  return true;
}

void xmakro(taste& t, std::uint8_t flags)
{
  for (int i = 1; i <= keymacros && i <= kMaxKeyMacros; ++i) {
    const auto n = static_cast<std::size_t>(i);
    if ((macroflags[n] & flags) == 0 || macrokey[n] != t) continue;
    const std::string& d = macrodef[n];
    if (d.empty()) return;  // the macro reader never stores one
    // A key that begins with a zero byte takes two bytes, others one; min covers a definition of a
    // single zero byte. The search ends here, so the new key is not matched against the macros
    // again in this call.
    const std::size_t k = d[0] == '\0' ? std::min<std::size_t>(2, d.size()) : 1;
    t = d.substr(0, k);
    if (d.size() > k) _keyboard(d.substr(k));
    return;
  }
}

void resetfkeyprog()
{
  getfilename = nullptr;
  preextproc = nullptr;
  funcexternal = false;
  keymacros = 0;
  macrokey.fill(taste());
  macroflags.fill(0);
  macrodef.fill(std::string());
}

namespace {

const ResetRegistration registeredreset{"app/fkeyprog", resetfkeyprog};

}  // namespace

}  // namespace dunrik
