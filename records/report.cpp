#include <cstring>

#include "draw/draw.h"
#include "game/game.h"
#include "records/records.h"
#include "records/session.h"

namespace snake {

const char* const ReasonTexts[4] = {"< Game over >  ", "< Bitten snake >  ", "< Snake outside >  ",
                                    "< Snake in wall >  "};
const char* const ReportTitle = " Wemblor Snake";

namespace {
char reportTemplate[ReportTextSize];
char reportText[ReportTextSize];

// Writes value left-aligned and pads with blanks to width; returns the new end.
char* WriteField(char* at, std::uint32_t value, std::uint32_t width) {
  std::uint32_t used = WriteDecimal(static_cast<std::int32_t>(value), at);
  while (used < width) at[used++] = ' ';
  return at + used;
}

void Append(char*& at, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(at, text, length);
  at += length;
}
}  // namespace

std::uint32_t WriteDecimal(std::int32_t value, char* destination) {
  if (value == 0) {
    destination[0] = '0';
    return 1;
  }
  char* at = destination;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *at++ = '-';
    *at++ = ' ';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  std::uint32_t count = 0;
  for (; magnitude != 0; magnitude /= 10) digits[count++] = static_cast<char>('0' + magnitude % 10);
  while (count != 0) *at++ = digits[--count];
  return static_cast<std::uint32_t>(at - destination);
}

void JoinTexts(const char* first, const char* second, char* destination) {
  do *destination++ = *first++;
  while (*first != '\0');
  do *destination++ = *second++;
  while (*second != '\0');
  *destination = '\0';
}

void ComposeReport(std::uint32_t reason, std::uint32_t score, std::uint32_t minutes,
                   std::uint32_t seconds, char* text) {
  // Mended: composed fresh each time, so no digit of an earlier report survives.
  // The score takes at least five places after "Score:": up to four digits read as they
  // always have, and five or more never overwrite "Time:".
  char* at = reportTemplate;
  Append(at, "Score:");
  at = WriteField(at, score, 5);
  Append(at, "Time:  ");
  at = WriteField(at, minutes, 2);
  Append(at, "mn ");
  at = WriteField(at, seconds, 2);
  Append(at, "s ");
  *at = '\0';
  JoinTexts(ReasonTexts[reason <= InWall ? reason : NotEnded], reportTemplate, text);
}

const char* ReportText() { return reportText; }

void ResetReportText() { ClearBytes(reportText, sizeof reportText); }

bool ReportGameOver(platform::Handle owner) {
  if (gameState.score > gameState.bestScore) {
    gameState.bestScore = gameState.score;
    if (KeepsBestScore()) WriteScoreSlot(ScoreFile, gameState.bestScore, BestScoreSlot);
    CopyPiece(BackBuffer(), BestFieldX, PatchRow, WideBlankPatch);
    DrawField(gameState.bestScore, BestFieldX);
    DrawScoreField(gameState.score, ScoreFieldX);
  }
  ComposeReport(gameState.endReason, gameState.score, gameState.minutes, gameState.seconds,
                reportText);
  CheckGameOver(gameState.score, gameState.bestScore, gameState.endReason, reportText);
  gameState.endReason = NotEnded;
  return ShowGameOverBox(owner, reportText, ReportTitle, MessageBoxInformationOk);
}

}  // namespace snake
