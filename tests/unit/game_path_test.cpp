// The game's file names on POSIX hosts.
#include "platform/posix/game_path.h"

#include <gtest/gtest.h>

namespace {

// Checks that GamePath writes the name with slashes into the caller's buffer, and returns false
// when the name does not fit or the buffer's size is zero.
TEST(GamePaths, BackslashesBecomeSlashes) {
  char path[32];
  ASSERT_TRUE(posixhost::GamePath("res\\snake.sna", path, sizeof path));
  EXPECT_STREQ(path, "res/snake.sna");
  ASSERT_TRUE(posixhost::GamePath("sound\\music.mid", path, sizeof path));
  EXPECT_STREQ(path, "sound/music.mid");
  EXPECT_FALSE(posixhost::GamePath("sound\\a-name-far-too-long-to-fit.wav", path, sizeof path));
  EXPECT_FALSE(posixhost::GamePath("x", path, 0));
}

}  // namespace
