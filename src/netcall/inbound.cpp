/*
 * Brings the files a call received into the message base in steps that a later run can finish when
 * one is cut short. Each server has a text journal in SPOOL, to which InboundJournal appends what
 * was received, what is being worked on and what goes with each batch. importinbound() joins the
 * buffers into a working file, filters it, renames it to a ".ZER" batch and has it imported.
 * recoverinbound() judges by the journals' lines and the files still there how far an earlier run
 * got and goes on from that point, using the processor registered for the net type on files not
 * yet converted.
 */
#include "netcall/inbound.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/import.h"
#include "msgbase/schema.h"
#include "netcall/ncservices.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

const ResetRegistration registeredreset{"netcall/inbound", resetinbound};

void log(const std::string& text, int level) { debuglog("inbound", text, level); }

std::map<uint8_t, InboundProcessor>& processors()
{
  // A static inside the function is made at its first use, so a processor can register even during
  // the program's static initialisation.
  static std::map<uint8_t, InboundProcessor> table;
  return table;
}

std::string spooldir() { return ownpath + "SPOOL\\"; }

bool present(const std::string& fn) { return !fn.empty() && existf(fn); }

void dropfile(const std::string& fn)
{
  if (present(fn)) safedeletefile(fn);
}

// One line of a journal.
struct Line {
  // "R" is a received file, "T" a working file, "B" a finished batch; "D", "K" and "N" tie a file
  // to a batch: delete it, drop it as a spool file, rename it to ".IN". file stays empty for "B",
  // batch for "R" and "T".
  char kind = 0;
  std::string batch, file;
};

struct Journal {
  std::string box;
  std::vector<Line> lines;
};

// Reads a journal; lines that did not get their end are left out.
Journal readjournal(const std::string& name)
{
  Journal j;
  std::string text;
  if (!readwholefile(dospath(name), text)) return j;
  std::size_t pos = 0;
  for (std::size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const std::string line = text.substr(pos, end - pos);
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string w; std::getline(in, w, '\t');) f.push_back(w);
    // A server line with an empty name splits into one field and is passed over, leaving j.box
    // empty; settle() then falls back on box_.
    if (f.size() < 2 || f[0].size() != 1) continue;
    Line l;
    l.kind = f[0][0];
    switch (l.kind) {
      case 'S': j.box = f[1]; continue;
      case 'R':
      case 'T': l.file = f[1]; break;
      case 'B': l.batch = f[1]; break;
      case 'D':
      case 'K':
      case 'N':
        if (f.size() < 3) continue;
        l.batch = f[1];
        l.file = f[2];
        break;
      default: continue;
    }
    j.lines.push_back(l);
  }
  return j;
}

std::string render(const Journal& j)
{
  std::string text = "S\t" + j.box + "\n";
  for (const Line& l : j.lines) {
    text += std::string(1, l.kind);
    if (!l.batch.empty()) text += "\t" + l.batch;
    if (!l.file.empty()) text += "\t" + l.file;
    text += "\n";
  }
  return text;
}

// The batches a journal names, in the order of their first line.
std::vector<std::string> batches(const Journal& j)
{
  std::vector<std::string> out;
  for (const Line& l : j.lines)
    if (!l.batch.empty() && std::find(out.begin(), out.end(), l.batch) == out.end()) out.push_back(l.batch);
  return out;
}

bool noted(const Journal& j, const std::string& batch)
{
  return std::any_of(j.lines.begin(), j.lines.end(),
                     [&](const Line& l) { return l.kind == 'B' && l.batch == batch; });
}

// The files of the lines of kind k for batch.
std::vector<std::string> filesof(const Journal& j, char k, const std::string& batch)
{
  std::vector<std::string> out;
  for (const Line& l : j.lines)
    if (l.kind == k && l.batch == batch) out.push_back(l.file);
  return out;
}

// A spool file once its messages are in the base: removed, or kept as
// ".BAK" unless the server is in sysop mode or "PufferLoeschen" is on.
void dropspool(const std::string& fn, const BoxRec& bp)
{
  if (!present(fn)) return;
  if (bp.sysopmode || ndelpuffer) {
    safedeletefile(fn);
    log("deleted " + fn, 3);
  } else {
    safemakebak(fn, "BAK");
    log("renamed " + fn, 3);
  }
}

