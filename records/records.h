// The game's records as data: the score file, the end-of-game report's text, and the names of
// the sounds and music. What shows them (the message box, the music and closing sequences) is
// the window's.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

extern const char* const ScoreFile;  // "res\snake.sna"
constexpr std::uint32_t BestScoreSlot = 2;

void ReadScoreSlot(const char* path, std::uint32_t& value, std::uint32_t slot);
void WriteScoreSlot(const char* path, const std::uint32_t& value, std::uint32_t slot);
// Stores a new best score in its slot unless the file already holds one as high (another game
// running at the same time may have stored it since this one read the file).
void StoreBestScore(std::uint32_t best);

// Report text.
extern const char* const ReasonTexts[4];      // by EndReason; [0] unused
constexpr std::uint32_t ReportTextSize = 80;  // the longest text any numbers give, with room
// Writes the decimal form of value at destination, no terminator; returns the characters written.
std::uint32_t WriteDecimal(std::int32_t value, char* destination);
void JoinTexts(const char* first, const char* second, char* destination);
// Composes the message for this end of game into text (ReportTextSize bytes).
void ComposeReport(std::uint32_t reason, std::uint32_t score, std::uint32_t minutes,
                   std::uint32_t seconds, char* text);
// Composes it as the last message (ReportText()), the one the message box shows.
void ComposeLastReport(std::uint32_t reason, std::uint32_t score, std::uint32_t minutes,
                       std::uint32_t seconds);
const char* ReportText();  // the last message composed
void ResetRecords();       // no message composed yet: program start

extern const char* const ReportTitle;                    // " Wemblor Snake"
constexpr std::uint32_t MessageBoxInformationOk = 0x40;  // information icon, OK button

// The sounds and the music, as the game names them.
extern const char* const PopSound;
extern const char* const EndSound;
extern const char* const ThankYouSound;
extern const char* const MusicFile;

}  // namespace snake
