// The score file, the end-of-game report, sound and music, and the closing sequence.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

extern const char* const ScoreFile;  // "res\snake.sna"
constexpr std::uint32_t BestScoreSlot = 2;

void ReadScoreSlot(const char* path, std::uint32_t& value, std::uint32_t slot);
void WriteScoreSlot(const char* path, const std::uint32_t& value, std::uint32_t slot);

// Report text.
extern const char* const ReasonTexts[4];      // by EndReason; [0] unused
constexpr std::uint32_t ReportTextSize = 80;  // the longest text any numbers give, with room
// Writes the decimal form of value at destination, no terminator; returns the characters written.
std::uint32_t WriteDecimal(std::int32_t value, char* destination);
void JoinTexts(const char* first, const char* second, char* destination);
// Composes the message for this end of game into text (ReportTextSize bytes).
void ComposeReport(std::uint32_t reason, std::uint32_t score, std::uint32_t minutes,
                   std::uint32_t seconds, char* text);
const char* ReportText();  // the last message composed
void ResetReportText();    // none composed yet
// Records a new best score, then shows the message box with the main window as its owner.
// True when the player closed a replay's box, which ends the replay.
bool ReportGameOver(platform::Handle owner);

extern const char* const ReportTitle;                    // " Wemblor Snake"
constexpr std::uint32_t MessageBoxInformationOk = 0x40;  // information icon, OK button

// Sound and music.
extern const char* const PopSound;
extern const char* const EndSound;
extern const char* const ThankYouSound;
extern const char* const MusicFile;
// The menu item of the music command, whose check mark the music sequences set.
constexpr std::uint32_t MusicCommand = 201;
void StartMusic(platform::Handle window, platform::Handle menu);
void StopMusic(platform::Handle menu);
void ShutDown();
void WaitMilliseconds(std::uint32_t milliseconds);
std::uint32_t MusicDevice();  // the open record's device identifier, 0 for none
void ResetRecords();          // no music device, no report composed: program start

}  // namespace snake
