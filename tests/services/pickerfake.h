// The server and system picker of the file services
// (services/serviceshooks.h) answering what the test holds in answer,
// while the fake lives.
#pragma once

#include <string>

#include "base/seam.h"
#include "services/serviceshooks.h"

namespace dunrik {

class FixedPick : public NullServicesPicker {
 public:
  explicit FixedPick(const std::string& answer) : answer_(answer), scoped_(servicespicker, *this) {}
  std::string unisel(int, const std::string&) override { return answer_; }

 private:
  const std::string& answer_;
  ScopedSeam<ServicesPicker> scoped_;
};

}  // namespace dunrik
