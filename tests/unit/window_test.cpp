// The main window's messages and the menu commands on the virtual host.
#include <filesystem>
#include <functional>

#include "window_fixture.h"

namespace {

using namespace testwindow;
using snake::gameState;
namespace command = snake::command;

// Where a test has brought the game. Start and Paused share the same flags, so comparing flags
// cannot tell these two apart.
enum class RunState { Start, Running, Paused, Stopped };

struct Flags {
  std::uint32_t halted, paused;
  bool operator==(const Flags&) const = default;
};

// The expected halted and paused values for a state. Stopped differs from Paused only in having
// paused at 0.
Flags FlagsOf(RunState state) {
  switch (state) {
    case RunState::Start:
      return {1, 1};
    case RunState::Running:
      return {0, 0};
    case RunState::Paused:
      return {1, 1};
    case RunState::Stopped:
      return {1, 0};
  }
  // Not reached for the four named states; it gives the function a value on every path.
  return {};
}

class RunStates : public GameWindow {
 protected:
  // Expects a game fresh from Start, since it only sends the commands that lead on from there.
  // Nothing is sent for RunState::Start. The trace is cleared at the end, so the events on the way
  // into the state do not mix with those under test.
  void Enter(RunState state) {
    if (state == RunState::Running || state == RunState::Paused) Command(command::NewGame);
    if (state == RunState::Paused) Command(command::Pause);
    if (state == RunState::Stopped) {
      Command(command::NewGame);
      // The head stands in row 0 after New Game, so one step up leaves the board.
      Key(platform::key::Up);
      Tick();  // off the top edge: the game ends and its report is closed
    }
    virtualhost::ClearTrace();
  }
};

// Each row starts a new game, enters the from state, sends one command and compares the flags and
// the check marks. The Pause rows follow the paused flag alone: Stopped (1,0) goes to Paused (1,1)
// just as Running (0,0) does, while Start and Paused both go to Running.
TEST_F(RunStates, EachCommandLeadsWhereTheTableSays) {
  struct Case {
    RunState from;
    std::uint32_t id;
    RunState to;
    Json checks;  // the check-mark events' fields, in order
  } cases[] = {
      {RunState::Start, command::NewGame, RunState::Running,
       R"([{"item":102,"checked":false}])"_json},
      {RunState::Running, command::NewGame, RunState::Running,
       R"([{"item":102,"checked":false}])"_json},
      {RunState::Paused, command::NewGame, RunState::Running,
       R"([{"item":102,"checked":false}])"_json},
      {RunState::Stopped, command::NewGame, RunState::Running,
       R"([{"item":102,"checked":false}])"_json},
      {RunState::Start, command::Pause, RunState::Running,
       R"([{"item":102,"checked":false}])"_json},
      {RunState::Paused, command::Pause, RunState::Running,
       R"([{"item":102,"checked":false}])"_json},
      {RunState::Running, command::Pause, RunState::Paused,
       R"([{"item":102,"checked":true}])"_json},
      {RunState::Stopped, command::Pause, RunState::Paused,
       R"([{"item":102,"checked":true}])"_json},
      {RunState::Running, command::Maze, RunState::Stopped,
       R"([{"item":206,"checked":true}])"_json},
      {RunState::Start, command::Maze, RunState::Start, R"([{"item":206,"checked":true}])"_json},
      {RunState::Paused, command::Maze, RunState::Paused, R"([{"item":206,"checked":true}])"_json},
      {RunState::Stopped, command::Maze, RunState::Stopped,
       R"([{"item":206,"checked":true}])"_json},
      {RunState::Running, command::SpeedFast, RunState::Running,
       R"([{"item":202,"checked":false},{"item":203,"checked":false},{"item":204,"checked":true}])"_json},
      {RunState::Paused, command::SpeedMedium, RunState::Paused,
       R"([{"item":202,"checked":false},{"item":203,"checked":true},{"item":204,"checked":false}])"_json},
      {RunState::Running, command::OldApple, RunState::Running,
       R"([{"item":205,"checked":true}])"_json},
      {RunState::Running, 0, RunState::Running, Json::array()},  // the About item
      {RunState::Paused, 999, RunState::Paused, Json::array()},  // no such command
  };
  for (const Case& c : cases) {
    Start();
    Enter(c.from);
    // Checks that Enter got there, and aborts the test if not, because the results after it would
    // mean nothing.
    ASSERT_EQ((Flags{gameState.halted, gameState.paused}), FlagsOf(c.from));
    Command(c.id);
    EXPECT_EQ((Flags{gameState.halted, gameState.paused}), FlagsOf(c.to))
        << "command " << c.id << " from state " << static_cast<int>(c.from);
    EXPECT_EQ(Fields("check"), c.checks)
        << "command " << c.id << " from state " << static_cast<int>(c.from);
  }
}

// Creation leaves paused at 1, so the first Pause command clears it and play begins without New
// Game. The start tick therefore stays 0 and the random numbers run on from the initial seed.
TEST_F(RunStates, TheFirstPauseStartsPlayOnTheStartBoardWithoutSeeding) {
  Key(platform::key::Down);
  Command(command::Pause);
  EXPECT_EQ(Fields("check"), R"([{"item":102,"checked":false}])"_json);
  Tick();
  EXPECT_EQ(gameState.headY, 1) << "moves in the last direction pressed";
  EXPECT_EQ(gameState.score, 1u) << "counts on from the 0 that creation left";
  EXPECT_EQ(gameState.startTick, 0u);
  // The item drop drew one or three numbers from the fixed start state.
  std::uint32_t expected = snake::InitialRandomSeed;
  // Lends the game's generator the initial seed while the real seed waits in expected. After the
  // same draws are replayed, the second swap puts the real seed back and leaves the predicted one
  // in expected.
  std::swap(expected, snake::randomSeed);
  // A first draw below 32 is followed by two more, otherwise it stays at one. The limits and their
  // order have to match the draws made by the game.
  if (snake::NextRandom(64) < 32) {
    snake::NextRandom(28);
    snake::NextRandom(32);
  }
  std::swap(expected, snake::randomSeed);
  EXPECT_EQ(snake::randomSeed, expected);
  Command(command::Pause);
  EXPECT_EQ(gameState.paused, 1u) << "the next Pause pauses";
}

// The speed level is the command's distance from SpeedSlow, so Medium gives 1 and Fast gives 2.
// Slow comes last, where it is a real change from Fast and not the level that creation set.
TEST_F(RunStates, SpeedCommandsReArmTheTimerWithTheirPeriod) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {command::SpeedMedium, 135}, {command::SpeedFast, 67}, {command::SpeedSlow, 200}};
  Enter(RunState::Running);
  for (const auto& [id, period] : cases) {
    virtualhost::ClearTrace();
    Command(id);
    EXPECT_EQ(gameState.speedLevel, id - command::SpeedSlow);
    // The old timer is killed before the new one is set under the same id, and the trace must show
    // them in that order.
    EXPECT_EQ(Fields("timer"), Json::array({{{"op", "kill"}, {"id", 200}},
                                            {{"op", "set"}, {"id", 200}, {"period", period}}}));
  }
}

