/*
 * Checks that spush saves a variable's value and spop restores it, provided the pops name the
 * variables in reverse order of the pushes. Popping an empty stack, or naming a variable other
 * than the last one pushed, ends the program with status 1.
 */
#include <gtest/gtest.h>

#include "base/savestack.h"
#include "../deathstyle.h"

namespace dunrik {

TEST(SaveStack, NestedPushesRestoreInOrder)
{
  int a = 1;
  double b = 2.5;
  spush(a);
  spush(b);
  a = 10;
  b = 20;
  spop(b);
  spop(a);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2.5);

  // The same variable twice: the older value comes back last.
  spush(a);
  a = 5;
  spush(a);
  a = 9;
  spop(a);
  EXPECT_EQ(a, 5);
  spop(a);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(spushcount(), 0);
}

TEST(SaveStackDeathTest, MisuseEndsTheProgram)
{
  const dunrik::test::DeathStyle style;
  EXPECT_EXIT(
      {
        int x = 0;
        spop(x);
      },
      testing::ExitedWithCode(1), "<Stack> Underflow");
  EXPECT_EXIT(
      {
        int a = 0;
        int b = 0;
        spush(a);
        spush(b);
        spop(a);
      },
      testing::ExitedWithCode(1), "<Stack> var mismatch");
}

}  // namespace dunrik
