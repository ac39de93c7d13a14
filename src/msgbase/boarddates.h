// The date of each board's newest message (BRETTER field LDatum) and its
// unread mark (Flags bit value 2), recomputed from the messages filed
// under it. Works on the open tables bbase and mbase; their current
// indexes are kept.
#pragma once

#include <functional>
#include <string>

namespace dunrik {

// Recomputes LDatum and the unread mark of every board; with show, the
// percentage done goes to msgbasehooks.boarddatesprogress as "%3d %" text.
void brettdatumsetzen(bool show);

// Where brettdatumsetzen(true) shows its percentage: msgbasehooks.
// boarddatesprogress (installed by the caller that opened the box).

}  // namespace dunrik