// A file that was imported gets the extension ".IN".
void toinbox(const std::string& fn)
{
  if (!present(fn)) return;
  fs::path p = dospath(fn);
  fs::path to = p;
  to.replace_extension(".IN");
  std::error_code ec;
  fs::rename(p, to, ec);
  if (ec) log("cannot rename " + p.string() + ": " + ec.message(), 1);
}

void afterimport(const std::vector<std::string>& spool, const std::vector<std::string>& inbox, const BoxRec& bp)
{
  for (const std::string& f : spool) dropspool(f, bp);
  for (const std::string& f : inbox) toinbox(f);
}

// The batch is the server's: its import, and what goes with it.
bool importbatch(InboundJournal& journal, const std::string& batch, const BoxRec& bp,
                 const std::vector<std::string>& spool, const std::vector<std::string>& inbox)
{
  // Three ends: on success the sources are cleared away; on failure with the batch gone, its lines
  // are forgotten, since a missing batch with a "B" line would be taken for imported; on failure
  // with the batch still there, everything stays for the next recovery.
  const bool ok = puffereinlesen(batch, journal.box(), false, false, true, pf_movetobad, true);
  if (ok) {
    afterimport(spool, inbox, bp);
  } else if (!present(batch)) {
    // Gone to BAD whole: what it was made from stays as it is.
    log(batch + " went aside; its files stay", 1);
    journal.forget(batch);
  }
  return ok;
}

// A free name for a batch and the working file it is joined in: the
// working file is made here; the batch is the same name with ".ZER".
bool reservebatch(std::string& work, std::string& batch)
{
  for (int i = 0; i < 100; ++i) {
    work = tempextfile(ownpath, "NCIN", ".TMP");
    if (work.empty()) return false;
    // The last four characters, ".TMP", give way to ".ZER". The batch itself is not created here,
    // because a file of that name must mean a complete one.
    batch = work.substr(0, work.size() - 4) + ".ZER";
    if (!present(batch)) return true;
    safedeletefile(work);
  }
  return false;
}

// Joins the buffers, in their order, into work (which exists, empty).
bool join(const std::vector<std::string>& buffers, const std::string& work)
{
  std::ofstream out(dospath(work), std::ios::binary | std::ios::trunc);
  for (const std::string& fn : buffers) {
    std::ifstream in(dospath(fn), std::ios::binary);
    if (!in || !out) return false;
    // An empty buffer adds nothing (and inserting nothing would count as
    // a failed write).
    if (in.peek() == std::ifstream::traits_type::eof()) continue;
    out << in.rdbuf();
    if (!out) return false;
  }
  // Buffered bytes can fail to be written as late as here, so the state is asked after the flush.
  out.flush();
  return static_cast<bool>(out);
}

// The server's row: its file name and net type; false when there is none.
bool serverrow(const std::string& box, std::string& bfile, uint8_t& nt, std::string& domain)
{
  bool found = false;
  if (box.empty()) return false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(box));
    if (!dbfound()) return;
    found = true;
    bfile = dbreadstr(d, "dateiname");
    nt = static_cast<uint8_t>(dbreadint(d, "netztyp"));
    domain = dbreadstr(d, "domain");
  });
  return found;
}

// The server in force for the time of a recovery (the input filter and
// the converters read it).
class ServerInForce {
 public:
  // saved_ is filled before readbox() overwrites the global settings; the destructor brings them
  // back also when a processor throws.
  ServerInForce(uint8_t nt, const std::string& bfile, const std::string& domain) : saved_(*boxpar)
  {
    readbox(nt, bfile, boxpar);
    boxpar->_domain = domain;
  }
  ~ServerInForce() { *boxpar = saved_; }
  ServerInForce(const ServerInForce&) = delete;
  ServerInForce& operator=(const ServerInForce&) = delete;

 private:
  BoxRec saved_;
};

