// Sound for the game in a page: the waves and the music through the page's Web Audio graph.
// The music is the tune of sound\music.mid rendered when the page was built (library_window.js
// plays it), so a device opens where the game's MIDI file is.
#include "platform/classic/text.h"
#include "platform/platform.h"
#include "platform/web/host_state.h"
#include "platform/web/js.h"

namespace platform {

using webhost::host;

void PlayWave(const char* gameName) { web_play_wave(gameName); }

void StopWave() { web_stop_wave(); }

std::uint32_t OpenMidi(const char* gameName) {
  return web_music_exists(gameName) != 0 ? ++host.midiDevices : 0;
}

void PlayMidi(std::uint32_t device) {
  if (device != 0) web_music_play();
}

void CloseMidi(std::uint32_t device) {
  if (device != 0) web_music_stop();
}

void ReportProblem(const char* line) { web_problem(classic::ShownLine(line)); }

}  // namespace platform
