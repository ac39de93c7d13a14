/*
 * Carries fetched mails from temporary files through a numbered spool directory into the message
 * base, and takes sent messages out of the outgoing buffer. On the fetch side, recover settles
 * what an earlier call left, nextname and store add one file per mail, commit turns the files into
 * a single batch and imports it, and finished closes the batch once the server has been told. On
 * the send side, clearsent rewrites the buffer, while small record files beside it let a later
 * call settle a run that was cut off. Both sides rely on renames, so an interruption leaves a
 * state the next call can recognise.
 */
#include "netcall/mailspool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <set>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"
#include "msgbase/import.h"
#include "netcall/ncservices.h"
#include "netcall/netfailure.h"
#include "platform/path.h"
#include "platform/fileenv.h"
#include "msgformat/header.h"
#include "transport/socketnetcall.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

constexpr const char* badge = "mailspool";
void log(const std::string& text, int level) { debuglog(badge, text, level); }

// The number of a stored file's name ("12.mail" -> 12), -1 for any other.
int64_t numberof(const std::string& name, const std::string& ext)
{
  // A bare extension is no stored file: something must stand before it.
  if (name.size() <= ext.size() || !endswithnocase(name, ext)) return -1;
  const std::string n = name.substr(0, name.size() - ext.size());
  // Nine digits at most keep the value within 32 bits, and the digits-only test means stoll cannot
  // throw.
  if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(n);
}

void removefile(const std::string& native)
{
  // Errors are dropped on purpose: a file that is already gone counts as removed.
  std::error_code ec;
  fs::remove(native, ec);
}

}  // namespace

// The text goes to "<target>.new" first and is then renamed over the target, so a reader finds the
// old content or the new, not a half-written file. On failure the target keeps its old content.
bool writefileatomic(const std::string& fn, const std::string& text)
{
  const std::string target = dospathnew(fn);
  const std::string tmp = target + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushed before the test, so that a write error such as a full disk shows up while the target
    // is still untouched.
    out.flush();
    if (!out) {
      out.close();
      removefile(tmp);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    removefile(tmp);
    return false;
  }
  return true;
}

// Gives the first matching field of the header only, ignoring case; a folded continuation line is
// not joined. Empty stands for a missing field as well as for one without a value.
std::string headervalue(const std::string& fn, const std::string& name)
{
  std::ifstream in(dospath(fn), std::ios::binary);
  const std::string want = name + ":";
  std::string line;
  while (std::getline(in, line)) {
    // Without this the blank line that ends a CRLF header would not look empty, and the search
    // would run on into the body.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if (startswithnocase(line, want)) return trim(std::string_view(line).substr(want.size()));
  }
  return {};
}

bool clearsent(const std::string& ppfile, const std::string& box, const std::vector<std::string>& notsent)
{
  if (!clearunversandt(ppfile, box, notsent)) return false;
  // The messages that stay take the buffer's place in one step.
  const std::string unsent = ownpath + "UNSENT.PP";
  std::error_code ec;
  // With no UNSENT.PP nothing stays to be sent, and the buffer goes. Only the rename can set ec,
  // so the copy below is tried just when it failed, for instance across file systems.
  if (existf(unsent)) fs::rename(dospath(unsent), dospathnew(ppfile), ec);
  else safedeletefile(ppfile);
  if (ec && copyfile(dospath(unsent), dospathnew(ppfile))) {
    _era(unsent);
    ec.clear();
  }
  if (ec) log("cannot move " + unsent + " to " + ppfile + ": " + ec.message(), 1);
  return !ec;
}

// Replaces the extension: "BOX.PP" with ".SNT" gives "BOX.SNT". A dot that belongs to a directory
// does not count, so "A.B\BOX" gives "A.B\BOX.SNT".
std::string bufferrecord(const std::string& ppfile, const std::string& ext)
{
  const std::size_t dot = ppfile.find_last_of('.');
  const std::size_t sep = ppfile.find_last_of("\\/");
  return (dot == std::string::npos || (sep != std::string::npos && dot < sep) ? ppfile : ppfile.substr(0, dot)) + ext;
}

bool marksentbuffer(const std::string& ppfile)
{
  std::error_code ec;
  fs::rename(dospath(ppfile), dospathnew(bufferrecord(ppfile, ".SPP")), ec);
  if (ec) log("cannot rename " + ppfile + ": " + ec.message(), 1);
  return !ec;
}

void settlesentbuffer(const std::string& ppfile, const std::string& box)
{
  const std::string sent = bufferrecord(ppfile, ".SPP");
  if (!existf(sent)) return;
  log(sent + ": the peer took these messages", 3);
  // Erased only once the flags are cleared; otherwise the ".SPP" file stays and a later call tries
  // again.
  if (clearunversandt(sent, box)) _era(sent);
}

std::string zmodemsendrecord() { return dospathnew(ownpath + "ZMRESUME.DAT"); }

