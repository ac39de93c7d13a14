// Helpers shared by the MIME tests.
#pragma once

#include <string>
#include <vector>

namespace dunrik::mimetest {

// The lines of s split at CR LF; the text after the last CR LF is the last
// entry (empty when s ends in CR LF).
inline std::vector<std::string> crlflines(const std::string& s) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i; (i = s.find("\r\n", start)) != std::string::npos; start = i + 2) r.push_back(s.substr(start, i - start));
  r.push_back(s.substr(start));
  return r;
}

}  // namespace dunrik::mimetest
