// Soak: a million ticks of random play on the virtual host, in process, for the sanitizers to
// watch (build it with the asan preset). Random arrows, other keys and menu commands; New Game
// whenever the game has stood halted for a while (after each end, a pause or a maze switch).
// Prints how long it took, what was played, and how many allocations the game made once it
// ran. Figures, not a test (the README's benchmarks say how to run it and what it gave).
//   snake_soak [TICKS [SEED]]
// It plays in a temporary folder with the game's pictures, so the best score it stores is its own.
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <sstream>
#include <string>

#include "frame/frame.h"
#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "window/window.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

// Every allocation of the program, counted while the game runs.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using snake::gameState;

struct Soak {
  long target = 1'000'000;
  long ticks = 0;  // ticks that got past the halted test
  long timerFires = 0;
  long newGames = 0, keys = 0, commands = 0;
  long endReasons[4] = {};  // the reports: not ended, bitten, outside, in a wall
  std::uint32_t bestScore = 0;
  int haltedFires = 0;  // timer periods in a row the game stood halted
  bool closing = false;
  std::mt19937 random;
} soak;

constexpr std::uint32_t Commands[] = {snake::command::NewGame,   snake::command::Pause,
                                      snake::command::SpeedSlow, snake::command::SpeedMedium,
                                      snake::command::SpeedFast, snake::command::OldApple,
                                      snake::command::Maze,      snake::command::Music};

// Before each timer fire: what a restless player does, and whether this fire plays a tick.
bool TickWillRun() {
  ++soak.timerFires;
  // The trace is captured, so nothing is printed, and cleared here, kept at its capacity: the
  // reports since the last fire tell how games ended.
  const std::string& trace = virtualhost::Trace();
  for (std::size_t at = trace.find("\"event\":\"messagebox\""); at != std::string::npos;
       at = trace.find("\"event\":\"messagebox\"", at + 1)) {
    const char* const reasons[] = {"< Game over >", "< Bitten snake >", "< Snake outside >",
                                   "< Snake in wall >"};
    for (int reason = 0; reason < 4; ++reason) {
      if (trace.compare(trace.find("\"text\":\"", at) + 8, std::strlen(reasons[reason]),
                        reasons[reason]) == 0) {
        ++soak.endReasons[reason];
      }
    }
  }
  virtualhost::ClearTrace();
  if (gameState.bestScore > soak.bestScore) soak.bestScore = gameState.bestScore;
  const bool runs = gameState.halted == 0;
  if (soak.closing) return runs;
  if (runs && ++soak.ticks == 1) counting = true;  // start-up is over: from here nothing allocates
  if (soak.ticks >= soak.target) {
    soak.closing = true;
    virtualhost::QueueKey(static_cast<std::uint32_t>(platform::key::Escape));
    return runs;
  }
  soak.haltedFires = runs ? 0 : soak.haltedFires + 1;
  if (soak.haltedFires == 5) {  // a third of a second at the fast speed
    virtualhost::QueueCommand(snake::command::NewGame);
    ++soak.newGames;
    ++soak.commands;
    soak.haltedFires = 1;
    return runs;
  }
  const std::uint32_t roll = soak.random() % 1000;
  if (roll < 100) {
    virtualhost::QueueKey(static_cast<std::uint32_t>(platform::key::Left + soak.random() % 4));
    ++soak.keys;
  } else if (roll < 103) {
    std::uint32_t key = soak.random() % 256;
    if (key == platform::key::Escape) key = 'A';  // Escape would end the soak
    virtualhost::QueueKey(key);
    ++soak.keys;
  } else if (roll < 106) {
    virtualhost::QueueCommand(Commands[soak.random() % std::size(Commands)]);
    ++soak.commands;
  }
  return runs;
}

void RunGame() {
  snake::ResetProgram();
  snake::RunProgram();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  char folder[] = "/tmp/snake-soak-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 2;
  fs::create_directories(fs::path(folder) / "res");
  for (const char* picture : {"res/sys.bmp", "res/snake.bmp", "res/dial.bmp"}) {
    fs::copy_file(fs::path(SNAKE_SOURCE_DIR) / picture, fs::path(folder) / picture);
  }
  fs::current_path(folder);
  if (argc > 1) soak.target = std::atol(argv[1]);
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
  soak.random.seed(seed);

  virtualhost::Observer observer;
  observer.tickWillRun = TickWillRun;
  virtualhost::Observe(observer);
  virtualhost::CaptureTrace(true);
  // The fast speed first, so the million ticks take fewer virtual hours; one long wait, ended
  // by Escape once the ticks are played.
  std::istringstream script("boxdelay 300\nwait 100\ncommand 204\nwait 4294967295\n");
  const auto began = std::chrono::steady_clock::now();
  const int code = virtualhost::RunScript(script, RunGame);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  counting = false;

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("soak: %ld ticks played (seed %u) in %.1f s, %.0f ticks a second, exit code %d\n",
              soak.ticks, seed, seconds, soak.ticks / seconds, code);
  std::printf("soak: %.1f hours of virtual time, %ld timer fires, best score %u\n",
              virtualhost::NowMicroseconds() / 3.6e9, soak.timerFires, soak.bestScore);
  std::printf(
      "soak: games ended bitten %ld, outside %ld, in a wall %ld; %ld New Games after a "
      "halt; %ld keys, %ld commands\n",
      soak.endReasons[snake::Bitten], soak.endReasons[snake::Outside],
      soak.endReasons[snake::InWall], soak.newGames, soak.keys, soak.commands);
  std::printf("soak: %ld allocations after the first tick; peak resident memory %ld MiB\n",
              allocations.load(), usage.ru_maxrss / 1024);
  fs::current_path("/");
  fs::remove_all(folder);
  return code == 0 && soak.ticks >= soak.target && allocations == 0 ? 0 : 1;
}