// One line per job: the file, then its message ids, separated by tabs. settlejobs reads this
// format back, so the two must change together.
bool writejobs(const std::string& record, const std::vector<QueuedJob>& jobs)
{
  std::string list;
  for (const QueuedJob& j : jobs) {
    list += j.file;
    for (const std::string& id : j.ids) list += "\t" + id;
    list += "\r\n";
  }
  if (writefileatomic(record, list)) return true;
  log("cannot write " + record, 1);
  return false;
}

bool settlejobs(const std::string& record, const std::string& ppfile, const std::string& box, bool allwent)
{
  if (!existf(record)) return true;
  std::string text;
  std::set<std::string> went, stays;
  if (readwholefile(dospath(record), text)) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream fields(line);
      std::string file, id;
      if (!std::getline(fields, file, '\t')) continue;
      // A job file that still exists was not taken, unless the caller knows that everything went;
      // a vanished one counts as taken.
      std::set<std::string>& into = !allwent && existf(file) ? stays : went;
      while (std::getline(fields, id, '\t'))
        if (!id.empty()) into.insert(formmsgid(id));
    }
  }
  std::size_t done = 0;
  std::vector<std::string> notsent;
  if (existf(ppfile))
    forbufferheaders(ppfile, true, [&](const THeader& hd) {
      const std::string id = formmsgid(hd.msgid);
      // In doubt a message stays: one without an id, or one whose id is also in a job that did not
      // go, is not counted as sent.
      if (!hd.msgid.empty() && went.count(id) && !stays.count(id))
        ++done;
      else
        notsent.push_back(hd.msgid);
    });
  if (done > 0) {
    log(std::to_string(done) + " messages were taken before the call broke off", 2);
    // Leaving here keeps the record, so the next call can settle it again.
    if (!clearsent(ppfile, box, notsent)) return false;
  }
  safedeletefile(record);
  return true;
}

bool outgoingtorfc(const BoxRec& bp, const std::string& ppfile, const std::string& dest, bool smtp)
{
  makemimetypcfg();
  TTORVIK t;
  t.ppp = t.smtp = smtp;
  t.makeqp = mimeqp;
  t.rfc1522 = rfc1522;
  t.mailuser = t.newsuser = t.fileuser = bp.username;
  std::string source = ppfile;
  const bool filtered = outfilter(source);
  t.source = source;
  t.dest = dest;
  t._from = bp.pointname;
  t._to = bp.boxname;
  bool ok = true;
  try {
    t.ztou();
  } catch (const std::exception& e) {
    log(std::string("conversion failed: ") + e.what(), 1);
    ok = false;
  }
  // Runs after a failed conversion too, since the exception was caught above.
  if (filtered) _era(source);
  return ok;
}

// Searches the lines first to last, both included, up to the first empty line. Angle brackets are
// taken off, so "<a@b>" gives "a@b".
std::string messageid(const std::vector<std::string>& lines, std::size_t first, std::size_t last)
{
  for (std::size_t i = first; i <= last && i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.empty()) break;
    if (startswithnocase(l, "Message-ID:")) {
      std::string id = trim(std::string_view(l).substr(11));
      if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
      return id;
    }
  }
  return {};
}

std::string forcedboard(const BoxRec& bp)
{
  std::string board = "1/" + bp.username;
  if (userboxname) board += "/" + bp.boxname;
  const std::size_t at = board.find('@');
  if (at != std::string::npos) board.erase(at);
  return board;
}

MailSpool::MailSpool(const std::string& bfile, std::string ext)
    : dir_(ownpath + "SPOOL\\" + bfile + ".INC\\"), ext_(std::move(ext))
{
}

// Must run before a fetch. IMPORT.ZER means the batch was complete, so it is imported again;
// stored files without it are dropped to be fetched anew; PENDING alone means an import whose
// mails the server may not have been told about.
bool MailSpool::recover(const std::string& box)
{
  const std::string native = dospathnew(dir_);
  std::error_code ec;
  fs::create_directories(native, ec);
  if (!fs::is_directory(native, ec)) {
    log("cannot make " + native, 1);
    return false;
  }
  for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (endswithnocase(n, ".tmp") || endswithnocase(n, ".new")) removefile(it->path().string());
  }
  const bool committed = existf(dir_ + "IMPORT.ZER");
  haspending_ = existf(dir_ + "PENDING");
  if (committed) {
    // The stored files are in the batch.
    for (const std::string& fn : stored()) drop(fn);
    log("importing the batch an earlier call left", 2);
    if (!importbatch(box, {})) return false;
  } else if (!stored().empty()) {
    // A fetch that was cut off before its commit: the server still offers
    // these mails as new.
    log("dropping " + std::to_string(stored().size()) + " files of a fetch that was cut off", 2);
    for (const std::string& fn : stored()) drop(fn);
    // commit writes PENDING before it converts, so it may list the mails just dropped; kept, it
    // would pass them off as imported.
    if (haspending_) removefile(native + "PENDING");
    haspending_ = false;
  }
  pending_.clear();
  if (haspending_) {
    std::ifstream in(native + "PENDING", std::ios::binary);
    pending_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return true;
}

