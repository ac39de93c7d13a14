#include "database/dbfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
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
  const int64_t n = fileenv().size(fd_);
  if (n < 0) dbioerr(doserror(errno));
  return n;
}

void DbFile::truncate(int64_t size)
{
  if (fd_ < 0) dbioerr(103);
  if (failcode_ != 0) dbioerr(failcode_);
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
