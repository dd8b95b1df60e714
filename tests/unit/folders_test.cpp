// Where the game's files lie on POSIX hosts: the game's names with a slash under the game's or
// the player's folder, a name the player gave untouched, and the player's folder as desktops
// find it, never at the root.
#include "platform/posix/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::FilePlace;

TEST(GamePaths, BackslashesBecomeSlashes) {
  char path[32];
  ASSERT_TRUE(posixhost::GamePath("res\\snake.sna", path, sizeof path));
  EXPECT_STREQ(path, "res/snake.sna");
  ASSERT_TRUE(posixhost::GamePath("sound\\music.mid", path, sizeof path));
  EXPECT_STREQ(path, "sound/music.mid");
  EXPECT_FALSE(posixhost::GamePath("sound\\a-name-far-too-long-to-fit.wav", path, sizeof path));
  EXPECT_FALSE(posixhost::GamePath("x", path, 0));
}

TEST(GamePaths, EachPlaceHasItsFolderAndANamedFileStaysAsGiven) {
  posixhost::SetGameFolder("/usr/share/snake");
  posixhost::SetPlayerFolder("/home/ann/.local/share/snake");
  char path[256];
  ASSERT_TRUE(posixhost::PathFor(FilePlace::Game, "res\\dial.bmp", path, sizeof path));
  EXPECT_STREQ(path, "/usr/share/snake/res/dial.bmp");
  ASSERT_TRUE(posixhost::PathFor(FilePlace::Player, "res\\snake.sna", path, sizeof path));
  EXPECT_STREQ(path, "/home/ann/.local/share/snake/res/snake.sna");
  ASSERT_TRUE(posixhost::PathFor(FilePlace::Named, "my\\odd name.session", path, sizeof path));
  EXPECT_STREQ(path, "my\\odd name.session");
  EXPECT_FALSE(posixhost::PathFor(FilePlace::Game, "res\\dial.bmp", path, 20));
  // Left empty, a folder is the working directory, as on the virtual host.
  posixhost::SetGameFolder("");
  posixhost::SetPlayerFolder("");
  ASSERT_TRUE(posixhost::PathFor(FilePlace::Player, "res\\snake.sna", path, sizeof path));
  EXPECT_STREQ(path, "res/snake.sna");
}

