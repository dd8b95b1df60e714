// A session file: a game recorded as it is played, and played back exactly on any host. It
// holds what the game cannot know from its rules alone, in the order the game met it: the
// input the window received, the ticks that ran, and what the game read from its host (the
// clock and rate meter of each idle pass, New Game's seed and start, the best score read at
// start, how long each message box stayed open), with the check values of each game's end.
// The format is described in docs/SESSIONS.md.
//
// The layers above meet a session only through the functions of its face below, named for
// what the game does (takes input, runs a tick, shows its box); none of them asks whether a
// session is played, recorded or replayed.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

enum class SessionMode : std::uint8_t { Play, Record, Replay };
// For the program's shell (a recording to save when the program is ended from outside).
SessionMode CurrentSessionMode();

// ---- the program's shell ---------------------------------------------------------------

// Opens the session file before the program runs; false, with a line for the player, when
// a replay cannot be read. A recording that cannot be written is said once and the game
// plays on unrecorded.
bool StartSession(SessionMode mode, const char* file);
// A replay's whole file, opened by StartSession, read through as the replay reads it, then back
// at its start: a line the replay would refuse ends the process here as it would there (exit
// code 2, saying where), before anything plays. A file cut short passes and replays up to its
// cut. A desktop replay plays up to such a line.
void CheckReplayFile();
// A session file checked so, and nothing played: the process ends with code 0 when it replays,
// or 2 when it cannot, saying what stops it as its line and the problem alone ("line 5: the line
// lacks a number"), with neither the program's name nor the file's, which the asker gives in its
// own words. The web page has a session checked so before it lets the game under way go.
[[noreturn]] void CheckSessionFile(const char* file);
// The program closes: a recording gets its last line and is closed.
void EndSession();
// That last line, its newline included. The web page saves a recording still being played with it
// after what the recording has written so far.
constexpr const char* SessionLastLine = "end\n";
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

// ---- the session's face, for the window and the frame ------------------------------------

// A replay ends the start-up dialog at once: its recording began when the dialog had ended.
bool EndsStartupDialogAtOnce();

// What the game reads from its host, as the session has it: playing, the value read is the
// value taken; recording, it is also written down; replaying, the recorded value is taken.
enum class Reading : std::uint8_t { Clock, Rate, Start, Seed, Best };
std::uint32_t TakeReading(Reading reading, std::uint32_t value);

// The best score read at start and stored at a new best: a replay plays the recorded best
// scores and leaves the player's score file as it was.
std::uint32_t ReadBestScore(std::uint32_t best);
void StoreNewBest(std::uint32_t best);

// The main loop's turn when no message waits. Idle: its idle pass. Tick: a replay's next tick,
// due now, which the game runs at once (TakesTick lets it through). Taken: the session took the
// turn itself (a replay's input handed to the window, or a millisecond's wait for a tick not
// yet due).
enum class LoopTurn : std::uint8_t { Idle, Tick, Taken };
LoopTurn TakeLoopTurn(platform::Handle window);

// Input the window received from its host (not from its own handling): true when the game
// handles it. A recording writes it down; a replay takes its input from its file alone, but for
// the player's Escape and close box, which end the replay.
bool TakesInput(std::uint32_t message, std::uintptr_t wParam);
// A tick the game timer or the main loop brings: true when the game runs it. A replay's ticks
// come from its file (LoopTurn::Tick), not from the timer.
bool TakesTick();
// The tick has run, or found the game halted: a recording writes down one that ran; a replay
// whose recorded tick finds the game halted has gone another way, said where, and ends.
void TickRan(bool ran, std::uint32_t systemTime);

// Whether the game's ends are checked, with a checksum of the picture the player saw: only a
// session recorded or replayed needs it, plain play skips the hash.
bool ChecksGameEnds();
// The end of a game: its check values are recorded, or a replay is checked against them, and
// ends, saying where, when it differs.
void CheckGameOver(std::uint32_t score, std::uint32_t best, std::uint32_t reason,
                   std::uint32_t picture, const char* text);
// The end-of-game box with its text, owned by the main window: a replay shows it for the
// recorded time (and ends where its recording ended with it open), a recording keeps how long
// it stood. True when the player closed a replay's box before its time, which ends the replay.
bool ShowReportBox(platform::Handle owner, const char* text);

}  // namespace snake
