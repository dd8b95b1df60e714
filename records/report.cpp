#include <charconv>
#include <string_view>

#include "game/game.h"
#include "platform/classic/text.h"
#include "records/records.h"

namespace snake {

const char* const ReasonTexts[4] = {"< Game over >  ", "< Bitten snake >  ", "< Snake outside >  ",
                                    "< Snake in wall >  "};
const char* const ReportTitle = " Wemblor Snake";

namespace {

// The report's state: the part with the numbers, and the last message composed.
struct ReportState {
  char reportTemplate[ReportTextSize];
  char reportText[ReportTextSize];
};
ReportState report;

// Writes value left-aligned and pads with blanks to width.
void PutField(classic::TextWriter& out, std::uint32_t value, std::uint32_t width) {
  char digits[12];
  std::uint32_t used = WriteDecimal(static_cast<std::int32_t>(value), digits);
  out.Put(std::string_view(digits, used));
  for (; used < width; ++used) out.Put(' ');
}

}  // namespace

std::uint32_t WriteDecimal(std::int32_t value, char* destination) {
  char* at = destination;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    // Quirk: a negative number is written with a blank after its sign, "- 5".
    *at++ = '-';
    *at++ = ' ';
    magnitude = 0u - magnitude;
  }
  return static_cast<std::uint32_t>(std::to_chars(at, at + 10, magnitude).ptr - destination);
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
  classic::TextWriter out(report.reportTemplate, sizeof report.reportTemplate);
  out.Put("Score:");
  PutField(out, score, 5);
  out.Put("Time:  ");
  PutField(out, minutes, 2);
  out.Put("mn ");
  PutField(out, seconds, 2);
  out.Put("s ");
  JoinTexts(ReasonTexts[reason <= InWall ? reason : NotEnded], report.reportTemplate, text);
}

void ComposeLastReport(std::uint32_t reason, std::uint32_t score, std::uint32_t minutes,
                       std::uint32_t seconds) {
  ComposeReport(reason, score, minutes, seconds, report.reportText);
}

const char* ReportText() { return report.reportText; }

void ResetRecords() { report = {}; }

}  // namespace snake
