/*
 * Carries message text between streams, strings and files, and keeps the files for external
 * programs in a directory that lives as long as its object. The constructor makes the directory,
 * create fills files in it, read fetches a result, and the destructor deletes the tree. An empty
 * dir_ marks a failed start; create and the destructor then do nothing, so callers ask ok() first.
 */
#include "send/pgpwork.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "dwlib/stream.h"
#include "platform/system.h"

namespace dunrik::send {

std::string streamtext(TStream& s)
{
  s.setposition(0);
  std::string r(static_cast<std::size_t>(std::max<int64_t>(s.size(), 0)), '\0');
  std::size_t got = 0;
  while (got < r.size()) {
    // One read asks for at most 1 MiB, which keeps the count within 32 bits; a short read goes
    // round again.
    const int32_t n = s.read(r.data() + got, static_cast<int32_t>(std::min<std::size_t>(r.size() - got, 1 << 20)));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  r.resize(got);
  return r;
}

std::unique_ptr<TMemoryStream> memorystream(const std::string& data)
{
  auto m = std::make_unique<TMemoryStream>();
  if (!data.empty()) m->writebuffer(data.data(), static_cast<int32_t>(data.size()));
  m->setposition(0);
  return m;
}

PgpWorkDir::PgpWorkDir()
{
  std::string base = privatetempdir();
  if (base.empty()) return;
  std::string tmpl = base + "workXXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) return;
  dir_ = tmpl + "/";
}

PgpWorkDir::~PgpWorkDir()
{
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PgpWorkDir::create(const std::string& name, const std::string& data) const
{
  if (dir_.empty()) return {};
  const std::string p = path(name);
  // A name that exists already makes the open fail, so one name serves once per directory.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  std::size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing can still report a failed write.
  if (::close(fd) != 0) ok = false;
  return ok ? p : std::string();
}

std::optional<std::string> PgpWorkDir::read(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::string s((std::istreambuf_iterator<char>(f)), {});
  if (f.bad()) return std::nullopt;
  return s;
}

}  // namespace dunrik::send
