/*
 * Packs one message store by copying the texts still in use into a work file and then moving their
 * MSGS rows to the new addresses. packstore runs in two phases: the first only reads MSGS and
 * collects a journal of record numbers and new addresses, the second, applyjournal, changes the
 * rows. Between them the journal is written first and the store replaced second, so a stop at any
 * point can be sorted out from what is on disk. recoverreorg does that, using the inode in the
 * journal to tell whether the replacement took place. testkilled and clkilled read and clear the
 * per-store flags in REORG.DAT.
 */
#include "msgbase/storepack.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* kMagic = "DUNRIK-REORG 1";
constexpr std::size_t kBurst = 1 << 20;  // bytes collected before one write

// One row of the store: its new address, or -1 when it goes.
struct Entry {
  int32_t rec;
  int64_t adr;
};

// ino is the inode of the work file, taken before it replaces the store; newsize is the packed
// store's length in bytes.
struct Journal {
  int nr = -1;
  uint64_t ino = 0;
  int64_t newsize = 0;
  std::vector<Entry> rows;
};

std::string linux(const std::string& name) { return dospath(msgbasefile(name)); }
std::string storepath(int nr) { return linux(afile(static_cast<uint8_t>(nr))); }

// Line one is the magic, line two holds store, inode and new size, then comes one line per row and
// a closing END. For store 3 with inode 4711 and 80 bytes, line two is "3 4711 80"; a dropped row
// 12 gives "12 -1".
std::string journaltext(const Journal& j)
{
  std::string s = std::string(kMagic) + "\n" + std::to_string(j.nr) + " " + std::to_string(j.ino) + " " +
                  std::to_string(j.newsize) + "\n";
  s.reserve(s.size() + j.rows.size() * 16);
  for (const Entry& e : j.rows) s += std::to_string(e.rec) + " " + std::to_string(e.adr) + "\n";
  return s + "END\n";
}

// The journal, when there is a whole one; a file that is not one is
// reported by an empty result with bad set.
std::optional<Journal> readjournal(bool& bad)
{
  bad = false;
  const std::string text = [] {
    const int fd = fileenv().open(linux(kReorgJournal), O_RDONLY);
    std::string s;
    if (fd < 0) return s;
    char buf[65536];
    for (ssize_t n; (n = fileenv().read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    fileenv().close(fd);
    return s;
  }();
  if (text.empty()) {
    // No text can mean no journal or one that gave no bytes; only an existing file counts as bad.
    bad = existf(msgbasefile(kReorgJournal));
    return std::nullopt;
  }
  std::vector<std::string_view> lines;
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t e = text.find('\n', p);
    // A last line without its newline is ignored, so a journal cut off inside or right after END
    // lacks its end mark and is rejected below.
    if (e == std::string::npos) break;
    lines.emplace_back(text.data() + p, e - p);
    p = e + 1;
  }
  // Set ahead of the checks so that each early return below reports a bad journal; cleared once
  // all lines have parsed.
  bad = true;
  if (lines.size() < 3 || lines.front() != kMagic || lines.back() != "END") return std::nullopt;
  Journal j;
  unsigned long long ino = 0;
  long long size = 0;
  if (std::sscanf(std::string(lines[1]).c_str(), "%d %llu %lld", &j.nr, &ino, &size) != 3 || j.nr < 0 ||
      j.nr >= ablagen)
    return std::nullopt;
  j.ino = ino;
  j.newsize = size;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    long rec = 0;
    long long adr = 0;
    if (std::sscanf(std::string(lines[i]).c_str(), "%ld %lld", &rec, &adr) != 2 || rec <= 0) return std::nullopt;
    j.rows.push_back({static_cast<int32_t>(rec), adr});
  }
  bad = false;
  return j;
}

// The journal goes first: a stop between the two removals leaves a lone work file, which the next
// recoverreorg deletes.
void removejournal()
{
  fileenv().remove(linux(kReorgJournal));
  fileenv().remove(linux(kReorgWork));
}

