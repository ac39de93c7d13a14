#include "database/dbfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "database/dberror.h"

namespace dunrik {

// Whole pages of one file (by device and inode), shared by the DbFiles
// open on it. Only full pages are held: a page at the end of the file is
// read from the file, so that the cache never has to follow the size.
struct PageCache {
  static constexpr int64_t kPage = 4096;
  struct Page {
    uint8_t b[kPage];
  };
  int users = 0;  // DbFiles that read through it
  std::unordered_map<int64_t, std::unique_ptr<Page>> pages;
};

namespace {

// Pages held in all caches together: at most 16 MiB.
constexpr size_t kMaxPages = 4096;
size_t heldpages = 0;

std::map<std::pair<dev_t, ino_t>, PageCache>& caches()
{
  static std::map<std::pair<dev_t, ino_t>, PageCache> m;
  return m;
}

// The DbFiles that hold a reserve at their file's end, by file.
std::map<std::pair<dev_t, ino_t>, DbFile*>& tails()
{
  static std::map<std::pair<dev_t, ino_t>, DbFile*> m;
  return m;
}

// Another DbFile is about to open the file at path: a reserve held on it
// goes first (that open may cut or empty the file, or recover it from
// its size).
void release_tail_of(const std::string& path)
{
  if (tails().empty()) return;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  auto it = tails().find({st.st_dev, st.st_ino});
  if (it == tails().end()) return;
  try {
    it->second->tail_release();
  } catch (const DbError&) {
    // The holder's file stays failed; its next write says so.
  }
}

PageCache* findcache(dev_t dev, ino_t ino)
{
  if (caches().empty()) return nullptr;
  auto it = caches().find({dev, ino});
  return it == caches().end() ? nullptr : &it->second;
}

// Drops the pages from page first on (to the end: last -1).
void droppages(PageCache& c, int64_t first, int64_t last)
{
  for (auto it = c.pages.begin(); it != c.pages.end();) {
    if (it->first >= first && (last < 0 || it->first <= last)) {
      it = c.pages.erase(it);
      --heldpages;
    } else {
      ++it;
    }
  }
}

// Reads the whole page nr; nullptr when the file ends inside it or a read
// fails (the caller reads from the file then).
PageCache::Page* loadpage(PageCache& c, int fd, int64_t nr)
{
  if (auto it = c.pages.find(nr); it != c.pages.end()) return it->second.get();
  auto page = std::make_unique<PageCache::Page>();
  size_t got = 0;
  while (got < sizeof page->b) {
    const ssize_t r = fileenv().pread(fd, page->b + got, sizeof page->b - got, nr * PageCache::kPage + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return nullptr;
    got += static_cast<size_t>(r);
  }
  if (heldpages >= kMaxPages) {
    if (c.pages.empty()) return nullptr;
    c.pages.erase(c.pages.begin());
    --heldpages;
  }
  ++heldpages;
  return c.pages.emplace(nr, std::move(page)).first->second.get();
}

}  // namespace

void DbFile::usecache()
{
  if (fd_ < 0 || cache_) return;
  cache_ = &caches()[{dev_, ino_}];
  ++cache_->users;
}

void DbFile::wrote(int64_t pos, const void* buf, size_t n, bool written)
{
  PageCache* c = cache_ ? cache_ : findcache(dev_, ino_);
  if (!c || c->pages.empty() || n == 0) return;
  const int64_t first = pos / PageCache::kPage, last = (pos + static_cast<int64_t>(n) - 1) / PageCache::kPage;
  if (!written) return droppages(*c, first, last);
  for (int64_t nr = first; nr <= last; ++nr) {
    auto it = c->pages.find(nr);
    if (it == c->pages.end()) continue;
    const int64_t from = std::max(pos, nr * PageCache::kPage);
    const int64_t to = std::min(pos + static_cast<int64_t>(n), (nr + 1) * PageCache::kPage);
    std::memcpy(it->second->b + (from - nr * PageCache::kPage), static_cast<const uint8_t*>(buf) + (from - pos),
                static_cast<size_t>(to - from));
  }
}

DbFile::~DbFile()
{
  close();
}

int DbFile::open(const std::string& path, bool create, bool exclusive, int mode)
{
  close();
  failcode_ = 0;
  release_tail_of(path);
  int flags = O_RDWR | O_CLOEXEC;
  if (create) flags |= O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  int fd = fileenv().open(path, flags, static_cast<mode_t>(mode));
  if (fd < 0) return doserror(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fileenv().close(fd);
    return 5;
  }
  fd_ = fd;
  path_ = path;
  mapsafe_ = -1;
  noroom_until_ = 0;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  // An existing file emptied by the open: no page of it holds any more.
  if (create && !exclusive)
    if (PageCache* c = findcache(dev_, ino_)) droppages(*c, 0, -1);
  return 0;
}

int DbFile::close()
{
  if (fd_ < 0) return 0;
  try {
    tail_release();
  } catch (const DbError&) {
    // The file keeps its reserve: the table's mark asks for the repair.
  }
  if (cache_ && --cache_->users == 0) {
    droppages(*cache_, 0, -1);
    caches().erase({dev_, ino_});
  }
  cache_ = nullptr;
  int rc = fileenv().close(fd_) == 0 ? 0 : doserror(errno);
  fd_ = -1;
  return rc;
}

int DbFile::read(int64_t pos, void* buf, size_t n) const
{
  if (fd_ < 0) return 103;
  if (pos < 0) return 100;
  if (tail_.on && pos + static_cast<int64_t>(n) > tail_.end) return 100;
  auto* p = static_cast<char*>(buf);
  // Whole pages from the cache, as long as they are there. A long read (a
  // scan, a rebuild) goes to the file at once: its pages are read once.
  while (cache_ && n > 0 && n < static_cast<size_t>(PageCache::kPage)) {
    const int64_t nr = pos / PageCache::kPage;
    const PageCache::Page* page = loadpage(*cache_, fd_, nr);
    if (!page) break;
    const size_t off = static_cast<size_t>(pos - nr * PageCache::kPage);
    const size_t k = std::min(n, static_cast<size_t>(PageCache::kPage) - off);
    std::memcpy(p, page->b + off, k);
    p += k;
    pos += static_cast<int64_t>(k);
    n -= k;
  }
  while (n > 0) {
    ssize_t r = fileenv().pread(fd_, p, n, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      return doserror(errno);
    }
    if (r == 0) return 100;
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
  return 0;
}

void DbFile::fail(int code)
{
  if (failcode_ == 0) failcode_ = code ? code : 162;
  dbioerr(failcode_);
}

bool DbFile::mark(int64_t pos, uint8_t byte)
{
  if (fd_ < 0) return false;
  ssize_t r;
  do r = fileenv().pwrite(fd_, &byte, 1, pos);
  while (r < 0 && errno == EINTR);
  wrote(pos, &byte, 1, r == 1);
  return r == 1;
}

void DbFile::write(int64_t pos, const void* buf, size_t n)
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
  if (pos < 0) dbioerr(5);
  if (tail_.on && pos + static_cast<int64_t>(n) > tail_.end) tail_release();
  auto* p = static_cast<const char*>(buf);
  const int64_t start = pos;
  const size_t all = n;
  while (n > 0) {
    ssize_t r = fileenv().pwrite(fd_, p, n, pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      wrote(start, buf, all, false);
      fail(doserror(errno));
    }
    if (r == 0) {
      wrote(start, buf, all, false);
      fail(101);
    }
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
  wrote(start, buf, all, true);
}

int64_t DbFile::size() const
{
  if (fd_ < 0) dbioerr(103);
  if (tail_.on) return tail_.end;
  const int64_t n = fileenv().size(fd_);
  if (n < 0) dbioerr(doserror(errno));
  return n;
}

void DbFile::truncate(int64_t size)
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
  tail_release();
  // Pages from the one the new end falls into on are no longer whole (or
  // gone); also after a failure, which may have cut the file.
  const int r = fileenv().truncate(fd_, size);
  if (PageCache* c = cache_ ? cache_ : findcache(dev_, ino_)) droppages(*c, std::max<int64_t>(size, 0) / PageCache::kPage, -1);
  if (r != 0) fail(doserror(errno));
}

void DbFile::sync()
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
  if (fileenv().sync(fd_) != 0) fail(doserror(errno));
}

// --- stores through a mapping of the file --------------------------------------

namespace {
constexpr int64_t kMapPage = 4096;
// Address space mapped at first: the mapping grows by doubling.
constexpr size_t kFirstMap = size_t{64} << 20;
int64_t roundup(int64_t v) { return (v + kMapPage - 1) / kMapPage * kMapPage; }

// File systems on which a store into blocks the file has (or reserved)
// never needs room of its own: ext2/3/4, XFS and tmpfs. A copy-on-write
// file system wants new blocks for every store, and a mapped store that
// finds none ends the process: there everything goes through write().
bool maps_safely(int fd)
{
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type);
  return type == 0xEF53ul || type == 0x58465342ul || type == 0x01021994ul;
}
}  // namespace