// Finishes one journal; false when something stays for the next time.
bool recoverjournal(const std::string& name, const std::string& bfile)
{
  const Journal j = readjournal(name);
  InboundJournal journal(bfile, j.box);
  log("recovering " + name + " of " + j.box, 2);
  std::string rowfile, domain;
  uint8_t nt = 0;
  const bool known = serverrow(j.box, rowfile, nt, domain);
  BoxRec bp;
  if (known) readbox(nt, rowfile, &bp);
  // A working file may be half joined and is made anew from its buffers. After the rename to the
  // batch its name is gone, and nothing happens here.
  for (const Line& l : j.lines)
    if (l.kind == 'T') dropfile(l.file);
  bool ok = true;
  for (const std::string& batch : batches(j)) {
    // The batch name appears through the rename alone, so the file is complete even without its
    // "B" line. What it was made from goes before the import, or a file that is also listed as
    // received would be taken a second time below.
    if (present(batch)) {
      for (const std::string& f : filesof(j, 'D', batch)) dropfile(f);
      log("importing " + batch + ", left by an earlier call", 2);
      // A batch that fails but is still there stops the loop; later batches and the received files
      // wait behind it for the next recovery.
      if (!importbatch(journal, batch, bp, filesof(j, 'K', batch), filesof(j, 'N', batch)) && present(batch)) {
        ok = false;
        break;
      }
    } else if (noted(j, batch)) {
      // The batch was imported but the run ended before the cleaning up, which is made good here.
      // For a batch neither present nor noted nothing is done, as it never came to be.
      for (const std::string& f : filesof(j, 'D', batch)) dropfile(f);
      afterimport(filesof(j, 'K', batch), filesof(j, 'N', batch), bp);
    }
  }
  std::vector<std::string> received;
  for (const Line& l : j.lines)
    if (l.kind == 'R' && present(l.file) && std::find(received.begin(), received.end(), l.file) == received.end())
      received.push_back(l.file);
  if (ok && !received.empty()) {
    const auto p = processors().find(nt);
    // With no server row nt is 0 and known decides. The files stay, and settle() keeps their "R"
    // lines.
    if (!known || p == processors().end()) {
      log("no way to take the files received from " + j.box + "; they stay", 1);
      ok = false;
    } else {
      log("taking " + std::to_string(received.size()) + " files an earlier call received", 2);
      ServerInForce server(nt, rowfile, domain);
      InboundBatch b;
      p->second(*boxpar, received, journal, b);
      ok = importinbound(journal, *boxpar, b);
    }
  }
  journal.settle();
  return ok;
}

// The directories packets and TIC archives are unpacked in ("UNP" and six
// characters) that a run killed while unpacking left below dir.
void removeunpackdirs(const std::string& dir)
{
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(dospath(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    std::error_code ec2;
    // Three letters and six characters make nine. is_directory() follows links, so the test after
    // it keeps links out.
    if (n.size() == 9 && n.starts_with("UNP") && n.find('.') == std::string::npos &&
        it->is_directory(ec2) && !it->is_symlink(ec2))
      stale.push_back(it->path());
  }
  for (const fs::path& p : stale) {
    log("removing " + p.string() + ", left by an unpacker that did not get to its end", 2);
    fs::remove_all(p, ec);
  }
}

}  // namespace

InboundJournal::InboundJournal(std::string bfile, std::string box)
    : bfile_(std::move(bfile)), box_(std::move(box)), name_(spooldir() + bfile_ + ".INB")
{
}

bool InboundJournal::append(const std::string& line)
{
  // A new journal gets its server line first and in one piece, because recoverjournal() finds the
  // server by it. Mode 0600 leaves it readable to the owner alone.
  if (!existf(name_)) {
    std::error_code ec;
    fs::create_directories(dospathnew(spooldir()), ec);
    if (!replacefile(dospathnew(name_), "S\t" + box_ + "\n", 0600)) {
      log("cannot write " + name_, 1);
      return false;
    }
  }
  // Opened, written and closed for every line, with no buffer of the program's own, so an appended
  // line survives the process being killed right after.
  const int fd = ::open(dospath(name_).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    log("cannot open " + name_, 1);
    return false;
  }
  const std::string text = line + "\n";
  bool ok = true;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
  if (!ok) log("cannot write " + name_, 1);
  return ok;
}

void InboundJournal::received(const std::string& fn) { append("R\t" + fn); }

void InboundJournal::working(const std::string& fn) { append("T\t" + fn); }

void InboundJournal::note(char k, const std::string& batch, const std::string& fn)
{
  append(std::string(1, k) + "\t" + batch + (fn.empty() ? std::string() : "\t" + fn));
}

void InboundJournal::forget(const std::string& batch)
{
  if (!existf(name_)) return;
  Journal j = readjournal(name_);
  std::erase_if(j.lines, [&](const Line& l) { return l.batch == batch; });
  if (!replacefile(dospath(name_), render(j), 0600)) log("cannot write " + name_, 1);
}

