// Nothing allocates while the game runs: a counting allocator over a long game.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>

#include "apps/snake-headless/run.h"
#include "game_fixture.h"
#include "session/session.h"
#include "window_fixture.h"

namespace {

// Off except around the work being measured, since the replaced operators below also serve the
// test framework and the tests' own set-up. It is constant-initialised, so it is already valid
// when a static initialiser elsewhere calls new.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Counts the request before making it, so one that fails counts too. Every form of new below ends
// here.
void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for a failure below, while operator new must
  // return a real pointer even for no bytes.
  if (size == 0) size = 1;
  // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100 bytes
  // at alignment 64 become (100 + 63) / 64 * 64 = 128.
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// The nothrow forms report failure as null. An exception leaving a noexcept function would end the
// program, so it is caught here.
void* AllocateOrNull(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// The program's every allocation goes through these while the tests run.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(a));
}
// Memory from malloc and from aligned_alloc is both released by free, so every form of delete can
// ignore the size and alignment it is given. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace gametest;
using snake::gameState;

// Takes a plain function pointer, so the work can capture nothing and has to pass its results
// through static variables. Only what runs inside work() is counted; set-up and expectations
// belong outside.
long CountedAllocations(void (*work)()) {
  allocations = 0;
  counting = true;
  work();
  counting = false;
  return allocations;
}

// Guards the other tests: if the replaced operators were not in use, their zero counts would prove
// nothing.
TEST(Allocation, TheCounterSeesAnAllocation) {
  // Static so that the captureless lambda can name it, volatile so that the pointer has to be
  // stored and the allocation is not optimised away.
  static void* volatile kept;
  EXPECT_EQ(CountedAllocations([] {
              kept = ::operator new(16);
              ::operator delete(kept);
            }),
            1);
}

// Expects a step of one cell along one axis, with y growing downwards. Whatever is not right, left
// or down comes out as Up.
std::uintptr_t KeyFor(Direction d) {
  if (d.dx == 1) return platform::key::Right;
  if (d.dx == -1) return platform::key::Left;
  return d.dy == 1 ? platform::key::Down : platform::key::Up;
}

class Play : public testwindow::GameWindow {
 protected:
  // Plain tallies, so keeping them during the counted run allocates nothing. endedAt stays -1
  // while the game goes on.
  struct Seen {
    int ticks, endedAt, apples, oldApples, grew, shed, dropped;
  };
  static inline Seen seen;

