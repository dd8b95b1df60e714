// A recording while it is made: what reaches its file before the program ends, and where it
// stops when the game stands still for longer than a session holds.
#include "session/session.h"

#include <fstream>
#include <iterator>
#include <string>

#include "window_fixture.h"

namespace {

using namespace testwindow;

std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Recording : public GameWindow {
 protected:
  void Record(const virtualhost::Config& config = {}) {
    Start(config);
    ASSERT_TRUE(snake::StartSession(snake::SessionMode::Record, "s.session"));
  }
  void TearDown() override { snake::ResetSession(); }

  // Idle passes, each paced to 1/75 s, for about this long.
  static void IdleFor(std::uint32_t milliseconds) {
    const std::uint64_t until = virtualhost::NowMicroseconds() + std::uint64_t{milliseconds} * 1000;
    while (virtualhost::NowMicroseconds() < until) snake::IdlePass();
  }
};

TEST_F(Recording, ReachesItsFileEveryFewSecondsOfPlayInWholeLines) {
  Record();
  IdleFor(1500);
  EXPECT_EQ(FileText("s.session"), "") << "the first seconds are still held";
  IdleFor(1000);
  const std::string written = FileText("s.session");
  ASSERT_GT(written.size(), 1000u) << "two seconds of idle passes reached the file";
  EXPECT_EQ(written.rfind("snake-session 2\nclock ", 0), 0u) << written.substr(0, 40);
  EXPECT_EQ(written.back(), '\n');
  IdleFor(2000);
  const std::string later = FileText("s.session");
  EXPECT_GT(later.size(), written.size() + 1000);
  EXPECT_EQ(later.compare(0, written.size(), written), 0) << "written once, then added to";
  EXPECT_EQ(later.back(), '\n');
}

TEST_F(Recording, SavedFromOutsideItHoldsWhatWasPlayedWithoutItsLastLine) {
  Record();
  Command(snake::command::NewGame);
  IdleFor(300);
  snake::SaveRecording();
  const std::string saved = FileText("s.session");
  EXPECT_NE(saved.find("\ncommand 101\n"), std::string::npos) << saved.substr(0, 80);
  EXPECT_EQ(saved.back(), '\n');
  EXPECT_EQ(saved.find("\nend\n"), std::string::npos);
  EXPECT_EQ(snake::CurrentSessionMode(), snake::SessionMode::Play) << "nothing more is recorded";
  IdleFor(3000);
  snake::EndSession();
  EXPECT_EQ(FileText("s.session"), saved);
}

// A message box open, or a menu held, or the computer asleep, for more than a day: the
// recording ends before the gap, says so once, and the game plays on unrecorded.
TEST_F(Recording, StopsBeforeAGapLongerThanADay) {
  const struct {
    const char* what;
    std::uint32_t boxDelay;
    std::uint32_t idleGap;
    const char* lastBefore;  // the last line before `end`
  } cases[] = {
      {"a box open a day and a moment", snake::LongestGap + 1, 0, "over "},
      {"the clock two days on", 500, 2 * snake::LongestGap, "idle "},
      {"the clock 30 days on, past the sign of a change", 500, 30 * snake::LongestGap, "idle "},
  };
  for (const auto& c : cases) {
    virtualhost::Config config;
    config.boxDelay = c.boxDelay;
    Record(config);
    IdleFor(100);
    Command(snake::command::NewGame);
    Key(platform::key::Up);
    testing::internal::CaptureStderr();
    Tick();  // off the board at the top: the game's end and its box
    IdleFor(100);
    virtualhost::Advance(c.idleGap);
    IdleFor(100);
    Command(snake::command::NewGame);
    IdleFor(3000);
    const std::string said = testing::internal::GetCapturedStderr();
    snake::EndSession();
    const std::string text = FileText("s.session");
    ASSERT_GE(text.size(), 5u) << c.what;
    EXPECT_EQ(text.substr(text.size() - 4), "end\n") << c.what;
    const std::size_t last = text.rfind('\n', text.size() - 6);
    EXPECT_EQ(text.compare(last + 1, std::string(c.lastBefore).size(), c.lastBefore), 0)
        << c.what << ": " << text.substr(last + 1);
    EXPECT_EQ(text.find("command 101", text.find("\nover ")), std::string::npos)
        << c.what << ": the New Game after the gap is not recorded";
    EXPECT_EQ(said,
              "snake: the session stops being recorded in s.session: the game stood still for "
              "more than a day, longer than a session holds; it replays up to here\n")
        << c.what;
  }
}

TEST_F(Recording, AGapOfADayIsKept) {
  virtualhost::Config config;
  config.boxDelay = snake::LongestGap;
  Record(config);
  IdleFor(100);
  Command(snake::command::NewGame);
  Key(platform::key::Up);
  Tick();
  snake::EndSession();
  const std::string text = FileText("s.session");
  EXPECT_NE(text.find("\nbox 86400000\nend\n"), std::string::npos) << text.substr(text.size() - 60);
}

}  // namespace
