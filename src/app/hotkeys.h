// The one-letter commands of the main window's views (board list, user
// list, message list, automatic messages, message reader). Each is a
// character: a letter, or a control character for the Ctrl forms. The
// language file may give other letters (its hot-key page, read by the
// language loader); a key the file does not name keeps its default.
//
// Plain globals of the main thread, read by the browser; resethotkeys()
// gives every one its default.
#pragma once

#include <array>
#include <span>

namespace dunrik {

// X(name, default) per view, in the order of the language file's lines.
#define DUNRIK_HOTKEYS_BOARDS(X)                                                                         \
  X(k0_s, 'S') X(k0_a, 'A') X(k0_h, 'H') X(k0_ch, '\x08') X(k0_l, 'L') X(k0_e, 'E') X(k0_v, 'V')        \
  X(k0_ct, '\x14') X(k0_p, 'P') X(k0_le, 'L') X(k0_b, 'b') X(k0_i, 'I') X(k0_te, 'E') X(k0_cg, '\x07') \
  X(k0_ce, '\x05') X(k0_cw, '\x17') X(k0_cf, '\x06') X(k0_ac, 'A') X(k0_sb, 'B')
#define DUNRIK_HOTKEYS_USERS(X)                                                                          \
  X(k1_s, 'S') X(k1_a, 'A') X(k1_h, 'H') X(k1_v, 'V') X(k1_l, 'L') X(k1_e, 'E') X(k1_cv, '\x16')        \
  X(k1_b, 'b') X(k1_i, 'I') X(k1_te, 'E') X(k1_r, 'R') X(k1_p, 'P') X(k1_ce, '\x05') X(k1_cw, '\x17')  \
  X(k1_u, 'U')
#define DUNRIK_HOTKEYS_MESSAGES(X)                                                                       \
  X(k2_s, 'S') X(k2_cr, '\x12') X(k2_ch, '\x08') X(k2_i, 'I') X(k2_o, 'O') X(k2_h, 'H') X(k2_l, 'L')    \
  X(k2_k, 'K') X(k2_cu, '\x15') X(k2_v, 'V') X(k2_ce, '\x05') X(k2_u, 'U') X(k2_cf, '\x06')             \
  X(k2_ci, '\x09') X(k2_g, 'G') X(k2_ca, '\x01') X(k2_ka, 'A') X(k2_ea, 'A') X(k2_cw, '\x17')           \
  X(k2_cd, '\x04') X(k2_r, 'R') X(k2_cn, '\x0e') X(k2_bb, '#') X(k2_a, 'A') X(k2_b, 'b')               \
  X(k2_cb, '\x02') X(k2_sb, 'B') X(k2_p, 'p') X(k2_cp, '\x10') X(k2_sp, 'P') X(k2_ct, '\x14')           \
  X(k2_cq, '\x11') X(k2_m, 'M')
#define DUNRIK_HOTKEYS_AUTOMSG(X) \
  X(k3_h, 'H') X(k3_e, 'E') X(k3_l, 'L') X(k3_a, 'A') X(k3_t, 'T') X(k3_i, 'I') X(k3_s, 'S') X(k3_k, 'K')
#define DUNRIK_HOTKEYS_READER(X) \
  X(k4_d, 'D') X(k4_w, 'W') X(k4_l, 'L') X(k4_cl, '\x0c') X(k4_h, 'H') X(k4_f, 'F')

#define DUNRIK_HOTKEY_DECLARE(name, def) extern char name;
DUNRIK_HOTKEYS_BOARDS(DUNRIK_HOTKEY_DECLARE)
DUNRIK_HOTKEYS_USERS(DUNRIK_HOTKEY_DECLARE)
DUNRIK_HOTKEYS_MESSAGES(DUNRIK_HOTKEY_DECLARE)
DUNRIK_HOTKEYS_AUTOMSG(DUNRIK_HOTKEY_DECLARE)
DUNRIK_HOTKEYS_READER(DUNRIK_HOTKEY_DECLARE)
#undef DUNRIK_HOTKEY_DECLARE
// The user list's "O" and the write key for a crossposting ("B", as
// typed) are not on the language file's line.
extern char k1_o;
extern char k1_sb;

// One key of a view: its variable and its default.
struct HotKeyDef {
  char* key;
  char def;
};
// The keys of view line 1 to 5 (index 0 to 4), in the file's order.
std::span<const HotKeyDef> hotkeyline(int view);
inline constexpr int kHotKeyViews = 5;

// Every key back to its default.
void resethotkeys();

}  // namespace dunrik
