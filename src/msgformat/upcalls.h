// What the message formats ask of the layers above (see base/seam.h): the
// header writer asks the composer for the user's public key.
// resetunder("msgformat/upcalls/") brings the null implementation back.
#pragma once

#include "base/seam.h"

namespace dunrik {

class TStream;

class MsgformatComposer {
 public:
  virtual ~MsgformatComposer() = default;
  // Writes the user's public key as "PGP-PUBLIC-KEY: " lines.
  virtual void pgpkeyheader(TStream& stream) = 0;
};

// Without the composer the key lines are left out (a debug line says so).
class NullMsgformatComposer : public MsgformatComposer {
 public:
  void pgpkeyheader(TStream& stream) override;
};

extern Seam<MsgformatComposer> mfcomposer;

}  // namespace dunrik
