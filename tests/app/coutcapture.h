// Standard output into a string stream for the capture's lifetime.
#pragma once

#include <iostream>
#include <sstream>

namespace dunrik::test {

class CoutCapture {
 public:
  explicit CoutCapture(std::ostream& to) : saved_(std::cout.rdbuf(to.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(saved_); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;

 private:
  std::streambuf* saved_;
};

}  // namespace dunrik::test
