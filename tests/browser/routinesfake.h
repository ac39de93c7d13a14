// A stand-in for the browser's routines (browser/browserhooks.h): each
// routine answered by a function the test sets, else by the real one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/browserhooks.h"
#include "msgformat/mimepart.h"
#include "send/dosend.h"

namespace dunrik {

// Calls reach this object through the virtual functions of BrowserRoutines, and the override looks
// at the member of the same name with a trailing underscore. A filled member takes the whole call,
// with the same arguments and its result passed back; an empty one leaves the call to the base
// class. A test therefore calls fakeroutines() first and then assigns just the members it wants to
// intercept.
struct FakeRoutines final : BrowserRoutines {
  std::function<void(View&, const taste&)> menuopt_;
  std::function<void(View&)> hotkeys_, read_msg_;
  std::function<void(View&, char)> suchchar_;
  std::function<void(const std::string&)> bezbaum_;
  std::function<bool()> leavemodifier_;
  std::function<void(View&, const std::string&)> notinstalled_;
  std::function<int8_t(const std::string&, int)> viewarchive_;
  std::function<bool(int)> bezseek_;
  std::function<void(View&, const taste&, const TMimePart&)> brief_senden_;
  std::function<bool(const std::string&, const std::string&, const std::string&)> suche_;
  std::function<bool(const SendRequest&)> dosend_;
  std::function<bool(std::string&)> testempf_;
  // Both flags and both strings are adjacent and of equal type, so swapping them here still
  // compiles; keep the order of the override below.
  std::function<void(bool&, bool&, std::string&, std::string&, std::vector<std::string>&)> doreplytoall_;
  std::function<void(bool)> do_bseek_;

  // Assigning a fresh object empties all the functions at once, new members included, while the
  // address stays the same, so a pointer to the fake held elsewhere remains valid.
  void clear() { *this = FakeRoutines(); }

  // The qualified base call bypasses virtual dispatch; an unqualified one would land here again
  // and recurse without end.
  void menuopt(View& v, const taste& t) override { menuopt_ ? menuopt_(v, t) : BrowserRoutines::menuopt(v, t); }
  void hotkeys(View& v) override { hotkeys_ ? hotkeys_(v) : BrowserRoutines::hotkeys(v); }
  void read_msg(View& v) override { read_msg_ ? read_msg_(v) : BrowserRoutines::read_msg(v); }
  void suchchar(View& v, char c) override { suchchar_ ? suchchar_(v, c) : BrowserRoutines::suchchar(v, c); }
  void bezbaum(const std::string& b) override { bezbaum_ ? bezbaum_(b) : BrowserRoutines::bezbaum(b); }
  bool leavemodifier() override { return leavemodifier_ ? leavemodifier_() : BrowserRoutines::leavemodifier(); }
  void notinstalled(View& v, const std::string& call) override
  {
    notinstalled_ ? notinstalled_(v, call) : BrowserRoutines::notinstalled(v, call);
  }
  int8_t viewarchive(const std::string& fn, int arc) override
  {
    return viewarchive_ ? viewarchive_(fn, arc) : BrowserRoutines::viewarchive(fn, arc);
  }
  bool bezseek(int move) override { return bezseek_ ? bezseek_(move) : BrowserRoutines::bezseek(move); }
  void brief_senden(View& v, const taste& key, const TMimePart& part) override
  {
    brief_senden_ ? brief_senden_(v, key, part) : BrowserRoutines::brief_senden(v, key, part);
  }
  bool suche(const std::string& title, const std::string& field, const std::string& text) override
  {
    return suche_ ? suche_(title, field, text) : BrowserRoutines::suche(title, field, text);
  }
  bool dosend(const SendRequest& a) override { return dosend_ ? dosend_(a) : BrowserRoutines::dosend(a); }
  // The function gets the caller's own string by reference, so a test can change the address as
  // well as accept or refuse it.
  bool testempf(std::string& e) override { return testempf_ ? testempf_(e) : BrowserRoutines::testempf(e); }
  void doreplytoall(bool& brk, bool& chosen, std::string& empf, std::string& realname,
                    std::vector<std::string>& more) override
  {
    doreplytoall_ ? doreplytoall_(brk, chosen, empf, realname, more)
                  : BrowserRoutines::doreplytoall(brk, chosen, empf, realname, more);
  }
  void do_bseek(bool fwd) override { do_bseek_ ? do_bseek_(fwd) : BrowserRoutines::do_bseek(fwd); }
};

// Puts the fake in force and gives it; a fake that was not in force (the
// routines were reset) starts again with none of its functions set.
inline FakeRoutines& fakeroutines()
{
  static FakeRoutines f;
  // This has to come before set(), after which the fake would be the current one and old functions
  // would survive. Two calls in a row keep what was assigned between them; with a reset in
  // between, the second starts empty.
  if (browserroutines.current() != &f) f.clear();
  browserroutines.set(&f);
  return f;
}

}  // namespace dunrik