  // A game steered round a path through every cell, with apples put in its way now and
  // then and an old apple more rarely; the window is painted every fiftieth tick.
  static void PlayTicks() {
    for (int tick = 0; tick < 10'000; ++tick) {
      const Cell head{gameState.headX, gameState.headY};
      const Direction next = AlongCycle(head);
      // A key is sent only where the path turns, not on every tick.
      if (next.dx != gameState.dirX || next.dy != gameState.dirY) Key(KeyFor(next));
      const Cell ahead{head.x + next.dx, head.y + next.dy};
      // Values run from 9 to 13: tick 37 gives 9 + 2 = 11. Only an empty cell is filled, so
      // nothing already lying there is overwritten.
      if (At(ahead) == 0 && tick % 37 == 0) At(ahead) = static_cast<std::uint8_t>(9 + tick % 5);
      // Due at ticks 200, 600, 1000 and so on, 25 times in the run. At tick 7400 both rules fall
      // due, and an apple just placed keeps the old one out.
      if (At(ahead) == 0 && tick % 400 == 200) At(ahead) = snake::OldApple;
      // Read before Tick, which moves the game on and may change the cell.
      const std::uint8_t met = At(ahead);
      const bool item = met >= snake::FirstApple && met <= snake::OldApple;
      // Leaves out the item about to be met, so a higher count after the tick means a new one
      // appeared. With three items, one of them ahead, this is 2; finding 3 afterwards counts as a
      // drop.
      const int itemsBefore = CountCells(snake::FirstApple, snake::OldApple) - item;
      const std::uint32_t score = gameState.score;
      Tick();
      if (tick % 50 == 0) Paint();
      // The tick that ends the game is not added to seen.ticks, so the full 10,000 is reached only
      // if the game never halts.
      if (gameState.halted != 0) {
        seen.endedAt = tick;
        return;
      }
      ++seen.ticks;
      seen.apples += met >= snake::FirstApple && met <= snake::LastApple;
      seen.oldApples += met == snake::OldApple;
      seen.grew += gameState.score > score;
      seen.shed += gameState.score < score;
      seen.dropped += CountCells(snake::FirstApple, snake::OldApple) > itemsBefore;
    }
  }
};

// Played as it is, and recorded to a session file.
const bool Recorded[] = {false, true};

// Returns void because ASSERT_TRUE leaves by a plain return.
void StartRecording(bool recorded) {
  if (recorded) {
    ASSERT_TRUE(snake::StartSession(snake::SessionMode::Record, "recorded.session"));
  }
}

TEST_F(Play, TenThousandTicksThatEatGrowShedAndDropAllocateNothing) {
  for (const bool recorded : Recorded) {
    Start();
    StartRecording(recorded);
    Command(snake::command::OldApple);
    Command(snake::command::NewGame);
    ASSERT_EQ(gameState.halted, 0u);
    // In the order of Seen's members; the -1 is endedAt.
    seen = {0, -1, 0, 0, 0, 0, 0};

    EXPECT_EQ(CountedAllocations(PlayTicks), 0) << "recorded " << recorded;

    EXPECT_EQ(seen.endedAt, -1) << "the game ended in tick " << seen.endedAt;
    EXPECT_EQ(seen.ticks, 10'000);
    // These floors show that the run really went through the paths it claims to cover. About 271
    // ticks offer an apple and 25 an old one, so some may be missed.
    EXPECT_GT(seen.apples, 200);
    EXPECT_GT(seen.oldApples, 20);
    EXPECT_GT(seen.grew, 1000);
    EXPECT_GT(seen.shed, 300);
    EXPECT_GT(seen.dropped, 300);
    snake::EndSession();
  }
  // Read after EndSession; the recorded run is the last of the two.
  EXPECT_GT(std::filesystem::file_size("recorded.session"), 10'000u * 5) << "every tick recorded";
}

// The other moments the game runs through: every menu command (Exit aside), idle passes
// with their clock and pacing, paints, and a game's end with its new best and report.
class Commands : public testwindow::GameWindow {
 protected:
  static void RunThrough() {
    namespace command = snake::command;
    const std::uint32_t ids[] = {command::NewGame,
                                 command::Pause,
                                 command::Pause,
                                 command::SpeedMedium,
                                 command::SpeedFast,
                                 command::SpeedSlow,
                                 command::OldApple,
                                 command::OldApple,
                                 command::Maze,
                                 command::Maze,
                                 command::Music,
                                 command::Music,
                                 0,
                                 command::NewGame};
    for (const std::uint32_t id : ids) {
      Command(id);
      // Twenty passes after each of the 14 commands make 280 in all.
      for (int i = 0; i < 20; ++i) snake::IdlePass();
      Paint();
    }
    Key(platform::key::Up);
    Tick();  // off the top: the end sound, a new best stored, the report
  }
};

TEST_F(Commands, CommandsIdlePassesPaintsAndTheEndOfAGameAllocateNothing) {
  for (const bool recorded : Recorded) {
    Start();
    StartRecording(recorded);
    EXPECT_EQ(CountedAllocations(RunThrough), 0) << "recorded " << recorded;
    snake::EndSession();
  }
  // Without these, a run in which the game never ended would also count zero. They see the state
  // the recorded run left.
  EXPECT_EQ(gameState.halted, 1u);
  EXPECT_EQ(gameState.bestScore, 1u) << "the game ended and its best was taken";
}

// The whole program on the virtual host: a session ten times longer allocates no more,
// so its idle passes, halted ticks and waits allocate nothing.
long SessionAllocations(std::uint32_t minutes, const char* recordTo = nullptr) {
  const std::string script =
      "command 101\nwait 300\nkey down\nwait 2000\ncommand 201\nwait 1500\n"
      "command 102\nwait 500\ncommand 102\nwait 3000\ncommand 206\nwait " +
      std::to_string(minutes * 60000) + "\n";
  std::istringstream in(script);
  allocations = 0;
  counting = true;
  const int code = headless::RunScript(in, nullptr, recordTo);
  counting = false;
  EXPECT_EQ(code, 0);
  return allocations;
}

TEST(Allocation, ALongerScriptedSessionAllocatesNoMore) {
  testfiles::WorkingFolder folder;
  testwindow::WriteTestPictures();
  virtualhost::CaptureTrace(true);
  // The cast gives both elements one type, which the braced list needs.
  for (const char* recordTo : {static_cast<const char*>(nullptr), "recorded.session"}) {
    SessionAllocations(1, recordTo);  // the first run sets up what is kept from run to run
    // Start-up costs are the same on both sides, so an allocation repeated during the last wait,
    // 600,000 against 60,000, would show as a difference.
    EXPECT_EQ(SessionAllocations(10, recordTo), SessionAllocations(1, recordTo)) << recordTo;
  }
}

}  // namespace
