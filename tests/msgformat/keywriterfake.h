// A composer that writes one fixed public key into the header.
#pragma once

#include <string>
#include <utility>

#include "dwlib/stream.h"
#include "msgformat/upcalls.h"

namespace dunrik::test {

class FakeKeyWriter : public NullMsgformatComposer {
 public:
  explicit FakeKeyWriter(std::string key) : key_(std::move(key)) {}
  void pgpkeyheader(TStream& stream) override { writeln_s(stream, "PGP-PUBLIC-KEY: " + key_); }

 private:
  std::string key_;
};

}  // namespace dunrik::test
