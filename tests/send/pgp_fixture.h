// Helpers of the PGP and cipher tests: bodies as streams, and a look for
// working directories left behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "../platform/scratch.h"
#include "dwlib/stream.h"
#include "platform/system.h"
#include "send/pgpwork.h"

namespace dunrik::send::test {

using EnvVar = dunrik::test::EnvGuard;

inline std::unique_ptr<TStream> stream(const std::string& s) { return memorystream(s); }
inline std::string content(TStream& s) { return streamtext(s); }

// One GnuPG key ring for the whole test run, made on first use: Anna's key
// (ed25519 to sign, cv25519 to encrypt, anna@example.org) under a pass
// phrase that holds shell characters, in a file. Its agent is stopped and
// the ring removed when the tests end, by the process that made it only:
// a forked child of another test that ends through exit() runs this
// object's destructor too, and must leave the ring alone. ok is false
// without gpg.
struct GpgRing {
  static constexpr const char* kPass = "it's $HOME; `x`";
  // Not a Scratch: its destructor would remove the ring in every process.
  struct Dir {
    pid_t owner = ::getpid();
    std::string path;
    Dir()
    {
      char templ[] = "/tmp/dunrik-gpgring-XXXXXX";
      path = ::mkdtemp(templ);
      path += '/';
    }
    ~Dir()
    {
      std::error_code ec;
      if (::getpid() == owner) std::filesystem::remove_all(path, ec);
    }
    std::string put(const std::string& name, const std::string& text, mode_t mode) const
    {
      const std::string p = path + name;
      FILE* f = std::fopen(p.c_str(), "wb");
      if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
      }
      ::chmod(p.c_str(), mode);
      return p;
    }
  } dir;
  std::string home = dir.path + "gnupg";
  std::string passfile = dir.put("pass", kPass, 0600);
  bool ok = false;

  GpgRing()
  {
    if (std::system("command -v gpg >/dev/null 2>&1") != 0) return;
    ::mkdir(home.c_str(), 0700);
    const std::string env = "GNUPGHOME='" + home + "' ";
    const std::string g = env + "gpg --batch --quiet --pinentry-mode loopback --passphrase-file '" + passfile + "' ";
    const std::string make = g + "--quick-gen-key 'Anna Test <anna@example.org>' ed25519 sign,cert never 2>/dev/null && "
                                 "fpr=$(" + env +
                             "gpg --batch --with-colons --list-keys anna@example.org | awk -F: '/^fpr/{print $10; exit}') && " +
                             g + "--quick-add-key \"$fpr\" cv25519 encr never 2>/dev/null && " + g +
                             "--check-trustdb >/dev/null 2>&1";
    ok = std::system(make.c_str()) == 0;
  }
  ~GpgRing()
  {
    if (::getpid() != dir.owner) return;
    const std::string kill = "GNUPGHOME='" + home + "' gpgconf --kill all >/dev/null 2>&1";
    if (std::system(kill.c_str()) != 0) return;
  }
  GpgRing(const GpgRing&) = delete;
  GpgRing& operator=(const GpgRing&) = delete;

  static const GpgRing& get()
  {
    static GpgRing ring;
    return ring;
  }
  // The batch script that stands in for gpg in the program directory: the
  // ring's pass phrase from its file, no questions.
  static std::string script()
  {
    return "exec gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file \"$DUNRIK_TEST_PASSFILE\" \"$@\"\n";
  }
};

// Whether a working directory of the PGP or cipher runs is left in the
// private temporary directory.
inline bool workdirsleft()
{
  for (const auto& e : std::filesystem::directory_iterator(privatetempdir()))
    if (e.path().filename().string().rfind("work", 0) == 0) return true;
  return false;
}

}  // namespace dunrik::send::test
