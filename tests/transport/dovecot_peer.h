// dovecot as the peer of the POP3 and IMAP clients' tests: a Maildir in a
// private temporary directory, filled by the test, and dovecot started in
// the foreground with its own configuration there (dovecot_peer.py), for
// one account, stopped with the object.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "socketnetcall_peer.h"

namespace dunrik::mailtest {

class DovecotMailbox {
 public:
  // protocol: "pop3" or "imap".
  explicit DovecotMailbox(std::string protocol) : protocol_(std::move(protocol))
  {
    for (const char* sub : {"new", "cur", "tmp"}) std::filesystem::create_directories(dir_.file("Maildir/") + sub);
  }

  // Whether dovecot and the protocol's server are installed.
  bool installed() const
  {
    return ::access("/usr/sbin/dovecot", X_OK) == 0 && std::filesystem::exists("/usr/lib/dovecot/" + protocol_);
  }
  static std::string missing() { return "dovecot not installed (scripts/packages.d/test/mailpeers.txt, newspeers.txt)"; }

  // A mail in new/ (unseen); seen: in cur/ with the seen flag.
  void addmail(const std::string& name, const std::string& text, bool seen = false)
  {
    std::string path = dir_.file(seen ? "Maildir/cur/" + name + ":2,S" : "Maildir/new/" + name);
    spitfile(path, text);
    // As root, dovecot reads the mailbox as "nobody".
    if (::getuid() == 0 && ::chown(path.c_str(), 65534, 65534) != 0) {
    }
  }
  // The mails left in the mailbox.
  std::size_t mailcount() const
  {
    std::size_t n = 0;
    for (const char* sub : {"new", "cur"})
      for (auto& e : std::filesystem::directory_iterator(dir_.file("Maildir/") + sub)) n += e.is_regular_file();
    return n;
  }
  // The texts of the mails left, in file-name order.
  std::vector<std::string> mails() const
  {
    std::vector<std::string> names;
    for (const char* sub : {"new", "cur"})
      for (auto& e : std::filesystem::directory_iterator(dir_.file("Maildir/") + sub))
        if (e.is_regular_file()) names.push_back(e.path().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::filesystem::path(a).filename() < std::filesystem::path(b).filename();
    });
    std::vector<std::string> r;
    for (const auto& n : names) r.push_back(slurpfile(n));
    return r;
  }

  // Starts dovecot for the account; the port, 0 when it did not start.
  int start(const std::string& user, const std::string& password)
  {
    peer_ = std::make_unique<PyPeer>(std::vector<std::string>{netcalltestdir() + "dovecot_peer.py", dir_.path(), user,
                                                              password, "--protocol", protocol_});
    return peer_->port();
  }
  int port() const { return peer_ ? peer_->port() : 0; }
  const TempDir& dir() const { return dir_; }

 private:
  std::string protocol_;
  TempDir dir_;
  std::unique_ptr<PyPeer> peer_;
};

// The lines of a text (LF ends a line).
inline std::vector<std::string> linesof(const std::string& text)
{
  std::vector<std::string> r;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) r.push_back(l);
  return r;
}

}  // namespace dunrik::mailtest
