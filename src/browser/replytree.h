// The reply tree of a message (view 12): the discussion a message belongs
// to, built from the reference table BEZUEGE, one item per line in display
// order (each message followed by its answers, oldest first); the text of
// one tree line; and the moves through a thread that the reader and the
// tree view offer (to the message answered, to the first answer, to the
// previous or next answer to the same message).
//
// replytreeitems and bs.replytree (the MSGS records alone) live from
// bezbaum() to clearreplytree().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

class View;

// One line of the tree.
struct TReplyTreeItem {
  int32_t msgpos = 0;               // MSGS record
  std::array<uint32_t, 16> lines{};  // bit k: a vertical line runs through tree column k
  int32_t ebene = 0;                // depth, 0 = root
  uint8_t flags = 0;                // rt_last | rt_subject | rt_pm | rt_otherboard
};
inline constexpr uint8_t rt_last = 1, rt_subject = 2, rt_pm = 4, rt_otherboard = 8;
// Levels 0 to rt_maxebene - 1 are built; the climb to the root takes at
// most as many steps. At most rt_bmax answers are sorted together.
inline constexpr int32_t rt_maxebene = 512;
inline constexpr std::size_t rt_bmax = 205;

struct ReplyTreeState {
  std::vector<TReplyTreeItem> replytreeitems;
  int32_t maxebene = 0;   // deepest level of the last build
  int32_t komwidth = 3;   // columns per level: 3, 2 or 1
  std::string kombrett;   // board key of the message the tree was opened on
  bool komaktiv = false;  // the tree view is open
};
extern ReplyTreeState rtstate;

// Builds the tree around the current MSGS record (which it moves); betr,
// the subject the tree was opened on, loses its reply prefixes.
void bezbaum(std::string& betr);
void clearreplytree();
// The text of tree line bezpos for the current MSGS record (the caller has
// put it on that item's message): s the sender, s1 the subject, ofs the
// horizontal scroll offset.
std::string baumblatt(int32_t ofs, int32_t bezpos, std::string s, std::string s1);

// The moves; each gives true when MSGS stands on the message reached.
bool bezseek(bool back);
bool bezseekbezug();
bool bezseekkommentar();
void getkomflags(bool& left, bool& right, bool& up, bool& down);

// The browser command "#": opens view 12 on the current message.
void bezugsbaum(View& v);

// Installs the routines above in the browser's hooks and command table
// and the message base's tree hooks.
void installreplytree();

}  // namespace dunrik
