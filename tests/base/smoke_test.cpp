/*
 * Checks that ioerror words known codes itself and returns the fallback otherwise.
 */
#include <gtest/gtest.h>

#include "base/fileio.h"

namespace dunrik {

TEST(FileIo, IoErrorKnownAndUnknownCodes)
{
  EXPECT_EQ(ioerror(2, "x"), "Datei nicht gefunden");
  EXPECT_EQ(ioerror(6, "fallback"), "fallback");
}

}  // namespace dunrik