// Gives 0 when the file can't be examined; recoverreorg doesn't accept 0 as a match.
uint64_t inodeof(const std::string& path)
{
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// Phase two: the rows of the journal get their new addresses, the dropped
// ones go. Runs again from the start after a stop, so every step may find
// its work done already.
void applyjournal(const Journal& j)
{
  KeepIndex keep(mbase);
  dbsetindex(mbase, 0);
  const int32_t phys = dbphysrecs(mbase);
  for (const Entry& e : j.rows) {
    // A row deleted by an earlier, interrupted run is passed over here.
    if (e.rec > phys || dbdeleted(mbase, e.rec)) continue;
    dbgo(mbase, e.rec);
    const int32_t ablage = dbreadintn(mbase, mb_ablage);
    if (e.adr < 0) {
      // Dropped rows are either in the packed store or carry a store number out of range, the two
      // kinds packstore records; a row now in another valid store is left alone.
      if (ablage == j.nr || ablage < 0 || ablage >= ablagen) {
        delbezug();
        dbdelete(mbase);
      }
      continue;
    }
    if (ablage != j.nr) continue;
    // The journal holds absolute new addresses, not offsets to add, so a second run finds them
    // equal and writes nothing.
    if (dbreadintn(mbase, mb_adresse) != e.adr) dbwritenint(mbase, mb_adresse, static_cast<int32_t>(e.adr));
    if (dbreadintn(mbase, mb_gelesen) > 1) dbwritenint(mbase, mb_gelesen, 1);
  }
  dbflush(mbase);
  dbflush(bezbase);
  ablsize[static_cast<size_t>(j.nr)] = static_cast<int32_t>(std::min<int64_t>(j.newsize, INT32_MAX));
}

// Also called after a failed read, where size and address had passed the checks; then no "Grund"
// line is logged.
void logdefect(int32_t size, int32_t adr, int64_t storesize)
{
  debuglog("dw4o", "MsgReorg::MsgOK MSGS.DB1-Satze defekt", 2);
  debuglog("dw4o", "   size:" + std::to_string(size), 2);
  debuglog("dw4o", "   adr :" + std::to_string(adr), 2);
  debuglog("dw4o", "   f1s :" + std::to_string(storesize), 2);
  if (size < 0) debuglog("dw4o", "   Grund: size<0", 2);
  if (adr < 0) debuglog("dw4o", "   Grund: adr<0", 2);
  if (INT32_MAX - int64_t{adr} < size) debuglog("dw4o", "   Grund: MaxInt-adr<size", 2);
  if (int64_t{adr} + size > storesize) debuglog("dw4o", "   Grund: adr+size>f1s", 2);
}

// Reads n bytes at pos of fd into out (appended); false on a short read.
bool readat(int fd, int64_t pos, int64_t n, std::string& out)
{
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(n));
  for (int64_t done = 0; done < n;) {
    const ssize_t r = fileenv().pread(fd, out.data() + start + done, static_cast<std::size_t>(n - done), pos + done);
    if (r <= 0) {
      // Takes the partial bytes off again, so that a failed message leaves nothing in the burst
      // and the addresses after it stay right.
      out.resize(start);
      return false;
    }
    done += r;
  }
  return true;
}

}  // namespace

