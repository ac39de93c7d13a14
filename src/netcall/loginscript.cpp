/*
 * Turns the text of a login script into a table of entries and runs that table on a connected
 * line. Compiler takes the lines in order, gathers errors, goes on past a bad line and at the end
 * fills in jumps to labels that came later. Interpreter keeps a 1-based entry number, tests the
 * entry's ON condition, carries out the command and repeats until the script ends, the carrier or
 * the login time is gone, or Esc is pressed. The error list and the run log share one file, so
 * loadscript has to close it before the Interpreter, whose RunLog opens it anew, is built.
 */
#include "netcall/loginscript.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "base/debug.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "netcall/consolekeys.h"
#include "platform/dosfile.h"
#include "transport/timer.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr const char* badge = "dwmodemscripts";
// What the run log shows for a password.
constexpr const char* passwordmask = "********";
// Received text kept for matching; older text goes to the run log.
constexpr std::size_t maxreceived = 65536;
// After a drop this much is left to match against, so a longer string could not match until enough
// new text has arrived.
constexpr std::size_t keepreceived = 4096;

// Folds ASCII letters only; other bytes pass unchanged. Text and pattern must go through the same
// folding to compare equal.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string lower(std::string s)
{
  for (char& c : s) c = lower(c);
  return s;
}
std::string upper(std::string s)
{
  for (char& c : s) c = upper(c);
  return s;
}
bool blank(char c) { return c == ' ' || c == '\t'; }
std::string trimmed(const std::string& s)
{
  std::size_t a = 0, b = s.size();
  while (a < b && (blank(s[a]) || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (blank(s[b - 1]) || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}
bool iscomment(const std::string& s) { return !s.empty() && (s[0] == '#' || s[0] == ';'); }

// The caret escapes of a quoted string.
std::string unescape(const std::string& s)
{
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A caret that is the last character has nothing to escape and stays a caret.
    if (s[i] != '^' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    // Letters give control codes in either case: ^M and ^m are 'M' - 'A' + 1 = 13, a carriage
    // return. The next range goes on from there: ^[ is 27 (escape), ^_ is 31.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      out += static_cast<char>(upper(c) - 'A' + 1);
    else if (c >= '[' && c <= '_')
      out += static_cast<char>(c - '[' + 27);
    else if (c == '\'')
      out += '"';
    else if (c == '0')
      out += '^';
    // Any other character goes with its caret.
  }
  return out;
}

const std::map<std::string, int8_t>& commands()
{
  static const std::map<std::string, int8_t> table = {
      {"WAITFOR", sc_waitfor}, {"SEND", sc_send},     {"GOTO", sc_goto},       {"END", sc_end},
      {"DELAY", sc_delay},     {"WRITE", sc_write},   {"WRITELN", sc_writeln}, {"DISPLAY", sc_display},
      {"TIMER", sc_timer},     {"READ", sc_read},     {"FLUSH", sc_flush},     {"CLS", sc_cls},
      {"CALL", sc_call},       {"RETURN", sc_return}, {"BREAK", sc_break},     {"ANSI", sc_ansi},
  };
  return table;
}

const std::map<std::string, int32_t>& variables()
{
  static const std::map<std::string, int32_t> table = {
      {"$POINT", sv_point}, {"$USER", sv_user},         {"$PASSWORD", sv_password}, {"$OPASSWORD", sv_opassword},
      {"$LOGIN", sv_login}, {"$PROTOCOL", sv_protocol}, {"$SERIALNO", sv_serialno},
  };
  return table;
}

// A line's parse failed with an error already logged.
struct LineError {};

// Compiles one script and is then spent, since run moves the result out. A line is parsed into a
// local entry that is stored at the very end, so a line that fails leaves errors but no
// half-filled entry.
class Compiler {
 public:
  CompiledScript run(const std::vector<std::string>& lines)
  {
    for (const std::string& raw : lines) {
      // Once the table is full the remaining lines are not read; a jump to a label that stands
      // there ends in error 13.
      if (static_cast<int>(cs_.entries.size()) >= maxscriptentries) break;
      // Blank and comment lines count too, so the numbers in errors and entries are those of the
      // text file.
      ++line_;
      rest_ = trimmed(raw);
      if (rest_.empty() || iscomment(rest_)) continue;
      try {
        parseline();
      } catch (const LineError&) {
      }
    }
    // Has to wait for the last line, because a jump may name a label further down.
    resolve();
    return std::move(cs_);
  }

 private:
  struct Word {
    std::string text;  // a quoted string's text unescaped, else the word
    bool quoted = false;
  };

  // Logs the error and abandons the line; run catches the exception and goes on with the next
  // line.
  [[noreturn]] void fail(int nr, const std::string& word = {})
  {
    error(nr, word);
    throw LineError();
  }
  // Logs without leaving the line, so that one line can report more than one error.
  void error(int nr, const std::string& word = {}) { cs_.errors.push_back({line_, nr, word}); }

  // Takes the next word off the rest of the line; false at its end.
  bool next(Word& w)
  {
    rest_ = trimmed(rest_);
    if (rest_.empty()) return false;
    if (rest_[0] == '"') {
      // The search runs on the raw text, before the escapes are resolved. A quotation mark inside
      // the string must therefore be written as ^', or it would end the string here.
      const std::size_t close = rest_.find('"', 1);
      if (close == std::string::npos) fail(1);
      w = {unescape(rest_.substr(1, close - 1)), true};
      rest_.erase(0, close + 1);
      return true;
    }
    // An unquoted word runs to the next blank, so a comment needs a blank before it: "CR ;x" is
    // two words, "CR;x" is one and no line end.
    std::size_t end = 0;
    while (end < rest_.size() && !blank(rest_[end])) ++end;
    w = {rest_.substr(0, end), false};
    rest_.erase(0, end);
    return true;
  }
  // The rest of the line is empty or a comment.
  void endofline()
  {
    rest_ = trimmed(rest_);
    if (!rest_.empty() && !iscomment(rest_)) fail(8);
  }

  // A word where a string stands: a quoted string, CR, LF, CRLF, a
  // comment word (the empty string; the comment runs to the line's end).
  bool literal(const Word& w, std::string& s)
  {
    if (w.quoted) {
      s = w.text;
      return true;
    }
    const std::string u = upper(w.text);
    if (u == "CR") s = "\r";
    else if (u == "LF") s = "\n";
    else if (u == "CRLF") s = "\r\n";
    else if (iscomment(w.text)) {
      s.clear();
      rest_.clear();
    } else
      return false;
    return true;
  }

  // Parses what WAITFOR, SEND, WRITE and WRITELN take: a literal or a $ variable, then an optional
  // line end. "$USER CR" gives numpar = sv_user and cr = true, with strpar left empty; param puts
  // the pieces together at run time.
  void stringparam(ScrRec& e)
  {
    Word w;
    if (!next(w)) fail(4);
    if (!literal(w, e.strpar)) {
      // Unquoted words hold at least one character, and quoted ones were accepted by literal, so
      // the first character exists.
      if (w.text[0] != '$') fail(7, w.text);
      const auto v = variables().find(upper(w.text));
      if (v == variables().end()) fail(14, w.text);
      e.numpar = v->second;
    }
    if (!next(w)) return;
    const std::string u = upper(w.text);
    if (!w.quoted && (u == "CR" || u == "CRLF")) e.cr = true;
    if (!w.quoted && (u == "LF" || u == "CRLF")) e.lf = true;
    // The second word was no line end; a comment is the one other thing allowed here.
    if (!e.cr && !e.lf) {
      if (!w.quoted && iscomment(w.text)) return;
      fail(16, w.text);
    }
    endofline();
  }

  // A label already seen gives its entry number at once. Otherwise the name waits in strpar with
  // numpar still 0, which resolve takes as the sign of an open jump.
  void jump(ScrRec& e)
  {
    Word w;
    if (!next(w)) fail(4);
    const std::string name = lower(w.text);
    const auto l = labels_.find(name);
    if (l != labels_.end())
      e.numpar = l->second;
    else
      e.strpar = name;
    endofline();
  }

  void onoff(ScrRec& e)
  {
    Word w;
    if (!next(w)) fail(4);
    const std::string u = upper(w.text);
    if (w.quoted || (u != "ON" && u != "OFF")) fail(9, w.text);
    e.numpar = u == "ON" ? 1 : 2;
    endofline();
  }

  // Takes the word with its colon. Names are kept in lower case, so "Start:" and "START:" are
  // duplicates.
  void label(const std::string& word)
  {
    const std::string name = lower(word.substr(0, word.size() - 1));
    if (labels_.count(name)) fail(2, name);
    if (static_cast<int>(labels_.size()) >= maxscriptlabels) fail(3, std::to_string(maxscriptlabels));
    // The label stands for the entry its own line is about to add: with four entries stored it
    // gets 5. It is entered before the rest of the line is parsed, so a bad command after it does
    // not also make jumps to it fail.
    labels_[name] = static_cast<int32_t>(cs_.entries.size()) + 1;
  }

  void parseline()
  {
    Word w;
    next(w);
    // A lone ":" is not a label; it falls through to the command lookup and gives error 15.
    if (!w.quoted && w.text.size() > 1 && w.text.back() == ':') {
      label(w.text);
      const std::string labelword = w.text;
      rest_ = trimmed(rest_);
      if (rest_.empty() || iscomment(rest_)) {
        // A label needs a command on its own line. Both the missing parameter and the label word
        // are reported.
        error(4);
        fail(15, labelword);
      }
      next(w);
    }
    ScrRec e;
    e.txtline = line_;
    // The condition comes before the command, as in: ON "login:" SEND $USER CR. Afterwards w holds
    // the command word, just as on a line without a condition.
    if (!w.quoted && upper(w.text) == "ON") {
      Word c;
      if (!next(c)) fail(4);
      std::string s;
      if (literal(c, s)) {
        e.onflag = on_text;
        // Lower case because it is compared with the lower-case copy of the received text.
        e.onstr = lower(s);
      } else {
        const std::string u = upper(c.text);
        if (u == "TIMEOUT") e.onflag = on_timeout;
        else if (u == "ONLINE") e.onflag = on_online;
        else if (u == "NETCALL") e.onflag = on_netcall;
        else if (u == "RELOGIN") e.onflag = on_relogin;
        else fail(5, c.text);
      }
      if (!next(w)) fail(4);
      // An entry has room for one condition, so a second ON is refused.
      if (!w.quoted && upper(w.text) == "ON") fail(6);
    }
    // A quoted word does not count as a command, even if its text is the name of one.
    const auto c = commands().find(w.quoted ? std::string() : upper(w.text));
    if (c == commands().end()) fail(15, w.text);
    e.command = c->second;
    switch (e.command) {
      case sc_waitfor:
      case sc_send:
      case sc_write:
        stringparam(e);
        break;
      case sc_writeln:
        rest_ = trimmed(rest_);
        // WRITELN may stand alone; its parameter then stays empty.
        if (!rest_.empty()) stringparam(e);
        break;
      case sc_goto:
      case sc_call:
        jump(e);
        break;
      case sc_end: {
        Word x;
        if (next(x) && !(!x.quoted && iscomment(x.text))) {
          const std::string u = upper(x.text);
          if (x.quoted || (u != "ERROR" && u != "FAIL")) fail(10, x.text);
          // The numbers equal penderror and pendfail, and a plain END leaves 0, which is pendok,
          // so the run can return numpar as it is.
          e.numpar = u == "ERROR" ? 1 : 2;
          endofline();
        }
        break;
      }
      case sc_delay: {
        Word x;
        if (!next(x)) fail(4);
        const long ms = delayms(x.text);
        // Zero stands for a bad number as well as for no delay, so "DELAY 0" is an error, and so
        // is a value that rounds to 0 ms.
        if (ms <= 0) fail(11, x.text);
        e.numpar = static_cast<int32_t>(ms);
        if (next(x) && !(!x.quoted && iscomment(x.text))) {
          if (x.quoted || upper(x.text) != "SHOW") fail(8);
          e.strpar = "SHOW";
          endofline();
        }
        break;
      }
      case sc_timer: {
        Word x;
        if (!next(x)) fail(4);
        if (x.quoted) fail(12, x.text);
        e.numpar = integer(x.text);
        endofline();
        break;
      }
      case sc_display:
      case sc_ansi:
        onoff(e);
        break;
      default:
        endofline();
    }
    cs_.entries.push_back(std::move(e));
  }

  // Seconds with an optional decimal point, as whole milliseconds; 0 for
  // anything that is not such a number.
  static long delayms(const std::string& s)
  {
    std::size_t i = 0;
    double v = 0;
    bool digits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) v = v * 10 + (s[i] - '0');
    if (i < s.size() && s[i] == '.') {
      double f = 0.1;
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, f /= 10, digits = true) v += (s[i] - '0') * f;
    }
    // The limit is one day, 86400 seconds or 86400000 ms, which fits the int32_t of numpar. "1.5"
    // gives 1500; "." has no digits and gives 0.
    if (!digits || i != s.size() || v > 86400) return 0;
    return std::lround(v * 1000);
  }
  // A whole number; 0 for anything else.
  static int32_t integer(const std::string& s)
  {
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    // At most nine characters, the sign included, keep the value within int32_t, so stol below
    // cannot overflow. A lone "-" gives 0.
    if (i == s.size() || s.size() > 9) return 0;
    for (std::size_t k = i; k < s.size(); ++k)
      if (s[k] < '0' || s[k] > '9') return 0;
    return static_cast<int32_t>(std::stol(s));
  }

  // Fills in the jumps that were ahead of their label. Entry numbers begin at 1, so a numpar of 0
  // cannot be a target that was already found.
  void resolve()
  {
    for (ScrRec& e : cs_.entries) {
      if ((e.command != sc_goto && e.command != sc_call) || e.numpar != 0) continue;
      const auto l = labels_.find(e.strpar);
      if (l != labels_.end()) {
        e.numpar = l->second;
      } else {
        error(13, e.strpar);
      }
      e.strpar.clear();
    }
  }

  CompiledScript cs_;
  std::map<std::string, int32_t> labels_;
  // The part of the line not yet parsed; next and literal take from its front, so the order of
  // calls is the order of the words.
  std::string rest_;
  int32_t line_ = 0;
};

// The run log: text as it comes, with every password value replaced by
// the mask, also where a value spans two writes. The tail that could still
// begin a password is held back until the next write or the end.
class RunLog {
 public:
  RunLog(const std::string& name, std::vector<std::string> secrets) : file_(name)
  {
    // An empty value must not get into the list: it would be found at every position, and its size
    // less one would wrap around in write.
    for (std::string& s : secrets)
      if (!s.empty()) secrets_.push_back(std::move(s));
    file_.rewrite(0600);
  }
  ~RunLog() { close(); }
  void write(const std::string& s)
  {
    pending_ += s;
    const std::string mask = passwordmask;
    // The search goes on behind the inserted mask. Without that, a value made of asterisks would
    // be found in the mask again and the loop would not end.
    for (const std::string& secret : secrets_)
      for (std::size_t p = 0; (p = pending_.find(secret, p)) != std::string::npos; p += mask.size())
        pending_.replace(p, secret.size(), mask);
    // Finds the longest end of the text that is a true beginning of a secret. With the secret
    // "geheim" and the text "user geh", "user " is written and "geh" stays; if "eim" comes next,
    // the whole value is there to be masked.
    std::size_t keep = 0;
    for (const std::string& secret : secrets_)
      for (std::size_t n = std::min(secret.size() - 1, pending_.size()); n > keep; --n)
        if (pending_.compare(pending_.size() - n, n, secret, 0, n) == 0) {
          keep = n;
          break;
        }
    if (file_.isopen()) file_.write(std::string_view(pending_).substr(0, pending_.size() - keep));
    pending_.erase(0, pending_.size() - keep);
  }
  void close()
  {
    // run closes the log before it shows messages and the destructor calls this again, so a second
    // call must do nothing.
    if (!file_.isopen()) return;
    // Nothing more can follow to complete a secret, so the held-back tail goes out.
    file_.write(pending_);
    pending_.clear();
    file_.close();
  }

 private:
  TextFile file_;
  std::vector<std::string> secrets_;
  // After a write this is shorter than the longest secret.
  std::string pending_;
};

// Runs a compiled table once. It keeps references to the table, the settings and the line, so
// these must outlive it.
class Interpreter {
 public:
  Interpreter(const CompiledScript& cs, BoxRec& bp, TCommStream& line, TProgressOutput* sink, bool online,
              bool relogin)
      : cs_(cs), bp_(bp), line_(line), sink_(sink), online_(online), relogin_(relogin),
        log_(scripterrorlog(), {bp.passwort, bp.o_passwort}), keys_(uikeysource())
  {
  }

  int run()
  {
    ip_ = 1;
    // One time limit for the whole run; no single wait starts it again.
    logintimer_.settimeout(bp_.loginwait);
    logins_ = bp_.retrylogin + 1;
    const int32_t n = static_cast<int32_t>(cs_.entries.size());
    // The first entry is executed before any test, so the table must not be empty; runscript sees
    // to that.
    do {
      execute();
      pollkey();
      if (!ende_ && ip_ > n) {
        ende_ = true;
        result_ = pendok;
      }
    } while (!ende_ && !timedout());
    log_.close();
    // END inside a called part, or running past the last entry there, leaves return entries on the
    // stack. The user is told, but the result stays.
    if (!stack_.empty()) runerror(4);
    // Lost carrier or spent login time outranks whatever END or Esc has set.
    if (timedout()) result_ = penderror;
    return result_;
  }

 private:
  bool timedout() { return (!line_.ignorecd && !line_.carrier()) || logintimer_.timeout(); }

  // One key: Esc ends the run.
  void pollkey()
  {
    if (!keys_.keypressed || !keys_.keypressed()) return;
    const char c = keys_.readkey();
    if (c == '\0') {
      // A zero announces a two-part key. Its second part is dropped here, or it would be read next
      // time as a key of its own and could pass for Esc.
      if (keys_.keypressed()) keys_.readkey();
    } else if (c == '\x1b') {
      debuglog(badge, "user break", 2);
      ende_ = true;
      result_ = puserbreak;
    }
  }

  // One character from the line when one is waiting.
  bool readone()
  {
    if (!line_.charavail()) return false;
    received_ += line_.getchar();
    lreceived_ += lower(received_.back());
    if (received_.size() > maxreceived) {
      // At 65537 characters the oldest 61441 go to the log and the last 4096 stay. Both copies are
      // cut alike to keep them in step.
      const std::size_t drop = received_.size() - keepreceived;
      log_.write(received_.substr(0, drop));
      received_.erase(0, drop);
      lreceived_.erase(0, drop);
    }
    return true;
  }
  void flushreceived()
  {
    log_.write(received_);
    received_.clear();
    lreceived_.clear();
  }
  bool receivedendswith(const std::string& s) const { return lreceived_.ends_with(s); }

  // The number picks the message in the resource. The result is not touched; callers that want the
  // run to end set it themselves.
  void runerror(int nr)
  {
    const std::string text = getres2(2011, 3) + " " + getres2(2011, nr);
    freeres();
    debuglog(badge, "run error " + std::to_string(nr), 1);
    // A timed box: a netcall may run unattended with the line still up.
    tfehler(text, 30);
  }

  // The parameter of a string command: its text or the server's setting,
  // and what the run log and the screen show of it.
  std::string param(const ScrRec& e, std::string* shown = nullptr)
  {
    std::string v = e.strpar;
    std::string show = v;
    // Variable numbers begin at 1; 0 means the literal text in strpar.
    if (e.numpar != 0) switch (e.numpar) {
        case sv_point: v = bp_.pointname; break;
        case sv_user: v = bp_.username; break;
        case sv_password: v = bp_.passwort; break;
        case sv_opassword:
          v = bp_.o_passwort;
          // With retrylogin = 2 the count starts at 3, and the third use brings it to 0. That
          // entry is still carried out, then execute ends the run with penderror.
          if (--logins_ <= 0) {
            debuglog(badge, "login attempts used up", 2);
            endafter_ = true;
          }
          break;
        case sv_login: v = bp_.loginname; break;
        case sv_protocol: v = bp_.prototyp; break;
        case sv_serialno: v = bp_.zerbid; break;
      }
    // The shown text differs from the sent one for these variables; an identification of 12
    // characters appears as "[12]".
    if (e.numpar == sv_password || e.numpar == sv_opassword)
      show = passwordmask;
    else if (e.numpar == sv_serialno)
      show = "[" + std::to_string(v.size()) + "]";
    else
      show = v;
    const std::string end = std::string(e.cr ? "\r" : "") + (e.lf ? "\n" : "");
    if (shown) *shown = show + end;
    return v + end;
  }

  void wait(int32_t ms)
  {
    TTimer t;
    t.settimeout(ms / 1000.0);
    // Short sleeps of at most 10 ms let a lost carrier or the end of the login time cut the delay
    // short. The line is not read meanwhile.
    while (!t.timeout() && !timedout()) {
      multi2();
      sleepfor(std::min(seconds(0.01), seconds(std::max(t.secstotimeout(), 0.0))));
    }
  }

  void execute()
  {
    const ScrRec& e = cs_.entries[static_cast<std::size_t>(ip_ - 1)];
    int32_t next = ip_ + 1;
    bool run = true;
    switch (e.onflag) {
      case on_text:
        // An empty text matches at once, whatever has arrived.
        run = receivedendswith(e.onstr);
        if (run) {
          // The matched text is used up, so the next ON entry does not react to it again.
          flushreceived();
          log_.write("!ON " + e.onstr + " action triggered!");
        }
        break;
      case on_timeout:
        multi2();
        run = unitimer_.timeout();
        if (run) log_.write("!ON (TIMEOUT) triggered!");
        break;
      case on_online: run = online_; break;
      case on_netcall: run = !online_; break;
      case on_relogin: run = relogin_; break;
      default: break;
    }
    if (run) switch (e.command) {
        case sc_waitfor: {
          // Evaluated once before the loop, so that waiting does not count login attempts.
          const std::string p = lower(param(e));
          while (true) {
            const bool got = readone();
            pollkey();
            // Tested after each character, and also against text that earlier READ entries left.
            if (timedout() || receivedendswith(p) || ende_) break;
            // Sleeps only when nothing was waiting, so that a burst of characters is taken without
            // pauses.
            if (!got) sleepfor(std::chrono::milliseconds(1));
          }
          flushreceived();
          log_.write("!WAITFOR " + p + (timedout() ? " timeout!" : " ended!"));
          break;
        }
        case sc_send: {
          std::string shown;
          line_.sendstring(param(e, &shown), false);
          log_.write("!SEND " + shown + "!");
          break;
        }
        case sc_goto: next = e.numpar; break;
        case sc_end:
          ende_ = true;
          result_ = e.numpar;
          break;
        case sc_delay: wait(e.numpar); break;
        case sc_write:
        case sc_writeln: {
          std::string shown;
          // Called even without a sink, since it may have to count a login attempt.
          param(e, &shown);
          // The text goes in as an argument, so a percent sign in it is not taken for a format.
          if (sink_) sink_->writefmt(e.command == sc_write ? mcVerbose : mcInfo, "%s", {shown});
          break;
        }
        case sc_timer: unitimer_.settimeout(e.numpar); break;
        case sc_read:
          // The pause keeps a script that loops over READ and GOTO from using the processor fully
          // while the line is silent.
          if (!readone()) sleepfor(std::chrono::milliseconds(1));
          break;
        // Drops what waits on the line; text already read stays for the ON conditions.
        case sc_flush: line_.purgeinbuffer(); break;
        case sc_cls: clrscr(); break;
        case sc_call:
          if (static_cast<int>(stack_.size()) >= maxscriptcalls) {
            // Emptied so that run does not report error 4 on top of this one.
            stack_.clear();
            runerror(5);
            ende_ = true;
            result_ = penderror;
          } else {
            stack_.push_back(ip_);
            next = e.numpar;
          }
          break;
        case sc_return:
          if (stack_.empty()) {
            runerror(6);
            ende_ = true;
            result_ = penderror;
          } else {
            // The stack holds the entry of the CALL itself: a CALL in entry 7 returns to entry 8.
            next = stack_.back() + 1;
            stack_.pop_back();
          }
          break;
        default: break;
      }
    // Comes after the command, so the last password has been sent; an END in force keeps its own
    // result.
    if (endafter_ && !ende_) {
      ende_ = true;
      result_ = penderror;
    }
    ip_ = next;
  }

  const CompiledScript& cs_;
  BoxRec& bp_;
  TCommStream& line_;
  TProgressOutput* sink_;
  bool online_, relogin_;
  RunLog log_;
  TKeySource keys_;
  int32_t ip_ = 1;
  // The text as it came, for the log, and its lower-case copy, for matching; both have the same
  // length.
  std::string received_, lreceived_;
  // The first limits the whole run; the second is set by TIMER and tested by ON TIMEOUT.
  TTimer logintimer_, unitimer_;
  int32_t logins_ = 1;
  std::vector<int32_t> stack_;
  bool ende_ = false, endafter_ = false;
  int result_ = pendok;
};

}  // namespace