void MailSpool::finished()
{
  removefile(dospathnew(dir_) + "PENDING");
  pending_.clear();
  haspending_ = false;
}

// Creating the temporary file reserves the number. The number is at least first, but moves past
// those in use: with 12.mail and 15.tmp present, a first of 3 yields 16.
std::string MailSpool::nextname(int32_t first, std::string& tmpname)
{
  const std::string native = dospathnew(dir_);
  if (next_ < 0) {
    // Past every number a stored or temporary file has now.
    next_ = 0;
    std::error_code ec;
    for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      // Names that are not numbers give -1 + 1 = 0 and so do not raise the maximum.
      next_ = std::max({next_, numberof(n, ext_) + 1, numberof(n, ".tmp") + 1});
    }
  }
  for (int64_t n = std::max<int64_t>(first, next_);; ++n) {
    const std::string base = std::to_string(n);
    const std::string tmp = native + base + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) ::close(fd);
    // lstat also sees a dangling link, so such a name counts as taken.
    struct stat st;
    if (fd >= 0 && ::lstat((native + base + ext_).c_str(), &st) == 0) {
      ::unlink(tmp.c_str());
      continue;
    }
    // A temporary file that cannot be made is reported by its writer.
    next_ = n + 1;
    tmpname = dir_ + base + ".tmp";
    return dir_ + base + ext_;
  }
}

// Does not replace an existing file; on failure the temporary file is left for the caller to drop.
bool MailSpool::store(const std::string& tmpname, const std::string& name)
{
  const std::string from = dospathnew(tmpname), to = dospathnew(name);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system without that kind of rename: a link, which never
  // replaces either.
  if ((errno == EINVAL || errno == ENOSYS) && ::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  log("cannot store " + name + ": " + std::strerror(errno), 1);
  return false;
}

void MailSpool::drop(const std::string& name)
{
  if (!name.empty()) removefile(dospathnew(name));
}

std::vector<std::string> MailSpool::stored() const
{
  std::vector<std::pair<int64_t, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(dospathnew(dir_), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    const int64_t nr = numberof(n, ext_);
    if (nr >= 0) found.emplace_back(nr, dir_ + n);
  }
  // Sorted by number, so 9 comes before 10, which sorting by name would reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> r;
  for (auto& f : found) r.push_back(f.second);
  return r;
}

// The rename to IMPORT.ZER is the turning point: cut off before it, recover drops the files; after
// it, recover imports the batch. Hence the stored files go only after the rename. False means the
// import failed; earlier failures throw.
bool MailSpool::commit(const std::string& box, const std::string& pendingtext,
                       const std::function<void(const std::string&, const std::string&)>& convert,
                       const std::string& forceboard)
{
  // What keeps the batch (a full disk, above all) fails the call loudly:
  // the front end tells it in a box and the report.
  if (!writefileatomic(dir_ + "PENDING", pendingtext)) throw ESpoolError(dir_ + "PENDING", errno ? errno : EIO);
  pending_ = pendingtext;
  haspending_ = true;
  const std::vector<std::string> files = stored();
  // Nothing new to import still counts as success, and PENDING stays until finished, as when a
  // POP3 call only has mails to delete.
  if (files.empty()) return true;
  const std::string tmp = dir_ + "IMPORT.tmp";
  drop(tmp);
  convert(dir_ + "*" + ext_, tmp);
  if (!existf(tmp) && !makefile(tmp)) throw ESpoolError(tmp, errno ? errno : EIO);
  callfilter(true, tmp);
  std::error_code ec;
  fs::rename(dospath(tmp), dospathnew(dir_ + "IMPORT.ZER"), ec);
  if (ec) throw ESpoolError(dir_ + "IMPORT.ZER", ec.value());
  for (const std::string& fn : files) drop(fn);
  return importbatch(box, forceboard);
}

bool MailSpool::importbatch(const std::string& box, const std::string& forceboard)
{
  const std::string batch = dir_ + "IMPORT.ZER";
  // forcerecipient is shared state: it is replaced for this import only, and an empty forceboard
  // leaves it alone.
  const std::string before = forcerecipient;
  if (!forceboard.empty()) forcerecipient = forceboard;
  const int32_t had = inmsgs;
  const bool ok = puffereinlesen(batch, box, false, false, true, pf_movetobad, true);
  forcerecipient = before;
  // Adds the earlier count to what the import left in inmsgs: 3 before and 5 after make 8.
  if (ok) inmsgs += had;
  log(std::string("import of ") + batch + (ok ? " done" : " failed"), ok ? 3 : 1);
  // Why it failed (a full disk) is read in the report too.
  if (!ok && !importfailure.empty()) NetReport::add('%', importfailure);
  return ok;
}

}  // namespace dunrik