StorePack packstore(int nr, const std::function<void(int32_t, int32_t)>& progress)
{
  StorePack res;
  if (nr < 0 || nr >= ablagen) return res;
  // The read handle may still be open on the store about to be replaced.
  closeablage();
  const std::string store = storepath(nr);
  const int in = fileenv().open(store, O_RDONLY);
  const int64_t oldsize = in >= 0 ? fileenv().size(in) : 0;

  Journal j;
  j.nr = nr;
  FileReplacement work(store, 0600, linux(kReorgWork));
  if (work.fd() < 0) {
    if (in >= 0) fileenv().close(in);
    debuglog("dw4o", "MsgReorg: " + std::string(kReorgWork) + " not created", 1);
    return res;
  }
  {
    struct stat st{};
    if (::fstat(work.fd(), &st) == 0) j.ino = static_cast<uint64_t>(st.st_ino);
  }

  // Phase one: copy the survivors, MSGS stays as it is.
  std::map<std::pair<int32_t, int32_t>, int64_t> moved;  // (old address, size) -> new address
  std::string burst;
  int64_t newadr = 0;
  bool ok = true;
  {
    KeepIndex keep(mbase);
    dbsetindex(mbase, 0);
    const int32_t count = dbreccount(mbase);
    int32_t counter = 0;
    for (dbgotop(mbase); ok && !dbeof(mbase); dbnext(mbase)) {
      ++counter;
      if (progress && counter % 10 == 0) progress(counter, count);
      const int32_t ablage = dbreadintn(mbase, mb_ablage);
      const int32_t rec = dbrecno(mbase);
      if (ablage < 0 || ablage >= ablagen) {
        debuglog("dw4o", "MsgReorg,  fehlerhafter MSGS.DB1-Satz, Ablagenr:" + std::to_string(ablage) +
                             ", Satz wird geloescht", 2);
        j.rows.push_back({rec, -1});
        continue;
      }
      if (ablage != nr) continue;
      const bool unsent = (dbreadintn(mbase, mb_unversandt) & 1) != 0;
      // A message marked for deletion is still kept while bit 0 of its unsent field is set.
      if (dbreadintn(mbase, mb_halteflags) == 2 && !unsent) {
        j.rows.push_back({rec, -1});
        continue;
      }
      const int32_t adr = dbreadintn(mbase, mb_adresse);
      const int32_t size = dbreadintn(mbase, mb_msgsize);
      // The range must lie wholly inside the old store, and the sums are done in 64 bits so they
      // can't overflow. In a store of 1000 bytes, address 900 with size 100 passes, size 101 is
      // dropped.
      if (size < 0 || adr < 0 || INT32_MAX - int64_t{adr} < size || int64_t{adr} + size > oldsize) {
        logdefect(size, adr, oldsize);
        j.rows.push_back({rec, -1});
        continue;
      }
      const auto [it, fresh] = moved.emplace(std::make_pair(adr, size), newadr);
      if (fresh) {
        if (!readat(in, adr, size, burst)) {
          logdefect(size, adr, oldsize);
          // Without this, a later row with the same address and size would take the entry as
          // copied and point at some other text.
          moved.erase(it);
          j.rows.push_back({rec, -1});
          continue;
        }
        // Counts bytes still waiting in the burst too, so it is the end of the packed store as it
        // will be, not the work file's present length.
        newadr += size;
        ++res.copied;
        if (burst.size() >= kBurst) {
          ok = work.write(burst);
          burst.clear();
        }
      }
      j.rows.push_back({rec, it->second});
    }
    if (progress) progress(counter, count);
    // A differing count is logged and returned in counterror, but packing goes on with the rows
    // that were visited.
    if (counter != count) {
      debuglog("dw4o", std::string(counter > count ? "MsgReorg, zuviele" : "MsgReorg, zuwenige") +
                           " Saetze in MSGS.DB1, aktuell:" + std::to_string(counter) +
                           " dbRecCount(mbase):" + std::to_string(count), 2);
      res.counterror = true;
    }
  }
  if (in >= 0) fileenv().close(in);
  if (ok && !burst.empty()) ok = work.write(burst);
  if (ok && newadr > INT32_MAX) ok = false;  // addresses are 32 bits
  j.newsize = newadr;

  // The map is on disk before the store is replaced.
  if (!ok || !replacefile(linux(kReorgJournal), journaltext(j), 0600, linux("REORG.JN$"))) {
    debuglog("dw4o", "MsgReorg: store " + std::to_string(nr) + " not packed, work file or journal not written", 1);
    fileenv().remove(linux(kReorgJournal));
    return res;  // the work file goes with the FileReplacement
  }
  // Up to here the old store and the MSGS rows still match, so a failure needs only the journal
  // removed. From a successful commit until applyjournal ends, the rows may hold old addresses for
  // the new store, and the journal is the only way to put them right.
  if (!work.commit()) {
    debuglog("dw4o", "MsgReorg: store " + std::to_string(nr) + " not replaced", 1);
    fileenv().remove(linux(kReorgJournal));
    return res;
  }
  // Phase two.
  applyjournal(j);
  // Only after the rows are flushed; if applyjournal throws, the journal stays for recoverreorg.
  fileenv().remove(linux(kReorgJournal));
  res.done = true;
  res.newsize = newadr;
  // dropped includes rows with an invalid store number, which belonged to no store.
  for (const Entry& e : j.rows) (e.adr < 0 ? res.dropped : res.kept)++;
  return res;
}