bool DbFile::map_room(int64_t len)
{
  if (static_cast<size_t>(len) <= tail_.maplen) return true;
  const size_t maplen = std::max({kFirstMap, 2 * tail_.maplen, static_cast<size_t>(roundup(len))});
  void* m = tail_.base ? ::mremap(tail_.base, tail_.maplen, maplen, MREMAP_MAYMOVE)
                       : ::mmap(nullptr, maplen, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (m == MAP_FAILED) return false;
  tail_.base = static_cast<uint8_t*>(m);
  tail_.maplen = maplen;
  return true;
}

bool DbFile::tail_room(int64_t need)
{
  // The file grows by an eighth of its contents, at least 256 KiB, at
  // most 16 MiB at a time.
  const int64_t chunk = std::clamp<int64_t>(tail_.end / 8, int64_t{256} << 10, int64_t{16} << 20);
  const int64_t want = roundup(std::max(need, tail_.reserved + chunk));
  // The blocks are taken before they are mapped: a store never has to find
  // room. Without room the file goes back to its former size.
  if (!map_room(want) || ::posix_fallocate(fd_, tail_.reserved, want - tail_.reserved) != 0) {
    fileenv().truncate(fd_, tail_.reserved);
    return false;
  }
  // The new pages are entered into the mapping at once, cheaper than a
  // fault per page at the first store (kernels without this skip it).
#ifdef MADV_POPULATE_WRITE
  const int64_t from = tail_.reserved / kMapPage * kMapPage;
  ::madvise(tail_.base + from, static_cast<size_t>(want - from), MADV_POPULATE_WRITE);
#endif
  tail_.reserved = want;
  return true;
}

bool DbFile::tail_begin(int64_t pos)
{
  if (tail_.on) return tail_.end == pos;
  if (fd_ < 0 || failcode_ != 0) return false;
  // A test's file interface sees every write.
  FileEnv& env = fileenv();
  if (typeid(env) != typeid(FileEnv)) return false;
  if (mapsafe_ < 0) mapsafe_ = maps_safely(fd_) ? 1 : 0;
  // After a reserve found no room the next megabyte goes by write().
  if (mapsafe_ == 0 || pos < noroom_until_ || env.size(fd_) != pos) return false;
  tail_ = TailMap{};
  if (!map_room(pos)) return false;
  tail_.on = true;
  tail_.start = tail_.end = tail_.reserved = pos;
  tails()[{dev_, ino_}] = this;
  return true;
}

bool DbFile::tail_append(int64_t pos, const void* buf, size_t n)
{
  static const uint8_t zero[8] = {};
  if (!tail_.on || pos != tail_.end || n < 8 || failcode_ != 0 || std::memcmp(buf, zero, 8) == 0) return false;
  if (pos + static_cast<int64_t>(n) > tail_.reserved && !tail_room(pos + static_cast<int64_t>(n))) {
    // No room for more: the reserve goes, and the caller's write meets
    // the full disk.
    noroom_until_ = pos + (int64_t{1} << 20);
    tail_release();
    return false;
  }
  uint8_t* to = tail_.base + pos;
  const auto* from = static_cast<const uint8_t*>(buf);
  std::memcpy(to + 8, from + 8, n - 8);
  // The head last, in one store: until it is there the slot reads as
  // never written.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  uint64_t head;
  std::memcpy(&head, from, 8);
  std::memcpy(to, &head, 8);
  tail_.end = pos + static_cast<int64_t>(n);
  wrote(pos, buf, n, true);
  return true;
}

bool DbFile::tail_mark_deleted(int64_t pos, uint8_t flag, const uint8_t link[4])
{
  if (!tail_.on || failcode_ != 0 || pos < 0 || pos + 5 > tail_.end) return false;
  uint8_t* to = tail_.base + pos;
  to[0] = flag;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to + 1, link, 4);
  uint8_t b[5] = {flag, link[0], link[1], link[2], link[3]};
  wrote(pos, b, 5, true);
  return true;
}

void DbFile::tail_unmap()
{
  if (!tail_.base) return;
  ::munmap(tail_.base, tail_.maplen);
  tail_.base = nullptr;
  tail_.maplen = 0;
}

void DbFile::tail_release()
{
  if (!tail_.on) return;
  const int64_t end = tail_.end;
  const bool grown = tail_.reserved > end;
  tail_unmap();
  tail_.on = false;
  auto it = tails().find({dev_, ino_});
  if (it != tails().end() && it->second == this) tails().erase(it);
  if (!grown) return;
  const int r = fileenv().truncate(fd_, end);
  if (PageCache* c = cache_ ? cache_ : findcache(dev_, ino_)) droppages(*c, end / PageCache::kPage, -1);
  if (r != 0) fail(doserror(errno));
}

int db_rename_over(const std::string& from, const std::string& to)
{
  if (fileenv().rename(from, to) != 0) return doserror(errno);
  std::string dir = ".";
  auto slash = to.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : to.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fileenv().sync(fd);
    fileenv().close(fd);
  }
  return 0;
}

bool db_file_exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace dunrik