// Must not run between the notes of a batch and its rename: a batch neither present nor noted
// counts as never made, and its lines are dropped.
void InboundJournal::settle()
{
  if (!existf(name_)) return;
  Journal j = readjournal(name_);
  Journal kept;
  kept.box = j.box.empty() ? box_ : j.box;
  std::set<std::string> live;
  for (const std::string& batch : batches(j)) {
    if (present(batch)) {
      live.insert(batch);
      continue;
    }
    // Imported: what it still names waits to go.
    if (!noted(j, batch)) continue;
    // One file left keeps all of the batch's lines, the "B" line too, without which the next
    // recovery would not clean up.
    for (const Line& l : j.lines)
      if (l.batch == batch && l.kind != 'B' && present(l.file)) live.insert(batch);
  }
  for (const Line& l : j.lines) {
    if (l.kind == 'R' || l.kind == 'T') {
      if (present(l.file)) kept.lines.push_back(l);
    } else if (live.count(l.batch)) {
      kept.lines.push_back(l);
    }
  }
  if (kept.lines.empty()) {
    safedeletefile(name_);
    return;
  }
  // kept is j.lines with some left out, so equal counts mean there is nothing to rewrite.
  if (kept.lines.size() != j.lines.size() && !replacefile(dospath(name_), render(kept), 0600))
    log("cannot write " + name_, 1);
}

bool importinbound(InboundJournal& journal, const BoxRec& bp, InboundBatch& b)
{
  if (b.buffers.empty()) {
    for (const std::string& f : b.consumed) dropfile(f);
    afterimport(b.spool, b.inbox, bp);
    journal.settle();
    return true;
  }
  std::string work, batch;
  if (!reservebatch(work, batch)) {
    log("no name for a batch", 1);
    return false;
  }
  // These lines go in before the work they describe, so whatever step is cut short, a recovery
  // knows the working file and, once the batch exists, which files go with it.
  journal.working(work);
  for (const std::string& f : b.consumed) journal.note('D', batch, f);
  for (const std::string& f : b.spool) journal.note('K', batch, f);
  for (const std::string& f : b.inbox) journal.note('N', batch, f);
  if (!join(b.buffers, work)) {
    log("joining the incoming buffers failed", 1);
    safedeletefile(work);
    return false;
  }
  // Filtered under the working name, so that a batch found by a recovery has already been through
  // the filter.
  callfilter(true, work);
  std::error_code ec;
  // The turning point: before the rename a recovery starts again from the received files, after it
  // from the batch.
  fs::rename(dospath(work), dospathnew(batch), ec);
  if (ec) {
    log("cannot rename " + work + ": " + ec.message(), 1);
    safedeletefile(work);
    return false;
  }
  // Needed once the import removes the batch: its absence then reads as imported, not as never
  // made.
  journal.note('B', batch);
  // Everything is in the batch now.
  for (const std::string& f : b.buffers) dropfile(f);
  for (const std::string& f : b.consumed) dropfile(f);
  b.buffers.assign(1, batch);
  const bool ok = importbatch(journal, batch, bp, b.spool, b.inbox);
  journal.settle();
  return ok;
}

void registerinboundprocessor(uint8_t nt, InboundProcessor p)
{
  if (p)
    processors()[nt] = std::move(p);
  else
    processors().erase(nt);
}

bool recoverinbound()
{
  removeunpackdirs(spooldir());
  removeunpackdirs(filepath + "TICK\\");
  const std::string dir = dospath(spooldir());
  std::vector<std::pair<std::string, std::string>> journals;
  std::error_code ec;
  // Listed in full before any is handled, since recovering rewrites and deletes journals in this
  // directory.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    std::error_code ec2;
    if (n.size() > 4 && fnupper(n.substr(n.size() - 4)) == ".INB" && it->is_regular_file(ec2))
      journals.emplace_back(spooldir() + n, n.substr(0, n.size() - 4));
  }
  std::sort(journals.begin(), journals.end());
  bool ok = true;
  for (const auto& [name, bfile] : journals) {
    try {
      // recoverjournal() stands left of &&, so it runs for each journal even after one has failed.
      ok = recoverjournal(name, bfile) && ok;
    } catch (const std::exception& e) {
      log("recovering " + name + " failed: " + e.what(), 1);
      ok = false;
    }
  }
  return ok;
}

// Processors must be registered again after this, or a recovery leaves received files where they
// are.
void resetinbound() { processors().clear(); }

}  // namespace dunrik