std::array<bool, ablagen> testkilled()
{
  std::array<bool, ablagen> r{};
  const int fd = fileenv().open(linux("REORG.DAT"), O_RDONLY);
  if (fd < 0) return r;
  uint8_t b[ablagen] = {};
  const ssize_t n = fileenv().read(fd, b, sizeof b);
  fileenv().close(fd);
  // A short file leaves the remaining stores false, and a failed read (n is -1) leaves them all
  // false.
  for (ssize_t i = 0; i < n; ++i) r[static_cast<size_t>(i)] = b[i] != 0;
  return r;
}

void clkilled(int nr)
{
  if (nr < 0 || nr >= ablagen) return;
  const int fd = fileenv().open(linux("REORG.DAT"), O_RDWR);
  if (fd < 0) return;  // a missing file is not created
  const int64_t size = fileenv().size(fd);
  // A file too short to hold the flag is padded with zeros up to and including it: with 5 bytes
  // and nr 12, 8 zeros are appended at offset 5. With 20 bytes and nr 3 nothing is padded and the
  // single byte is overwritten below.
  const std::string zeros(static_cast<size_t>(std::max<int64_t>(0, nr + 1 - std::max<int64_t>(size, 0))), '\0');
  bool ok = true;
  if (!zeros.empty()) ok = fileenv().pwrite(fd, zeros.data(), zeros.size(), size) == static_cast<ssize_t>(zeros.size());
  const char zero = 0;
  if (ok && size > nr) ok = fileenv().pwrite(fd, &zero, 1, nr) == 1;
  fileenv().close(fd);
  if (!ok) debuglog("dw4o", "MsgReorg: REORG.DAT not written", 1);
}

// Gives false only when finishing the rows threw an exception; the journal then stays, so a later
// call can try again. Having nothing to recover also gives true.
bool recoverreorg()
{
  bool bad = false;
  const std::optional<Journal> j = readjournal(bad);
  if (!j) {
    if (bad) {
      // Never a whole journal: the store was not replaced yet.
      debuglog("dw4o", "MsgReorg: unreadable journal discarded", 1);
      removejournal();
    } else {
      fileenv().remove(linux(kReorgWork));
    }
    return true;
  }
  closeablage();
  // The work file keeps its inode when it is renamed over the store, so equal numbers mean the new
  // store is in place and the rows must follow. Otherwise the old store is still there, its
  // addresses hold, and applying the journal would break them.
  if (j->ino != 0 && inodeof(storepath(j->nr)) == j->ino) {
    try {
      applyjournal(*j);
    } catch (const std::exception& e) {
      debuglog("dw4o", std::string("MsgReorg: finishing store ") + std::to_string(j->nr) + " failed: " + e.what(), 1);
      return false;
    }
    debuglog("dw4o", "MsgReorg: interrupted packing of store " + std::to_string(j->nr) + " finished", 1);
  } else {
    debuglog("dw4o", "MsgReorg: interrupted packing of store " + std::to_string(j->nr) + " discarded", 1);
  }
  removejournal();
  return true;
}

}  // namespace dunrik