// A folder is kept whole however long a path may be, and one longer than that is refused
// rather than cut into another folder: the game's files are then not opened at all, and the
// player's folder gives the reason the player is told.
TEST(GamePaths, LongFoldersAreKeptWholeOrRefused) {
  const std::string longest(posixhost::PathRoom - 1, 'd'), tooLong(posixhost::PathRoom, 'd');
  const std::string deep = "/" + std::string(2000, 'f');
  std::vector<char> path(2 * posixhost::PathRoom);
  const char* problem = nullptr;

  EXPECT_TRUE(posixhost::SetGameFolder(deep.c_str()));
  ASSERT_TRUE(posixhost::PathFor(FilePlace::Game, "res\\dial.bmp", path.data(), path.size()));
  EXPECT_EQ(std::string(path.data()), deep + "/res/dial.bmp");
  EXPECT_TRUE(posixhost::SetGameFolder(longest.c_str()));
  for (const char* folder : {tooLong.c_str(), static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(posixhost::SetGameFolder(folder));
    EXPECT_FALSE(posixhost::PathFor(FilePlace::Game, "res\\dial.bmp", path.data(), path.size()))
        << "the game's files were looked for in another folder";
  }

  EXPECT_TRUE(posixhost::SetPlayerFolder(deep.c_str()));
  ASSERT_TRUE(posixhost::PlayerFolderUsable(problem));
  ASSERT_TRUE(posixhost::PathFor(FilePlace::Player, "res\\snake.sna", path.data(), path.size()));
  EXPECT_EQ(std::string(path.data()), deep + "/res/snake.sna");
  EXPECT_FALSE(posixhost::SetPlayerFolder(tooLong.c_str()));
  EXPECT_FALSE(posixhost::PlayerFolderUsable(problem));
  EXPECT_STREQ(problem, "the player's folder has too long a name");

  posixhost::SetGameFolder("");
  posixhost::SetPlayerFolder("");
}

TEST(PlayerFolders, AreMadeHoweverLongAPathMayBe) {
  testfiles::WorkingFolder work;
  fs::path deep = work.Path();
  for (int i = 0; i < 12; ++i) deep /= std::string(200, static_cast<char>('a' + i));
  ASSERT_GT(deep.string().size(), 2048u);
  ASSERT_TRUE(posixhost::MakeFolders(deep.c_str())) << std::strerror(errno);
  EXPECT_TRUE(fs::is_directory(deep));
}

// XDG_DATA_HOME and HOME as a player may have them: the folder, or what the player is told.
struct FolderCase {
  const char* name;
  const char* xdgDataHome;  // "@" stands for a real folder of the test's
  const char* home;
  const char* folder;   // below the test's folder for "@", or null when refused
  const char* problem;  // the start of the line, when refused
};

const FolderCase kFolderCases[] = {
    {"NoHome", nullptr, nullptr, nullptr, "HOME is not set"},
    {"EmptyHome", nullptr, "", nullptr, "HOME is not set"},
    {"RootHome", nullptr, "/", nullptr, "HOME (/) is not a folder of the player's own"},
    {"DoubleSlashHome", nullptr, "//", nullptr, "HOME (//) is not a folder of the player's own"},
    {"MissingHome", nullptr, "/snake-test-no-such-folder", nullptr,
     "HOME (/snake-test-no-such-folder) is not a folder of the player's own"},
    {"RelativeHome", nullptr, "home", nullptr, "HOME (home) is not a folder of the player's own"},
    {"RelativeDataIsIgnored", "data", nullptr, nullptr, "HOME is not set"},
    {"RootDataIsIgnored", "/", nullptr, nullptr, "HOME is not set"},
    {"DataBelowAMissingTop", "/snake-test-no-such-folder/data", "/", nullptr,
     "HOME (/) is not a folder of the player's own"},
    {"Home", nullptr, "@", "@/.local/share/snake", nullptr},
    {"DataHome", "@/xdg", "/", "@/xdg/snake", nullptr},
    {"RelativeDataFallsBackToHome", "data", "@", "@/.local/share/snake", nullptr},
};

class PlayerFolders : public testing::TestWithParam<FolderCase> {};

std::string Real(const char* text, const std::string& here) {
  std::string out = text;
  if (out.rfind("@", 0) == 0) out = here + out.substr(1);
  return out;
}

TEST_P(PlayerFolders, AreFoundOrRefusedInOneLine) {
  const FolderCase& c = GetParam();
  testfiles::WorkingFolder work;
  const std::string here = work.Path().string();
  const std::string xdg = c.xdgDataHome != nullptr ? Real(c.xdgDataHome, here) : "";
  const std::string home = c.home != nullptr ? Real(c.home, here) : "";
  char folder[1024] = "";
  const char* problem = nullptr;
  const bool found = posixhost::FindPlayerFolder(c.xdgDataHome != nullptr ? xdg.c_str() : nullptr,
                                                 c.home != nullptr ? home.c_str() : nullptr, folder,
                                                 sizeof folder, problem);
  if (c.folder != nullptr) {
    ASSERT_TRUE(found) << problem;
    EXPECT_EQ(folder, Real(c.folder, here));
  } else {
    ASSERT_FALSE(found) << folder;
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(std::string(problem).rfind(c.problem, 0), 0u) << problem;
    EXPECT_NE(std::string(problem).find("set HOME, or XDG_DATA_HOME, to a folder"),
              std::string::npos)
        << problem;
  }
}

std::string CaseName(const testing::TestParamInfo<FolderCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, PlayerFolders, testing::ValuesIn(kFolderCases), CaseName);

TEST(PlayerFolders, AreMadeWithTheFoldersAboveThemAndNotThroughAFile) {
  testfiles::WorkingFolder work;
  const fs::path deep = work.Path() / "a" / "b" / "snake";
  ASSERT_TRUE(posixhost::MakeFolders(deep.c_str()));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(posixhost::MakeFolders(deep.c_str())) << "made again, it is still there";
  std::ofstream(work.Path() / "file").put('x');
  const fs::path through = work.Path() / "file" / "snake";
  errno = 0;
  EXPECT_FALSE(posixhost::MakeFolders(through.c_str()));
  EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
