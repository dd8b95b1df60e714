// A recording while it is made: what reaches its file before the program ends, and where it
// stops when the game stands still for longer than a session holds; a replay's file read
// through whole before it plays.
#include "session/session.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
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

// The line the web page puts after a recording saved while it is still being played is the one
// the program closes a recording with.
TEST_F(Recording, ClosesWithTheLastLineThePageSavesItWith) {
  Record();
  IdleFor(100);
  snake::EndSession();
  const std::string text = FileText("s.session");
  const std::string last = snake::SessionLastLine;
  ASSERT_GT(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_EQ(text[text.size() - last.size() - 1], '\n');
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

// A replay's file read through before anything plays: a line the replay would refuse wherever
// it came ends the program as the replay would (code 2, naming the line); a good file, or one
// cut short, passes and is back at its start for the replay.
class ReplayFile : public GameWindow {
 protected:
  void TearDown() override { snake::ResetSession(); }

  // The exit code of the check (none when it passed), with what it said.
  static std::optional<std::uint32_t> Check(const std::string& text, std::string& said) {
    {
      std::ofstream out("r.session", std::ios::binary);
      out << text;
    }
    if (!snake::StartSession(snake::SessionMode::Replay, "r.session")) return 99;
    testing::internal::CaptureStderr();
    std::optional<std::uint32_t> code;
    try {
      snake::CheckReplayFile();
    } catch (const virtualhost::ProgramEnded& ended) {
      code = ended.code;
    }
    said = testing::internal::GetCapturedStderr();
    return code;
  }
};

TEST_F(ReplayFile, RefusesALineTheReplayWouldRefuseWhereverItComes) {
  const std::string head = "snake-session 2\nbest 0\nclock 5\nidle 0 13\n";
  const std::string nul = std::string("key 3") + '\0' + "7";
  const struct {
    const char* what;
    std::string line;
    const char* said;
  } cases[] = {
      {"a tick of more than a day", "tick 86400001", "a time change is at most a day"},
      {"an idle pass of more than a day back", "idle -86400001 0",
       "a time change is at most a day"},
      {"a huge idle count", "idle 0 99999999999", "a time change is a whole number"},
      {"a key past 32 bits", "key 4294967296", "lacks a number from 0 to 4294967295"},
      {"a word for a number", "tick x", "a time change is a whole number"},
      {"a box open for more than a day", "box 86400001", "a message box stays open a day at most"},
      {"a close with a number", "close 1", "has other words than its kind takes"},
      {"a seed without its number", "seed", "has other words than its kind takes"},
      {"an end with no checksum", "over 1 2 2 \"text\"", "'over' takes a score"},
      {"an end without its text", "over 1 2 2 7", "'over' takes a score"},
      {"an unclosed text", "over 1 2 2 7 \"text", "does not parse"},
      {"a line of no kind", "constructor 1", "of no kind a session holds"},
      {"a prototype's key", "__proto__ 1", "of no kind a session holds"},
      {"a line too long", "key " + std::string(600, '1'), "the line is too long"},
      {"a NUL", nul, "the line holds a NUL"},
  };
  for (const auto& c : cases) {
    std::string said;
    const auto code = Check(head + "idle 13 0\n" + c.line + "\ntick 4\nend\n", said);
    EXPECT_EQ(code, 2u) << c.what;
    EXPECT_NE(said.find("snake: cannot replay r.session, line 6: "), std::string::npos)
        << c.what << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    snake::ResetSession();
  }
}

TEST_F(ReplayFile, PassesAWholeFileOneCutShortAndWhatComesAfterItsEnd) {
  const struct {
    const char* what;
    const char* tail;
  } cases[] = {
      {"a whole file", "over 1 2 2 7 \"a \\\"quoted\\\" text\"\nbox 0\nend\n"},
      {"a file cut short", "idle 13 0\ntick 4\n"},
      {"a file cut short in its last line", "idle 13 0\ntick 4"},
      {"lines after the end", "end\nnot a line of a session\n"},
      {"comments and blank lines", "# a note\n\n   \r\nend\r\n"},
  };
  for (const auto& c : cases) {
    std::string said;
    const std::string text = std::string(
                                 "snake-session 2\n# kept\nbest 41\nclock 5\nidle 0 13\n"
                                 "command 101\nseed 3\nstart -4\n") +
                             c.tail;
    EXPECT_EQ(Check(text, said), std::nullopt) << c.what << ": " << said;
    EXPECT_EQ(said, "") << c.what;
    // Back where the replay starts: the best score is the first thing it reads.
    EXPECT_EQ(snake::TakeReading(snake::Reading::Best, 0), 41u) << c.what;
    snake::ResetSession();
  }
}

// The page's check of a session: the process ends, with 0 for a file that replays and 2 for one
// that does not, whose problem is said as its line and what is wrong there alone, for the page to
// name the file in its own words.
TEST_F(ReplayFile, ACheckOfItsOwnSaysWhereAndWhatAlone) {
  const std::string head = "snake-session 2\nbest 0\nclock 5\n";
  const struct {
    const char* what;
    std::string text;
    std::uint32_t code;
    const char* said;
  } cases[] = {
      {"a whole file", head + "idle 0 13\nend\n", 0, ""},
      {"a file cut short", head + "idle 0 13\n", 0, ""},
      {"a line the replay refuses", head + "idle 0 13\nkey 4294967296\nend\n", 2,
       "line 5: the line lacks a number from 0 to 4294967295\n"},
      {"another format", "\x89PNG\r\n", 2,
       "line 1: not a session file of version 1 or 2 ('snake-session 2')\n"},
      {"an empty file", "", 2, "not a session file of version 1 or 2 ('snake-session 2')\n"},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out("c.session", std::ios::binary);
      out << c.text;
    }
    testing::internal::CaptureStderr();
    std::optional<std::uint32_t> code;
    try {
      snake::CheckSessionFile("c.session");
    } catch (const virtualhost::ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    snake::ResetSession();
  }
  testing::internal::CaptureStderr();
  try {
    snake::CheckSessionFile("no-such.session");
  } catch (const virtualhost::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 2u);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("no-such.session"), std::string::npos) << said;
  EXPECT_EQ(said.find("snake:"), std::string::npos) << said;
  EXPECT_NE(said, "");
}

// A file longer than the reader holds at once is read through in pieces, and then from its
// start again.
TEST_F(ReplayFile, ReadsALongFileThroughAndBack) {
  std::string text = "snake-session 2\nbest 9\nclock 5\n";
  while (text.size() < 200'000) text += "idle 0 13\nidle 13 0\n";
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::string said;
  EXPECT_EQ(Check(text + "idle 0 13\n", said), std::nullopt) << said;
  EXPECT_EQ(snake::TakeReading(snake::Reading::Best, 0), 9u);
  snake::ResetSession();
  EXPECT_EQ(Check(text + "idle 0 1e3\nend\n", said), 2u);
  EXPECT_NE(said.find(", line " + std::to_string(lines + 1) + ": "), std::string::npos) << said;
}

}  // namespace
