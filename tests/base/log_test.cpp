/*
 * Checks that TLog and TLogModul accept entries and file names without creating a file, and that
 * log levels are held within 0 to 4.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/scratch.h"

namespace dunrik {
namespace {

TEST(ProgramLog, CreatesNoFile)
{
  test::Scratch s;
  {
    // Both logs are destroyed before the directory is examined, so writing on destruction would
    // show as well.
    TLog log(s / "tamrix.log");
    log.ploglevel(0);
    for (long l = 1; l <= 4; ++l) log.log(l, "zeile");
    TLogModul modul("modul", s / "modul.log");
    modul.log(4, "zeile");
    modul.pfilename(s / "other.log");
    EXPECT_EQ(modul.filename(), s / "other.log");
    EXPECT_TRUE(modul.canwrite());
    EXPECT_FALSE(modul.isopen());
  }
  EXPECT_TRUE(std::filesystem::is_empty(s.path()));
}

TEST(ProgramLog, LevelsAreClamped)
{
  TLog log;
  EXPECT_EQ(log.loglevel(), 4);
  EXPECT_FALSE(log.canwrite());
  log.ploglevel(-3);
  EXPECT_EQ(log.loglevel(), 0);
  log.ploglevel(9);
  EXPECT_EQ(log.loglevel(), 4);
  EXPECT_FALSE(log.open());
}

}  // namespace
}  // namespace dunrik
