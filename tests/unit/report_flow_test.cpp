// The end of a game: a new best stored and drawn, then the message box.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "window_fixture.h"

namespace {

using namespace testwindow;
using snake::gameState;

std::vector<std::uint8_t> ScoreFileBytes() {
  std::ifstream in("res/snake.sna", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Report : public GameWindow {
 protected:
  // Ends a running game with this score by leaving the board at the top.
  void EndWith(std::uint32_t score) {
    Command(snake::command::NewGame);
    gameState.score = score;
    Key(platform::key::Up);
    virtualhost::ClearTrace();
    Tick();
  }
};

TEST_F(Report, ANewBestIsStoredAndTheBoxNamesReasonScoreAndTime) {
  ASSERT_EQ(ScoreFileBytes().size(), 0u) << "creation made an empty score file";
  EndWith(5);
  EXPECT_EQ(gameState.bestScore, 5u);
  EXPECT_EQ(ScoreFileBytes(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(Fields("sound"), R"([{"op":"play","file":"sound\\end.wav"}])"_json);
  EXPECT_EQ(Fields("messagebox"), Json::array({{{"title", " Wemblor Snake"},
                                                {"text",
                                                 "< Snake outside >  Score:5    "
                                                 "Time:  0 mn 0 s "},
                                                {"type", 64}}}));
  EXPECT_EQ(gameState.endReason, 0u);
  EXPECT_EQ(gameState.halted, 1u);
}

TEST_F(Report, AnEqualScoreIsNoNewBest) {
  gameState.bestScore = 5;
  EndWith(5);
  EXPECT_EQ(ScoreFileBytes().size(), 0u);
  EXPECT_EQ(gameState.bestScore, 5u);
  EndWith(6);
  EXPECT_EQ(ScoreFileBytes(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}));
}

// Another game running at the same time stored 25 after this one read its best of 0.
TEST_F(Report, ABestStoredByAnotherGameMeanwhileIsNeverLowered) {
  const std::vector<std::uint8_t> theirs{1, 2, 3, 4, 5, 6, 7, 8, 25, 0, 0, 0, 9};
  std::ofstream("res/snake.sna", std::ios::binary)
      .write(reinterpret_cast<const char*>(theirs.data()), static_cast<std::streamsize>(theirs.size()));
  EndWith(5);
  EXPECT_EQ(gameState.bestScore, 5u) << "this game's own best is shown";
  EXPECT_EQ(ScoreFileBytes(), theirs);
  EndWith(25);
  EXPECT_EQ(ScoreFileBytes(), theirs) << "an equal score is no better";
  EndWith(26);
  std::vector<std::uint8_t> ours = theirs;
  ours[8] = 26;
  EXPECT_EQ(ScoreFileBytes(), ours);
}

TEST_F(Report, TheGameTimerKeepsFiringWhileTheBoxIsOpenAndTicksReturnAtOnce) {
  EndWith(3);
  // The box stays open 500 ms of virtual time: the 200 ms timer fires in it twice or more.
  EXPECT_EQ(gameState.headY, -1) << "nested ticks changed nothing";
  EXPECT_EQ(Count("messagebox"), 1);
}

TEST_F(Report, WithoutAResFolderTheBestIsShownButNotStored) {
  std::filesystem::remove_all("res");
  Start({}, false);  // no pictures either: the game runs on without them
  ::testing::internal::CaptureStderr();
  EndWith(9);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gameState.bestScore, 9u);
  EXPECT_FALSE(std::filesystem::exists("res"));
  EXPECT_NE(errors.find("res/snake.sna"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
}

}  // namespace
