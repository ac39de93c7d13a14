// A scratch directory for one test, removed afterwards, and a guard that
// returns to the directory that was current.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace dunrik::test {

class Scratch {
 public:
  Scratch()
  {
    char templ[] = "/tmp/dunrik-test-XXXXXX";
    path_ = ::mkdtemp(templ);
    path_ += '/';
  }
  ~Scratch()
  {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The directory with a trailing slash.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + rel; }

  // Number of entries directly in the directory.
  long entries() const
  {
    return std::distance(std::filesystem::directory_iterator(path_),
                         std::filesystem::directory_iterator());
  }

  // Writes a file (making its directories) with the given content.
  std::string put(const std::string& rel, const std::string& content = {}, mode_t perms = 0644) const
  {
    std::string p = path_ + rel;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << content;
    ::chmod(p.c_str(), perms);
    return p;
  }

 private:
  std::string path_;
};

inline std::string slurp(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What a shell command prints on its standard output.
inline std::string commandoutput(const std::string& cmd)
{
  std::string s;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return s;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) s.append(buf, n);
  ::pclose(p);
  return s;
}

inline mode_t permsof(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CwdGuard {
 public:
  explicit CwdGuard(const std::string& dir)
  {
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    if (::chdir(dir.c_str()) != 0) old_.clear();
  }
  ~CwdGuard()
  {
    if (!old_.empty()) (void)!::chdir(old_.c_str());
  }
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;

 private:
  std::string old_;
};

// Sets an environment variable for the life of the object.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name)
  {
    if (const char* v = ::getenv(name)) {
      had_ = true;
      old_ = v;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvGuard()
  {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace dunrik::test