TEST_F(RunStates, NewGameResetsTheBoardAndRestartsTheClock) {
  Enter(RunState::Running);
  // Three steps take the head away from cell 0, so finding it there again proves the reset.
  for (int i = 0; i < 3; ++i) Tick();
  virtualhost::Advance(5000);
  const std::uint32_t now = platform::TickCount();
  Command(command::NewGame);
  // The clock may move on by one count while the command runs, hence a range and not an exact
  // value.
  EXPECT_GE(gameState.startTick, now);
  EXPECT_LE(gameState.startTick, now + 1);
  EXPECT_EQ(snake::board.cells[0], snake::HeadRight);
  EXPECT_EQ(snake::board.cells[1], snake::Empty);
  EXPECT_EQ(gameState.score, 1u);
  EXPECT_EQ(gameState.growth, 4u);
}

// Checks the state that creation leaves, then its events. The score is 0 here and becomes 1 only
// when a game starts.
TEST_F(GameWindow, CreationLeavesAHaltedBoardAndTheSlowTimer) {
  EXPECT_EQ(gameState.halted, 1u);
  EXPECT_EQ(gameState.paused, 1u);
  EXPECT_EQ(gameState.score, 0u);
  EXPECT_EQ(gameState.speedLevel, 0u);
  EXPECT_EQ(gameState.targetRate, 75u);
  EXPECT_EQ(snake::board.cells[0], snake::HeadRight);
  for (int i = 1; i < snake::BoardCells; ++i) ASSERT_EQ(snake::board.cells[i], 0) << i;
  // Start clears the creation events, so Create is sent once more by hand below, with the trace
  // kept.
  Start();
  // Creation itself, traced from the start.
  virtualhost::Reset({});
  virtualhost::CaptureTrace(true);
  snake::MainWindowProc(Window, platform::message::Create, 0, 0);
  EXPECT_EQ(Fields("timer"), R"([{"op":"set","id":200,"period":200}])"_json);
  EXPECT_EQ(Fields("check"), R"([{"item":202,"checked":true}])"_json);
  // The file is found in the test's working folder because its path is relative.
  EXPECT_TRUE(std::filesystem::exists("res/snake.sna"))
      << "reading the best score creates the file";
}

