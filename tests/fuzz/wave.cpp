// The GTK host's check of a sound's bytes on arbitrary bytes: a wave it takes is of the game's
// kind, and its samples lie in the file, whole frames of them, no more than the longest sound
// lasts.
#include "fuzz_target.h"
#include "platform/gtk/wave_format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gtkhost::WaveFacts facts{};
  if (!gtkhost::ReadGameWave(data, size, facts)) return 0;
  fuzz::Check(facts.channels == 1 || facts.channels == 2, "mono or stereo");
  fuzz::Check(facts.bits == 8 || facts.bits == 16, "8 or 16 bits");
  fuzz::Check(facts.rate >= gtkhost::MinWaveRate && facts.rate <= gtkhost::MaxWaveRate,
              "a rate of the game's kind");
  const std::size_t frame = std::size_t{facts.channels} * facts.bits / 8;
  fuzz::Check(facts.dataLength >= frame && facts.dataOffset <= size &&
                  facts.dataLength <= size - facts.dataOffset,
              "the samples lie in the file, a frame at least");
  fuzz::Check(facts.dataLength <= std::size_t{gtkhost::MaxWaveSeconds} * facts.rate * frame,
              "no longer than the longest sound");
  return 0;
}
