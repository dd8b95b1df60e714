/*
 * Defines the sound and music paths; the included extern declarations give these constants
 * external linkage.
 */
#include "records/records.h"

namespace snake {

const char* const PopSound = "sound\\pop.wav";
const char* const EndSound = "sound\\end.wav";
const char* const ThankYouSound = "sound\\tankyou.wav";
const char* const MusicFile = "sound\\music.mid";

}  // namespace snake
