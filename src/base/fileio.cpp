/*
 * Gives the program its DOS-style file services on Linux. Names are mapped by dospath before a
 * system call, but FileReplacement and replacefile expect a path already mapped. Program lookup
 * runs from firstword through search to searchlist, with a test function deciding which hit
 * counts. Whole files are written through FileReplacement: a work file takes the data, commit
 * renames it over the target, and an object destroyed before that removes its work file. Failures
 * come back in the return value; createmultipledirectories returns the entry that failed, so there
 * an empty string means success.
 */
#include "base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/resource.h"
#include "base/settings.h"
#include "platform/fileenv.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/system.h"

namespace dunrik {

namespace {

// An empty path fails without asking the system. stat follows links, so st describes the target,
// and a dangling link counts as missing.
bool statpath(const std::string& path, struct stat& st)
{
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Turns down directories only: devices and pipes pass as well, unlike in isexecutable, which
// insists on a plain file.
bool isregular(const std::string& path)
{
  struct stat st;
  return statpath(path, st) && !S_ISDIR(st.st_mode);
}

bool isexecutable(const std::string& path)
{
  struct stat st;
  return statpath(path, st) && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Blanks and tabs only: trim of base/strings.h would cut any control character.
std::string_view trim(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Lets callers pass a whole command line: " edit a.txt" yields "edit". A path that itself contains
// a blank is therefore cut at it.
std::string firstword(std::string_view fn)
{
  fn = trim(fn);
  return std::string(fn.substr(0, fn.find(' ')));
}

bool hasdir(std::string_view p)
{
  for (char c : p)
    if (isdirsepa(c) || c == ':') return true;
  return false;
}

// The first hit of name in the program's directory and along PATH.
std::string searchlist(const std::string& name, bool (*ok)(const std::string&))
{
  std::vector<std::string> dirs{ownexedir()};
  std::string path = getenv("PATH");
  std::size_t start = 0;
  // An empty part of PATH is skipped: "/a::/b" adds "/a" and "/b". The last part ends at
  // path.size(), so start becomes size + 1 and the loop stops.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) dirs.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& d : dirs) {
    std::string cand = dospath(adddirsepa(d) + name);
    if (ok(cand)) return cand;
  }
  return {};
}

std::string search(std::string_view fn, bool (*ok)(const std::string&))
{
  std::string word = firstword(fn);
  if (word.empty()) return {};
  // A name with a directory or drive part is tested at that one place; the program's directory and
  // PATH are for bare names.
  if (hasdir(word)) {
    std::string p = dospath(word);
    return ok(p) ? p : std::string();
  }
  return searchlist(word, ok);
}

// Writes all of data to fd; false (errno set) on a failure.
bool writeall(int fd, std::string_view data)
{
  while (!data.empty()) {
    // One write may take only part of the data, so the loop goes on with what is left.
    const ssize_t w = fileenv().write(fd, data.data(), data.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    // Nothing written and no error would loop forever; EIO gives the caller a cause to report.
    if (w == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

// The rights a file keeps: those of an existing file, else fallback.
mode_t keptperms(const std::string& path, mode_t fallback)
{
  struct stat st;
  return statpath(path, st) ? (st.st_mode & 07777) : fallback;
}

}  // namespace

mode_t createperms(TCreateMode cm)
{
  // Indexed by the mode's value, so the order must follow the order of TCreateMode. A value
  // outside the range gets the tightest rights, 0600.
  static const mode_t perms[] = {0600, 0700, 0640, 0750, 0660, 0770, 0644, 0755, 0666, 0777};
  return cm >= cmUser && cm <= cmAllRWE ? perms[cm] : 0600;
}

std::string basetemppath()
{
  // The configured directory as a Linux path: its users open the names
  // they make with it directly.
  std::string p = !temppath.empty() && ispath(temppath) ? dospath(temppath) : privatetempdir();
  // Stays empty when there is no directory at all; tempextfile tests for that before it builds a
  // name.
  return p.empty() ? p : adddirsepa(p);
}

// ------------------------------------------------------ creating, opening

bool dwrewrite(DosFile& f, std::uint32_t recsize, TCreateMode cm)
{
  // The rights are set a second time by chmod, because the umask can take bits away when a file is
  // created, while chmod sets them exactly.
  return f.rewrite(recsize, createperms(cm)) && setaccessmode(f.name(), cm);
}

bool dwrewrite(DosFile& f, TCreateMode cm) { return dwrewrite(f, 128, cm); }

bool dwrewrite(TextFile& f, TCreateMode cm)
{
  return f.rewrite(createperms(cm)) && setaccessmode(f.name(), cm);
}

bool setaccessmode(const std::string& fn, TCreateMode cm)
{
  return ::chmod(dospath(fn).c_str(), createperms(cm)) == 0;
}

bool resetfm(DosFile& f, int fm) { return f.reset(1, fm); }

bool makefile(const std::string& fn)
{
  DosFile f(fn);
  bool ok = f.rewrite(1) && f.close();
  // Reads off the pending result, so that a failure here does not turn up in a later, unrelated
  // check.
  ioresult();
  return ok;
}

bool existf(const std::string& fn) { return isregular(dospath(fn)); }

// ------------------------------------------------------------ error texts

std::string ioerror(int code, const std::string& otxt)
{
  // Without a language file open (the command-line tools, the start before
  // it is read) the texts are plain English.
  static constexpr std::pair<int, const char*> kTexts[] = {
      {2, "File not found"},
      {3, "Invalid directory"},
      {4, "Too many open files"},
      {5, "Access denied"},
      {7, "Memory control blocks destroyed"},
      {8, "Not enough memory"},
      {10, "Invalid environment"},
      {11, "Invalid format"},
      {15, "Invalid drive"},
      {16, "Cannot remove directory"},
      {18, "Error while searching files"},
      {101, "Disk full"},
      {102, "File name missing"},
      {103, "File not open"},
      {104, "File not open for reading"},
      {105, "File not open for writing"},
      {150, "Medium is write-protected"},
      {152, "Device not ready"},
      {154, "Read error (disk damaged)"},
      {156, "Read error (disk damaged)"},
      {157, "Medium is not formatted correctly"},
      {158, "Medium is not formatted correctly"},
      {159, "Printer not ready"},
      {162, "Hardware error"},
      {209, "Error in .OVR file"},
  };
  const auto* t = std::find_if(std::begin(kTexts), std::end(kTexts), [code](const auto& e) { return e.first == code; });
  // A code missing from the table gets the caller's text at once; the language file is asked only
  // for codes listed above.
  if (t == std::end(kTexts)) return otxt;
  if (resisopen()) {
    std::string text = getres2(kIoErrorTexts, code);
    freeres();
    // A resource text that begins with "fehlt" is passed over in favour of the English one.
    if (!text.starts_with("fehlt")) return text;
  }
  return t->second;
}

std::string errorcause(const std::exception& e)
{
  // Only the full disk: other kinds use their codes for other things (a
  // tool's exit code, a socket's errno).
  return diskfull(e) ? ioerror(101, e.what()) : e.what();
}

bool diskfull(const std::exception& e)
{
  // The code counts only in an exception derived from Error; for any other type the cast gives
  // null and the answer is false.
  const auto* err = dynamic_cast<const Error*>(&e);
  return err && err->code() == 101;
}

// -------------------------------------------------------- paths and names

void fsplit(std::string_view path, std::string& dir, std::string& name, std::string& ext)
{
  // Walks back to the last separator, or to the colon of a drive prefix. "dir/a.tar.gz" gives
  // "dir/", "a.tar" and ".gz"; "C:X.TXT" gives "C:", "X" and ".TXT". The directory keeps its
  // separator and the extension its dot, so joining the three gives the path again.
  std::size_t cut = path.size();
  while (cut > 0 && !isdirsepa(path[cut - 1]) && !(cut == 2 && path[1] == ':')) --cut;
  // The path must not be a view into one of the output strings: dir is overwritten here while path
  // is still needed below.
  dir = path.substr(0, cut);
  std::string_view rest = path.substr(cut);
  std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) dot = rest.size();
  name = rest.substr(0, dot);
  ext = rest.substr(dot);
}

std::string getbarefilename(std::string_view p)
{
  std::string d, n, e;
  fsplit(p, d, n, e);
  return n;
}

std::string adddirsepa(std::string_view p)
{
  // An empty name stays empty, since a separator alone would turn "no directory" into the root.
  if (p.empty() || isdirsepa(p.back())) return std::string(p);
  if (p.size() == 2 && p[1] == ':') {
    // Drives do not exist here: every drive's current directory is ours.
    char buf[PATH_MAX];
    return adddirsepa(::getcwd(buf, sizeof buf) ? buf : ".");
  }
  // The separator follows the spelling already in use: "a/b" becomes "a/b/", while "a\b" and plain
  // "ab" get a backslash.
  bool slashes = p.find('/') != std::string_view::npos && p.find('\\') == std::string_view::npos;
  return std::string(p) + (slashes ? '/' : '\\');
}

std::string includetrailingpathdelimiter(std::string_view s)
{
  // The one difference from adddirsepa: an empty text becomes a lone backslash here.
  if (s.empty()) return "\\";
  return isdirsepa(s.back()) ? std::string(s) : adddirsepa(s);
}

void adddir(std::string& fn, std::string_view dir)
{
  std::string d, n, e;
  fsplit(fn, d, n, e);
  // A name that already has a directory or just a drive part, such as "C:X", is left as it is.
  if (d.empty()) fn = adddirsepa(dir) + fn;
}

bool isdosdevice(std::string_view s)
{
  std::string u = fnupper(s);
  return (!u.empty() && u.back() == '$') || u == "CON" || u == "AUX" || u == "NUL" ||
         u == "PRN" || u.starts_with("COM") || u.starts_with("LPT");
}

bool validfilename(const std::string& name)
{
  if (name.empty() || name.find_first_of("*?&") != std::string::npos) return false;
  std::string path = dospath(name);
  struct stat st;
  // lstat looks at the entry itself, so a link whose target is gone still counts as an existing
  // name.
  if (::lstat(path.c_str(), &st) == 0) return true;
  // Probe by creating it; O_EXCL makes sure only our own probe is removed.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return ::unlink(path.c_str()) == 0;
}

bool ispath(const std::string& fname)
{
  // No name stands for the current directory. Callers that want a real name, such as tempextfile,
  // test for empty themselves.
  if (fname.empty()) return true;
  struct stat st;
  return statpath(dospath(fname), st) && S_ISDIR(st.st_mode);
}

// ------------------------------------------------------- finding programs

std::string findfile(std::string_view fn) { return search(fn, isregular); }

std::string findexecutable(std::string_view fn)
{
  std::string word = firstword(fn);
  // COPY is handed back as typed, without looking for a file of that name.
  if (fnupper(word) == "COPY") return word;
  std::string d, n, e;
  fsplit(word, d, n, e);
  // A name with an extension is looked for only under exactly that name.
  if (!e.empty()) return search(word, isexecutable);
  // Each suffix goes through the whole search list before the next is tried, so an ".exe" late in
  // PATH wins over a ".com" in the program's own directory.
  for (const char* suffix : {"", ".exe", ".com", ".bat"}) {
    std::string r = search(word + suffix, isexecutable);
    if (!r.empty()) return r;
  }
  return {};
}

bool executableexists(std::string_view fn) { return !findexecutable(fn).empty(); }

// ------------------------------ copying, deleting, renaming, directories

bool copyfile(const std::string& srcfn, const std::string& destfn)
{
  std::string src = dospath(srcfn), dest = dospath(destfn);
  int in = fileenv().open(src, O_RDONLY);
  if (in < 0) return false;
  struct stat sst, dst;
  if (::fstat(in, &sst) != 0 || S_ISDIR(sst.st_mode)) {
    fileenv().close(in);
    return false;
  }
  // A destination that is no plain file (a device, a pipe) is written in
  // place; anything else is replaced whole.
  const bool direct = ::stat(dest.c_str(), &dst) == 0 && !S_ISREG(dst.st_mode);
  std::optional<FileReplacement> repl;
  int out;
  if (direct) {
    out = fileenv().open(dest, O_WRONLY | O_TRUNC);
  } else {
    // An existing destination keeps its own rights; a new one takes those of the source.
    repl.emplace(dest, keptperms(dest, sst.st_mode & 07777));
    out = repl->fd();
  }
  if (out < 0) {
    fileenv().close(in);
    return false;
  }
  std::vector<char> buf(65536);
  bool ok = true;
  for (;;) {
    ssize_t r = fileenv().read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    // A read error must clear ok before the loop ends; otherwise a copy cut short would be
    // committed as complete.
    if (r < 0) ok = false;
    if (r <= 0) break;
    const std::string_view piece(buf.data(), static_cast<std::size_t>(r));
    ok = direct ? writeall(out, piece) : repl->write(piece);
    if (!ok) break;
  }
  fileenv().close(in);
  // The close comes first in the condition, so the descriptor is released even when the copy
  // failed, and a late write error seen at close counts too.
  if (direct) return fileenv().close(out) == 0 && ok;
  // Without the commit, repl removes its work file on leaving and the old destination remains.
  return ok && repl->commit();
}

// Opens the work file that will become path. The object is usable even when this fails: error_ is
// then set, and write and commit return false.
FileReplacement::FileReplacement(std::string path, mode_t perms, std::string work)
    : path_(std::move(path)), work_(std::move(work))
{
  if (work_.empty()) {
    // The work file lies beside the target, because a rename cannot cross file systems. mkostemp
    // replaces the X's in place, so work_ afterwards holds the real name.
    work_ = path_ + ".XXXXXX";
    fd_ = ::mkostemp(work_.data(), O_CLOEXEC);
  } else {
    // With a fixed work name, a copy left by an earlier run has to go first, or the O_EXCL below
    // would refuse to create the file.
    fileenv().remove(work_);
    fd_ = fileenv().open(work_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd_ < 0) {
    // Zero in error_ means no error, so a failure that left errno at zero is recorded as EIO.
    error_ = errno ? errno : EIO;
    done_ = true;  // nothing to remove
  } else if (::fchmod(fd_, perms) != 0) {
    fail();
  }
}

FileReplacement::~FileReplacement()
{
  // done_ is set when the work file has been renamed or never came into being; in both cases there
  // is nothing left to close or remove.
  if (done_) return;
  if (fd_ >= 0) fileenv().close(fd_);
  fileenv().remove(work_);
}

bool FileReplacement::fail()
{
  // The first error is kept, since later ones may only follow from it. Returning false lets
  // callers end with this call.
  if (error_ == 0) error_ = errno ? errno : EIO;
  return false;
}

bool FileReplacement::write(std::string_view data)
{
  // After one failed write nothing more is accepted, so a file with a gap in it can never be
  // committed.
  if (error_ != 0 || done_) return false;
  return writeall(fd_, data) || fail();
}

bool FileReplacement::commit()
{
  if (error_ != 0 || done_) return false;
  // The data must be on the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (fileenv().sync(fd_) != 0) return fail();
  const int fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again if the
  // close reports an error.
  fd_ = -1;
  if (fileenv().close(fd) != 0) return fail();
  if (fileenv().rename(work_, path_) != 0) return fail();
  done_ = true;
  // The new name reaches the disk too; a failure here leaves the file
  // whole and is not reported.
  const std::size_t slash = path_.rfind('/');
  // The directory holding the name: "x" gives ".", "/x" gives "/" and "/a/x" gives "/a".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fileenv().sync(dfd);
    fileenv().close(dfd);
  }
  return true;
}

bool replacefile(const std::string& path, std::string_view text, mode_t perms, const std::string& work)
{
  FileReplacement r(path, perms, work);
  // If either step fails, the destructor of r removes the work file and path keeps its former
  // content.
  return r.write(text) && r.commit();
}

bool replacelines(const std::string& fn, const std::vector<std::string>& lines, mode_t perms)
{
  std::string text;
  // The last line gets its line end too; an empty list writes an empty file.
  for (const std::string& l : lines) text += l + "\r\n";
  return replacefile(dospath(fn), text, perms);
}

void erase_mask(std::string_view s)
{
  std::string d, n, e;
  fsplit(s, d, n, e);
  std::string dir = dospath(d);
  // The names found carry no directory, so it is put before each. An empty one stays empty, as a
  // slash alone would point at the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (const DosSearchRec& r : dosfind(s, faAnyFile))
    if (!(r.attr & faDirectory)) ::unlink((dir + r.name).c_str());
}

// Moves the file rather than copying it: after success n no longer exists. newext brings its own
// dot, so "X.CFG" with ".bak" becomes "X.BAK".
bool makebak(const std::string& n, std::string_view newext)
{
  std::string src = dospath(n);
  if (!isregular(src)) return false;
  std::string d, name, e;
  fsplit(n, d, name, e);
  std::string bak = dospath(d + name + fnupper(newext));
  struct stat st;
  if (::lstat(bak.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    ::chmod(bak.c_str(), (st.st_mode & 07777) | S_IWUSR);
    if (::unlink(bak.c_str()) != 0) return false;
  }
  return ::rename(src.c_str(), bak.c_str()) == 0;
}

std::string createmultipledirectories(std::string_view path)
{
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string_view::npos) end = path.size();
    std::string entry(path.substr(start, end - start));
    if (entry.size() > 1 && isdirsepa(entry.back())) entry.pop_back();
    // mkdir makes one level only, so a parent must be listed before its child, as in "A;A\B". A
    // directory that exists already is no failure; any other error stops here, with the later
    // entries untried.
    if (!entry.empty() && ::mkdir(dospath(entry).c_str(), 0700) != 0 && !ispath(entry)) return entry;
    start = end + 1;
  }
  return {};
}

// -------------------------------------------------------- temporary names

std::string tempextfile(std::string path, std::string_view startnamewith, std::string_view ext)
{
  if (path.empty() || !ispath(path)) path = basetemppath();
  if (path.empty()) return {};
  path = adddirsepa(path);
  static std::mt19937 rng{std::random_device{}()};
  unsigned first = std::uniform_int_distribution<unsigned>(0, 9999)(rng);
  // Every name of the pattern is tried at most once, from a random start.
  for (unsigned k = 0; k < 10000; ++k) {
    char digits[8];
    // Wraps round at the end of the range: with first at 9998, the fourth try (k = 3) is "0001".
    std::snprintf(digits, sizeof digits, "%04u", (first + k) % 10000);
    std::string name = path + std::string(startnamewith) + digits + std::string(ext);
    int fd = ::open(dospath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      // The empty file stays behind to reserve the name; removing it is up to the caller. The name
      // is returned as built, not as mapped by dospath.
      return name;
    }
    // Only a name already taken is worth another try; a missing right or a full disk would fail
    // for the other numbers too.
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string tempfile(std::string path) { return tempextfile(std::move(path), "", ".tmp"); }

// --------------------------------------- sizes, times, directories, drives

std::int64_t _filesize(std::string_view fn)
{
  // A plain name is one stat of its mapped path; only a wildcard (or a name
  // that maps to nothing, e.g. differing in case) needs the directory search.
  if (fn.find_first_of("*?") == std::string_view::npos && !fn.empty() && !isdirsepa(fn.back())) {
    struct stat st;
    const std::string p = dospath(fn);
    if (!p.empty() && ::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
  }
  auto found = dosfind(fn, faAnyFile);
  // A missing file and an empty one both give 0. For a wildcard it is the size of the first match,
  // not the sum; filemasksize adds them up.
  return found.empty() ? 0 : found.front().size;
}

std::uint32_t filetime(std::string_view fn)
{
  auto found = dosfind(fn, faAnyFile);
  return found.empty() ? 0 : found.front().time;
}

bool setfiletime(const std::string& fn, std::uint32_t newtime)
{
  // Opened without O_CREAT, so a missing file is a failure and is not created.
  int fd = ::open(dospath(fn).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct timespec ts[2];
  // Access and modification time are both set to the same moment.
  ts[0].tv_sec = ts[1].tv_sec = dosunpacktime(newtime);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  bool ok = ::futimens(fd, ts) == 0;
  return ::close(fd) == 0 && ok;
}

std::int64_t filemasksize(std::string_view mask)
{
  std::int64_t sum = 0;
  for (const DosSearchRec& r : dosfind(mask, faAnyFile)) sum += r.size;
  return sum;
}

std::int64_t directorysize(std::string_view dir) { return filemasksize(adddirsepa(dir) + "*.*"); }

bool isemptydir(std::string_view path)
{
  // Asks without the hidden and directory bits, so a directory holding nothing but subdirectories
  // counts as empty.
  return dosfind(adddirsepa(path) + "*.*", faArchive).empty();
}

std::string alldrives()
{
  // Collects the letters whose drive type is not 0, in ascending order: with only A and C present
  // the result is "AC".
  std::string r;
  for (char c = 'A'; c <= sysgetmaxdrive(); ++c)
    if (sysgetdrivetype(c) != 0) r += c;
  return r;
}

}  // namespace dunrik
