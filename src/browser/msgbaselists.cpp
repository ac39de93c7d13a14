/*
 * Connects the message base to the browser: a single static object implements the MsgbaseLists
 * interface, and installing it routes the list requests to the browser's own functions and shared
 * state. A pick runs a nested view and leaves the chosen record current in its database. Both join
 * dialogs are built by one function, which takes the board form when it is given a rewrite flag
 * and the user form otherwise. Refreshes work indirectly, through a flag or through keys put into
 * the keyboard buffer.
 */
#include "browser/msgbaselists.h"

#include <string>
#include <vector>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/resource.h"
#include "browser/browserstate.h"
#include "browser/mimeparts.h"
#include "browser/replytree.h"
#include "browser/smallcommands.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/upcalls.h"
#include "msgformat/addresstext.h"
#include "send/sendforms.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

constexpr int kBoardJoin = 322, kUserJoin = 323;
constexpr int kHelpBoardJoin = 70, kHelpUserJoin = 72;

// Used as the check of the target field, so an empty name is not accepted.
bool filled(std::string& s) { return !s.empty(); }

// The dialog of both joins: the old name highlighted, the target field
// filled by its picker; boards also ask whether headers are rewritten.
bool joindialog(int res, int help, const std::string& oldname, std::string& target, bool* rewrite)
{
  int32_t x = 0, y = 0;
  boxes::dialog(58, rewrite ? 7 : 5, getres2(res, 1), x, y);
  maddtext(3, 2, getres2(res, 2), 0);
  // Cut to 41 characters: from column 16 they end at column 56, inside the box of width 58.
  maddtext(16, 2, oldname.substr(0, 41), col.coldiahigh);
  // The target starts empty whatever the caller passed in, and the old value is lost on Escape
  // too.
  target.clear();
  maddstring(3, 4, getres2(res, 3), target, 40, 79, rewrite ? ">" : "");
  mhnr(static_cast<uint16_t>(help));
  mappcustomsel(send::picker(rewrite ? selbrett : seluser), false);
  msetvfunc(filled);
  if (rewrite) {
    mset3proc(brettslash);
    maddbool(3, 6, getres2(res, 4), *rewrite);
  }
  bool brk = false;
  readmask(brk);
  closemask();
  boxes::closebox();
  return !brk;
}

class BrowserMsgbaseLists final : public MsgbaseLists {
 public:
  bool select(int mode) override
  {
    // Mode 131 asks for a user; any other value picks a board.
    const bool user = mode == 131;
    dunrik::select(user ? (bs.userdispmode == 2 ? kViewUserPickByName : kViewUserPickBook) : kViewBoardPick);
    // A selpos of 0 means nothing was picked, and the database is then not repositioned.
    if (bs.selpos == 0) return false;
    dbgo(user ? ubase : bbase, bs.selpos);
    return true;
  }
  bool boardjoindialog(const std::string& oldname, std::string& target, bool& rewrite) override
  {
    // The qualifier is needed: without it the name would find this member and not the free
    // function.
    return dunrik::boardjoindialog(oldname, target, rewrite);
  }
  bool userjoindialog(const std::string& oldname, std::string& target) override
  {
    return dunrik::userjoindialog(oldname, target);
  }
  // Returns a copy, so the caller's changes do not reach the browser's tree.
  std::vector<int32_t> replytree() override { return bs.replytree; }
  // The reply tree emptied, and its view closed by an Escape behind the
  // pending keys.
  void closereplytree() override
  {
    clearreplytree();
    keyboard("\x1b");
  }
  // A Home key in front of the pending keys starts the list at its top.
  void listtotop() override { _keyboard(keyhome); }
  void xaufbau() override { bs.xaufbau = true; }
  void print_msg() override { dunrik::print_msg(false); }
  void extractmultipart(const TMimePart& part, const std::string& fn, bool append, bool utf8) override
  {
    dunrik::extractmultipart(part, fn, append, utf8);
  }
};

BrowserMsgbaseLists lists;

}  // namespace

bool boardjoindialog(const std::string& oldname, std::string& target, bool& rewrite)
{
  return joindialog(kBoardJoin, kHelpBoardJoin, oldname, target, &rewrite);
}

bool userjoindialog(const std::string& oldname, std::string& target)
{
  return joindialog(kUserJoin, kHelpUserJoin, oldname, target, nullptr);
}

// Only the address is handed over; the object is static and lives until the program ends.
void installmsgbaselists() { mblists.set(&lists); }

}  // namespace dunrik
