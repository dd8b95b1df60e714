// A session file: a game recorded as it is played, and played back exactly on any host. It
// holds what the game cannot know from its rules alone, in the order the game met it: the
// input the window received, the ticks that ran, and what the game read from its host (the
// clock and rate meter of each idle pass, New Game's seed and start, the best score read at
// start, how long each message box stayed open), with the check values of each game's end.
// The format is described in docs/SESSIONS.md.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

enum class SessionMode : std::uint8_t { Play, Record, Replay };
SessionMode CurrentSessionMode();
// Whether the game reads and writes the player's score file. A replay does neither: it plays
// the recorded best scores, and the player's file keeps its bytes.
bool KeepsBestScore();

// Opens the session file before the program runs; false, with a line for the player, when
// a replay cannot be read. A recording that cannot be written is said once and the game
// plays on unrecorded.
bool StartSession(SessionMode mode, const char* file);
// A replay's whole file, opened by StartSession, read through as the replay reads it, then back
// at its start: a line the replay would refuse ends the process here as it would there (exit
// code 2, saying where), before anything plays. A file cut short passes and replays up to its
// cut. The web page has a session checked so before it lets the game under way go; a desktop
// replay plays up to such a line.
void CheckReplayFile();
// The program closes: a recording gets its last line and is closed.
void EndSession();
// The program is ended from outside (a signal, its display server gone): what the recording
// holds so far reaches its file, whole lines without the last one, and the file is closed. It
// replays up to here, and says it was cut short. The recording also reaches its file at each
// game's end and every few seconds of play, so a program killed outright loses little.
void SaveRecording();

// The longest gap a session holds between two readings of the clock, and the longest a message
// box stays open in it: a day. A recording stops before a longer one (a message box or a menu
// left open for longer), and a replay refuses a file with one.
constexpr std::uint32_t LongestGap = 86'400'000;
void ResetSession();  // no session: program start

// What the game reads from its host, as the session has it: playing, the value read is the
// value taken; recording, it is also written down; replaying, the recorded value is taken.
enum class Reading : std::uint8_t { Clock, Rate, Start, Seed, Best };
std::uint32_t TakeReading(Reading reading, std::uint32_t value);

// What the window received and the ticks that ran, written down while recording.
void RecordInput(std::uint32_t message, std::uintptr_t wParam);
void RecordTick(std::uint32_t systemTime);

// The end of a game: its check values (with a checksum of the picture the player saw then)
// are recorded, or a replay is checked against them, and ends, saying where, when it differs.
void CheckGameOver(std::uint32_t score, std::uint32_t best, std::uint32_t reason,
                   std::uint32_t picture, const char* text);
// The end-of-game box: how long a replay shows it (the recorded time), with whether the
// recording ended while it was open; and, recording, how long it was open.
std::uint32_t ReplayedBoxTime(bool& recordingEndsInIt);
void RecordBoxTime(std::uint32_t open);

// The replay, a step at a time, for the main loop.
enum class ReplayStep : std::uint8_t { Idle, Input, Tick, Wait };
struct ReplayEvent {
  ReplayStep step;
  std::uint32_t message;  // Input: KeyDown, Command or Close
  std::uintptr_t wParam;
};
// The next thing to do: Wait while the next tick is not yet due (the replay keeps its
// recorded pace). Ends the process at the file's end or at a line it cannot take.
ReplayEvent NextReplayEvent();
// The replay ends here, where the recording did: the process ends with code 0.
[[noreturn]] void EndReplay();
// A replay whose game has gone another way than the recording: says where, then ends.
[[noreturn]] void ReplayDiverged(const char* what);
// Whether the input now arriving at the window is the replay's own, not the player's.
bool ReplayingInput();
void SetReplayingInput(bool replaying);

}  // namespace snake