// The rows run in order without a restart. Keys 65 and 13 expect (1,0) because that is the
// direction the Right row before them left behind.
TEST_F(GameWindow, ArrowKeysSetTheDirectionInEveryStateAndOtherKeysDoNothing) {
  const struct {
    std::uintptr_t key;
    std::int32_t dirX, dirY;
  } cases[] = {{platform::key::Left, -1, 0},
               {platform::key::Up, 0, -1},
               {platform::key::Down, 0, 1},
               {platform::key::Right, 1, 0},
               {65, 1, 0},
               {13, 1, 0}};
  for (const auto& c : cases) {
    Key(c.key);
    EXPECT_EQ(gameState.dirX, c.dirX) << "key " << c.key;
    EXPECT_EQ(gameState.dirY, c.dirY) << "key " << c.key;
  }
  // Arrows neither start play nor record any event; they only store a direction for the next step.
  EXPECT_EQ(gameState.halted, 1u);
  EXPECT_TRUE(virtualhost::Trace().empty());
}

// No queue of turns: of the arrows pressed between two ticks only the last counts, even when
// an earlier one would have ended the game.
TEST_F(GameWindow, OnlyTheLastArrowBeforeATickCounts) {
  namespace key = platform::key;
  // In the first row a queue would move the head down to (0,1) first, but the later Right wins and
  // it reaches (1,0). In the last row Up alone would leave the board from row 0, yet Down replaces
  // it in time.
  const struct {
    std::vector<std::uintptr_t> keys;  // pressed after New Game, before the first tick
    std::int32_t x1, y1, x2, y2;       // the head after the first and the second tick
  } cases[] = {{{key::Down, key::Right}, 1, 0, 2, 0},
               {{key::Right, key::Down}, 0, 1, 0, 2},
               {{key::Up, key::Left, key::Down}, 0, 1, 0, 2}};
  for (const auto& c : cases) {
    Start();
    Command(command::NewGame);
    for (const std::uintptr_t code : c.keys) Key(code);
    Tick();
    EXPECT_EQ(gameState.headX, c.x1) << c.keys.size() << " keys, last " << c.keys.back();
    EXPECT_EQ(gameState.headY, c.y1) << c.keys.size() << " keys, last " << c.keys.back();
    // The second tick shows that an overwritten key is not played late: in the first row the head
    // goes on to (2,0).
    Tick();
    EXPECT_EQ(gameState.halted, 0u);
    EXPECT_EQ(gameState.headX, c.x2) << c.keys.size() << " keys, last " << c.keys.back();
    EXPECT_EQ(gameState.headY, c.y2) << c.keys.size() << " keys, last " << c.keys.back();
  }
}

