// The best-score file on arbitrary contents, through the POSIX file host: the start-up read
// takes what bytes 8 to 11 the file has, and the end-of-game write changes those bytes only,
// extending a shorter file with zero bytes to 12.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_target.h"
#include "records/records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolder("snake-fuzz-score");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile("res/snake.sna", data, size);

  std::uint32_t best = 0xC0FFEE11;
  snake::ReadScoreSlot(snake::ScoreFile, best, snake::BestScoreSlot);
  std::uint32_t expected = 0xC0FFEE11;
  for (std::size_t i = 0; i < 4 && 8 + i < size; ++i) {
    expected = (expected & ~(0xFFu << (8 * i))) | (std::uint32_t{data[8 + i]} << (8 * i));
  }
  fuzz::Check(best == expected, "the read gives the slot's bytes over the value's others");

  const std::uint32_t next = best ^ 0x5A5A5A5A;
  snake::WriteScoreSlot(snake::ScoreFile, next, snake::BestScoreSlot);
  std::vector<std::uint8_t> after;
  {
    std::ifstream in("res/snake.sna", std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::uint8_t> written(data, data + size);
  written.resize(std::max<std::size_t>(size, 12), 0);
  for (std::size_t i = 0; i < 4; ++i) written[8 + i] = static_cast<std::uint8_t>(next >> (8 * i));
  fuzz::Check(after == written, "the write changes the slot only and cuts nothing off");

  std::uint32_t again = 0;
  snake::ReadScoreSlot(snake::ScoreFile, again, snake::BestScoreSlot);
  fuzz::Check(again == next, "the written best reads back");
  return 0;
}
