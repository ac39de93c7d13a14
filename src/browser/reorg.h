// The maintenance of the message base: the expiry scan, packing the
// message stores, the duplicate killer, the board and user clean-up and
// packing the database tables. All work on the open tables of the message
// base (mbase, bbase, ubase) and show their progress in boxes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dunrik {

// --- expiry scan (browser/expiry.cpp) ---
// The counters of a scan.
struct ReorgCounts {
  int64_t seen = 0, seenbytes = 0, del = 0, delbytes = 0, defect = 0, defectbytes = 0;
};
// What the last scan leaves for msgreorg: per store whether something in
// it is to be dropped, and the bytes of its messages that stay; and its
// counters.
struct ReorgScan {
  std::array<bool, 20> reobuf{};
  std::array<int64_t, 20> bufsiz{};
  ReorgCounts counts;
};
extern ReorgScan reorgscan;

// del: reorganise (expired messages get HalteFlags 2); repair: check mode
// (headers read from the stores too, defective messages into the mark
// list, which is then shown). brk: broken off, or MSGS empty.
void msgreorgscan(bool del, bool repair, bool& brk);

// --- packing the stores (browser/packstores.cpp) ---
// Packs every store the scan or "REORG.DAT" names (see msgbase/storepack.h
// for how each store is packed crash-safe).
void msgreorg();
// The free space the packing measures (tests install a fake; -1: the file
// system's own answer).
extern int64_t (*reorgdiskfree)();

// --- menu commands (browser/packstores.cpp) ---
// stat: the scan as statistics only; else a reorganisation (scan, then
// packing unless broken off). repair: the check.
void reorg_stat(bool stat, bool repair);

// --- duplicate killer (browser/dupkill.cpp) ---
void dupekill(bool autodupekill);

// --- board and user clean-up (browser/cleanup.cpp) ---
void bu_reorg(bool user, bool adrbuch);
void breorg(bool user, bool adrbuch);

// --- packing the database tables (browser/packtables.cpp) ---
// Packs the message base's main tables (neededonly: only those with
// deleted rows), then rebuilds the reference index. The timing list's PACK
// and the automation call this.
void packall(bool neededonly);
// Packs one table (name with or without extension) when it has deleted
// rows.
void packone(const std::string& fn);
// Packs table fname of the program directory (closed by the caller).
void packit(bool neededonly, const std::string& fname);
// At start-up: a table packing a stop interrupted rebuilds the reference
// index it left behind; the work files of a stopped duplicate killer go.
void recoverpack();

// Installs the commands above in the browser's command table and the
// function-key and automation hooks.
void installreorgcommands();

}  // namespace dunrik