// The overlay is drawn on the window picture alone, so a paint that copies the back buffer over it
// is enough to remove it.
TEST_F(GameWindow, PauseOverlayReachesTheWindowPictureOnlyAndGoesAtTheNextPaint) {
  Command(command::NewGame);
  Paint();
  // A copy of all 518 by 474 pixels, because the buffer itself may change with the commands that
  // follow.
  const std::vector<std::uint32_t> back(snake::BackBuffer().pixels,
                                        snake::BackBuffer().pixels + 518 * 474);
  Command(command::Pause);
  EXPECT_EQ(Fields("overlay"), R"([{"piece":"pause","x":208,"y":150}])"_json);
  const snake::Surface& window = snake::WindowPicture();
  for (std::int32_t y = 0; y < 474; ++y)
    for (std::int32_t x = 0; x < 518; ++x) {
      // The overlay covers 96 by 58 pixels with its corner at (208,150). Its source on the system
      // sheet starts at (96,26), so window pixel (303,207) must show sheet pixel (191,83), which
      // lies in the last row of that 84-row sheet.
      const bool inOverlay = x >= 208 && x < 304 && y >= 150 && y < 208;
      const std::uint32_t want = inOverlay ? testfiles::Coordinate(96 + x - 208, 26 + y - 150)
                                           : back[static_cast<std::size_t>(y * 518 + x)];
      ASSERT_EQ(window.At(x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(std::equal(back.begin(), back.end(), snake::BackBuffer().pixels))
      << "the back buffer is untouched";
  Paint();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), window.pixels))
      << "the paint removes the overlay";
}

// Runs the Music command with and without a music file. A failed open leaves device 0, yet the
// option is still checked and the play event is still recorded, with that 0. The row without the
// file runs first, before anything has written it.
TEST_F(GameWindow, MusicShowsItsOverlayForASecondThenTheBackBuffer) {
  const struct {
    bool file;
    std::uint32_t device;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    Start();
    if (c.file) testfiles::WriteBytes("sound/music.mid", {'M', 'T', 'h', 'd'});
    Command(command::Pause);  // playing; then pause so the pause overlay is up too
    Command(command::Pause);
    virtualhost::ClearTrace();
    // Time is read from the virtual host's clock, in microseconds, so 1000000 is the one second
    // the overlay stays up.
    const std::uint64_t before = virtualhost::NowMicroseconds();
    Command(command::Music);
    EXPECT_GE(virtualhost::NowMicroseconds() - before, 1000000u) << "the one-second wait";
    EXPECT_EQ(Fields("overlay"), R"([{"piece":"music","x":208,"y":150}])"_json);
    const Json music = Fields("music");
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0].at("op"), "open");
    EXPECT_EQ(music[0].at("device"), c.device);
    EXPECT_EQ(music[1], Json({{"op", "play"}, {"device", c.device}}));
    EXPECT_EQ(Fields("check"), R"([{"item":201,"checked":true}])"_json);
    EXPECT_TRUE(std::equal(snake::BackBuffer().pixels, snake::BackBuffer().pixels + 518 * 474,
                           snake::WindowPicture().pixels))
        << "the closing copy takes both overlays away";
    // The game remains paused although its pause overlay has gone from the window.
    EXPECT_EQ(gameState.paused, 1u);
    EXPECT_EQ(snake::MusicDevice(), c.device);

    virtualhost::ClearTrace();
    // The second Music command switches the option off. A close event is recorded even when the
    // device is 0, and both the device and the option end at 0.
    Command(command::Music);
    EXPECT_EQ(Fields("music"), Json::array({{{"op", "close"}, {"device", c.device}}}));
    EXPECT_EQ(Fields("check"), R"([{"item":201,"checked":false}])"_json);
    EXPECT_EQ(snake::MusicDevice(), 0u);
    EXPECT_EQ(gameState.musicOn, 0u);
  }
}

// The first switch-on got device 1 and the second gets 2, so a closed device's number is not used
// again. Index 1 is the play event, which follows the open.
TEST_F(GameWindow, MusicSwitchedOnAgainOpensANewDevice) {
  testfiles::WriteBytes("sound/music.mid", {'M', 'T', 'h', 'd'});
  Command(command::Music);
  Command(command::Music);
  virtualhost::ClearTrace();
  Command(command::Music);
  EXPECT_EQ(Fields("music")[1], R"({"op":"play","device":2})"_json);
}

