// The new, edit and delete dialogs of the group, system, pseudonym and
// MIME-type lists of the list selector, and the "+"/"-" keys of the group
// list. Each runs nested in the selector on its open table (UniselPage),
// writes the record, flushes the table at once and tells the selector
// which record its page is rebuilt from.
#pragma once

#include <cstdint>

#include "config/lists/unisel.h"

namespace dunrik {

// Groups.
void neuegruppe(UniselPage& pg);
void editgruppe(UniselPage& pg);
void delgruppe(UniselPage& pg);
void addhzeit(UniselPage& pg, std::int32_t add);
// Systems.
void neuessystem(UniselPage& pg);
void editsystem(UniselPage& pg);
void delsystem(UniselPage& pg);
// Pseudonyms and MIME types.
void editpseudo(UniselPage& pg, bool isnew);
void delpseudo(UniselPage& pg);
void editmimetyp(UniselPage& pg, bool isnew);
void delmimetyp(UniselPage& pg);

// The entry the group edit menu starts on (remembered across calls).
extern std::int32_t editgruppe_pos;

}  // namespace dunrik
