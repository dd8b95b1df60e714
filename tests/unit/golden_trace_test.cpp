// Golden traces: each tests/golden/NAME.txt is a whole script for snake-headless, and
// NAME.jsonl is its whole expected trace, line for line. A new regression case is a new
// pair of files. NAME.sna, when present, is the score file the session starts with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path GoldenDir = fs::path(SNAKE_SOURCE_DIR) / "tests" / "golden";

// One name for each .txt script, without its extension. The names are sorted because a directory
// iterator gives its entries in no fixed order.
std::vector<std::string> ReplayNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(GoldenDir)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The newline is dropped and a final one adds no empty line, so "a\nb" and "a\nb\n" both give two
// lines. Empty lines in between are kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that cannot be opened gives an empty string, which the test below reports as a missing
// expected trace.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the script in a fresh folder with the game's pictures and sounds; the trace it printed.
std::string RunReplay(const std::string& name, int& exitCode) {
  testfiles::WorkingFolder folder;
  const fs::path source(SNAKE_SOURCE_DIR);
  fs::create_directories("res");
  fs::create_directories("sound");
  for (const char* dir : {"res", "sound"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(source / dir)) {
      // Score files in the source tree are left out, so a score saved there cannot change the
      // trace. Only the script's own .sna is put in place, under the name res/snake.sna.
      if (entry.path().extension() != ".sna")
        fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename());
    }
  }
  if (fs::exists(GoldenDir / (name + ".sna"))) {
    fs::copy_file(GoldenDir / (name + ".sna"), "res/snake.sna");
  }
  // The single quotes keep a path with spaces as one word for the shell that popen starts.
  const std::string command =
      std::string("'") + SNAKE_HEADLESS + "' '" + (GoldenDir / (name + ".txt")).string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string trace;
  char chunk[65536];
  // Reads until the program closes its output. Only then is the pipe closed, which waits for the
  // program and yields its status.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    trace.append(chunk, got);
  exitCode = WEXITSTATUS(::pclose(pipe));
  return trace;
}

std::string Shorten(const std::string& line) {
  return line.size() <= 240 ? line : line.substr(0, 240) + "...";
}

class GoldenTrace : public ::testing::TestWithParam<std::string> {};

// The lines are compared before the counts and the exit code, so a failure names the first line
// that differs, which tells more than a bare count.
TEST_P(GoldenTrace, IsTheExpectedOneLineForLine) {
  const std::string& name = GetParam();
  int exitCode = -1;
  const std::vector<std::string> got = SplitLines(RunReplay(name, exitCode));
  const std::vector<std::string> want = SplitLines(ReadAll(GoldenDir / (name + ".jsonl")));
  const std::string how =
      "\nIf the game is meant to behave differently now, write the new trace with\n"
      "  tests/golden/regenerate.sh build/default " +
      name + "\nand review its diff.";
  ASSERT_FALSE(want.empty()) << "no expected trace " << name << ".jsonl" << how;
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << name << ".jsonl line " << i + 1 << " differs:\n  want "
                               << Shorten(want[i]) << "\n  got  " << Shorten(got[i]) << how;
  }
  // The loop stops at the shorter trace, so this is what catches one that matches but ends early
  // or runs on, such as 10 lines where 12 are expected.
  ASSERT_EQ(got.size(), want.size()) << name << ": the trace has " << got.size() << " lines, "
                                     << want.size() << " expected" << how;
  EXPECT_EQ(exitCode, 0) << name;
}

// The folder is read when the test program runs, so a new script needs no change here. Its file
// name becomes the test's name, and GoogleTest takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Scripts, GoldenTrace, ::testing::ValuesIn(ReplayNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

}  // namespace