CompiledScript compilescript(const std::vector<std::string>& lines) { return Compiler().run(lines); }

std::string scripterrorlog() { return logpath + "SCERRORS.LOG"; }

// A file that cannot be opened compiles like an empty script, without errors. The log is written
// in that case too, and stays empty.
bool loadscript(const std::string& scriptfile, CompiledScript& cs)
{
  std::vector<std::string> lines;
  TextFile in(scriptfile);
  if (in.reset()) {
    // A script has no business with more lines than this.
    for (std::string l; lines.size() < 100000 && in.readln(l);) lines.push_back(l);
    in.close();
  }
  cs = compilescript(lines);
  TextFile log(scripterrorlog());
  if (log.rewrite(0600)) {
    // The first text carries the line number; the second is picked by the error number, so these
    // numbers must match the resource.
    for (const ScriptError& e : cs.errors)
      log.writeln(getreps2(2010, 0, std::to_string(e.line)) + getreps2(2010, e.nr, e.word));
    freeres();
    log.close();
  }
  return cs.errors.empty();
}

// A script with errors is not run, so its error list stays in the log; a real run overwrites the
// file. Without a server or a line the result is pendok, as in a dry run.
int runscript(BoxRec* bp, TCommStream* line, TProgressOutput* sink, bool dryrun, const std::string& scriptfile,
              bool online, bool relogin)
{
  debuglog(badge, "Starting script " + scriptfile, 3);
  int result = pendok;
  CompiledScript cs;
  if (!loadscript(scriptfile, cs))
    result = pendsyntax;
  else if (!dryrun && !cs.entries.empty() && bp && line)
    result = Interpreter(cs, *bp, *line, sink, online, relogin).run();
  debuglog(badge, "Script finished " + std::to_string(result), 3);
  return result;
}

}  // namespace dunrik