TEST_F(GameWindow, OldAppleOptionLeavesTheBoardAlone) {
  // Put on the board by hand, so the last check can show that neither switching on nor switching
  // off touches it.
  snake::board.cells[100] = snake::OldApple;
  Command(command::OldApple);
  // On is stored as all bits set and not as 1, so code that reads the option should test for
  // nonzero.
  EXPECT_EQ(gameState.oldAppleOn, 0xFFFFFFFFu);
  Command(command::OldApple);
  EXPECT_EQ(gameState.oldAppleOn, 0u);
  EXPECT_EQ(snake::board.cells[100], snake::OldApple);
}

// The first Maze command builds the walls, New Game keeps them, and the second command takes every
// one away. Building also moves the score from creation's 0 to 1.
TEST_F(GameWindow, MazeOnThenOffBuildsThenRemovesTheWalls) {
  Command(command::Maze);
  int walls = 0;
  // The comparison counts as 1 for a wall and 0 otherwise, so the sum is the number of walls.
  for (std::uint8_t cell : snake::board.cells) walls += cell == snake::Wall;
  EXPECT_EQ(walls, 33) << "the maze from the start state";
  EXPECT_EQ(gameState.score, 1u);
  EXPECT_EQ(gameState.measuredRate, 0u);
  Command(command::NewGame);
  int kept = 0;
  for (std::uint8_t cell : snake::board.cells) kept += cell == snake::Wall;
  EXPECT_EQ(kept, 33) << "New Game keeps the maze";
  Command(command::Maze);
  for (std::uint8_t cell : snake::board.cells) ASSERT_NE(cell, snake::Wall);
}

// Exit, Escape and the close box all run the closing sequence and post the quit message.
TEST_F(GameWindow, EveryWayOfClosingRunsTheClosingSequence) {
  // The lambdas need no capture because Command and Key are static.
  const std::function<void()> ways[] = {
      [] { Command(command::Exit); }, [] { Key(platform::key::Escape); },
      [] { snake::MainWindowProc(Window, platform::message::Close, 0, 0); }};
  // Each way needs its own Start, since closing kills the timer and leaves a quit message waiting.
  for (const auto& close : ways) {
    Start();
    const std::uint64_t before = virtualhost::NowMicroseconds();
    close();
    // The closing sequence takes at least one second of virtual time.
    EXPECT_GE(virtualhost::NowMicroseconds() - before, 1000000u);
    EXPECT_EQ(Fields("timer"), R"([{"op":"kill","id":200}])"_json);
    // Music was never switched on here, yet the sequence still closes device 0.
    EXPECT_EQ(Fields("music"), R"([{"op":"close","device":0}])"_json);
    EXPECT_EQ(Fields("sound"),
              R"([{"op":"stop"},{"op":"play","file":"sound\\tankyou.wav"},{"op":"stop"}])"_json);
    // Starts at 99 so that the 0 checked below must have been written by the quit message. Taking
    // that message returns false, which is how a message loop learns to end.
    std::uint32_t code = 99;
    ASSERT_TRUE(platform::MessageWaiting());
    EXPECT_FALSE(platform::TakeAndDispatchMessage(code));
    EXPECT_EQ(code, 0u);
  }
}

// Plain arithmetic, so it needs no fixture. Each position is half the space left over, rounded
// down: (1024 - 518) / 2 = 253 and (768 - 515) / 2 = 126. A screen smaller than the window gives
// 0, where an unsigned subtraction such as 517 - 518 would wrap to a huge value.
TEST(WindowGeometry, CentresTheWindowAndStaysOnASmallScreen) {
  // This rectangle spans 524 by 518, while the window is expected to be 518 by 515, so the size is
  // not simply its extent.
  const platform::Rect adjusted{-3, -41, 521, 477};
  const struct {
    std::uint32_t screenWidth, screenHeight, x, y;
  } cases[] = {{1024, 768, 253, 126}, {800, 600, 141, 42}, {518, 515, 0, 0},
               {517, 1000, 0, 242},   {1920, 300, 701, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    const snake::WindowGeometry g =
        snake::ComputeWindowGeometry(c.screenWidth, c.screenHeight, adjusted);
    EXPECT_EQ(g.width, 518u);
    EXPECT_EQ(g.height, 515u);
    EXPECT_EQ(g.x, c.x) << c.screenWidth << "x" << c.screenHeight;
    EXPECT_EQ(g.y, c.y) << c.screenWidth << "x" << c.screenHeight;
  }
}

}  // namespace
