// The best-score file on real files: res/snake.sna in a fresh working folder per test.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Checks ReadScoreSlot and WriteScoreSlot on real files, where the score is the four bytes from
// offset 8, lowest byte first. Prepare lays out res and the score file, the call runs, and the
// file's bytes or a snapshot from Disk are compared with what was expected. The helpers use
// relative paths, so they depend on the fixture's working folder being the current one. Calls that
// need fewer permissions, or that might block, run in a forked child and hand their result back
// through a pipe.
constexpr std::uint32_t Slot = snake::BestScoreSlot;

// The argument is also the starting value: bytes the file cannot supply stay as the caller gave
// them, which is how the tests see a partial read.
std::uint32_t Read(std::uint32_t value) {
  snake::ReadScoreSlot(snake::ScoreFile, value, Slot);
  return value;
}

// No regular file gives nullopt, while an empty file gives an empty vector, so the two cases stay
// distinct in comparisons.
std::optional<Bytes> FileBytes() {
  if (!fs::is_regular_file("res/snake.sna")) return std::nullopt;
  std::ifstream in("res/snake.sna", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Everything under the working folder: each path with its kind and, for a file, its bytes.
std::map<std::string, std::string> Disk() {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
    std::string content = entry.is_directory() ? "<folder>" : "<other>";
    // Only regular files are opened; anything else is recorded by kind alone.
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      content = std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[entry.path().string()] = content;
  }
  return entries;
}

// Bytes first, first + 1, ... so that every byte of a file can be told apart.
Bytes Counting(std::size_t length, std::uint8_t first = 1) {
  Bytes bytes(length);
  // The cast wraps past 255, so bytes are distinct only up to a length of 256.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// Truncating makes the file exactly as long as bytes, even over a longer one. The res folder must
// exist already, since a stream creates no folders.
void WriteScoreFile(const Bytes& bytes) {
  std::ofstream out("res/snake.sna", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// What stands at res and res/snake.sna before the call: the file, an empty res, nothing at all, a
// folder under the file's name, or a file under the folder's name.
enum class Place { File, NoFile, NoFolder, FolderInstead, FileForFolder };

// The bytes matter only for Place::File; the other places ignore them.
void Prepare(Place place, const Bytes& bytes) {
  if (place == Place::FileForFolder) {
    std::ofstream("res") << "not a folder";
    return;
  }
  if (place != Place::NoFolder) fs::create_directory("res");
  if (place == Place::File) WriteScoreFile(bytes);
  if (place == Place::FolderInstead) fs::create_directory("res/snake.sna");
}

// Runs part of a test as an unprivileged user (permissions do not stop root), in a child
// process; what it writes to the pipe and to standard error comes back. `taken` says whether
// the child became the user (root only; any other user is one already): a test is skipped when
// it could not, and fails on any other end of the child than exit code 0, which `ended` names.
struct ChildResult {
  bool taken;
  std::string ended, output, errors;
};
ChildResult AsUnprivilegedUser(const std::function<void(int out)>& part) {
  int out[2], err[2], taken[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(taken) != 0) return {true, "no pipe", "", ""};
  const pid_t child = ::fork();
  if (child < 0) return {true, "no child process", "", ""};
  if (child == 0) {
    ::dup2(err[1], 2);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      std::fprintf(stderr, "cannot become user 65534: %s", std::strerror(errno));
      ::_exit(1);
    }
    if (::write(taken[1], "", 1) != 1) ::_exit(1);
    part(out[1]);
    ::_exit(0);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(taken[1]);
  auto drain = [](int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(fd);
    return text;
  };
  ChildResult result{false, "", drain(out[0]), drain(err[0])};
  result.taken = drain(taken[0]).size() == 1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    result.ended = "lost: waitpid failed";
  } else if (WIFSIGNALED(status)) {
    result.ended = "killed by signal " + std::to_string(WTERMSIG(status));
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.ended = "exit code " + std::to_string(WEXITSTATUS(status));
  }
  return result;
}

// A read-only score file, reachable by everyone: the folders must let user 65534 in.
void MakeReadOnlyFile(const Bytes& bytes) {
  // The file is written while it still has its normal permissions. The folders then let others
  // pass through but not list them, so Disk is called in the parent and not in the child.
  Prepare(Place::File, bytes);
  fs::permissions(".", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions("res", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions("res/snake.sna",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  // Serves both tables, as each case type has a name. gtest needs these names unique and free of
  // spaces.
  return param.param.name;
}

class ScoreFile : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so files never carry over between tests, but
  // they do between the rounds of a loop inside one.
  testfiles::WorkingFolder folder;
};

// ---- reading ----------------------------------------------------------------

struct ReadCase {
  const char* name;
  Place place;
  Bytes bytes;
  // The value handed to the read, and the value expected back.
  std::uint32_t before, after;
};

class ScoreFileRead : public ScoreFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ScoreFileRead, GivesTheSlotsBytesAndLeavesTheDiskAsItWas) {
  const ReadCase& c = GetParam();
  Prepare(c.place, c.bytes);
  std::map<std::string, std::string> disk = Disk();
  // When only the folder exists, the read makes the file, so the expected snapshot gains that one
  // entry. With no folder, it must create neither.
  if (c.place == Place::NoFile) disk["./res/snake.sna"] = "";  // created empty

  EXPECT_EQ(Read(c.before), c.after);
  EXPECT_EQ(Disk(), disk);
}

// Puts the slot's bytes at offset 8 among filler from 0xA0 up, so a read at a wrong offset shows.
// The length must be at least 8 plus the slot's size.
Bytes Slot2(std::vector<std::uint8_t> slot, std::size_t length = 12) {
  Bytes bytes = Counting(length, 0xA0);
  std::copy(slot.begin(), slot.end(), bytes.begin() + 8);
  return bytes;
}

// Files ending inside the slot replace only the low bytes: 0x2C at offset 8 turns 0x11223344 into
// 0x1122332C, and 0x2C, 0x01 over a zero start give 44 + 256 = 300.
INSTANTIATE_TEST_SUITE_P(
    Table, ScoreFileRead,
    ::testing::Values(
        ReadCase{"NoFileAtAll", Place::NoFile, {}, 0, 0},
        ReadCase{"NoFileKeepsTheValue", Place::NoFile, {}, 0x11223344, 0x11223344},
        ReadCase{"Empty", Place::File, {}, 0x11223344, 0x11223344},
        ReadCase{"OneByte", Place::File, Counting(1), 0x11223344, 0x11223344},
        ReadCase{"EightBytes", Place::File, Counting(8), 0x11223344, 0x11223344},
        ReadCase{"NineBytes", Place::File, Slot2({0x2C}, 9), 0x11223344, 0x1122332C},
        ReadCase{"TenBytes", Place::File, Slot2({0x2C, 0x01}, 10), 0, 300},
        ReadCase{"TenBytesKeepTheHighBytes", Place::File, Slot2({0x2C, 0x01}, 10), 0x11223344,
                 0x1122012C},
        ReadCase{"ElevenBytes", Place::File, Slot2({1, 2, 3}, 11), 0xFF000000, 0xFF030201},
        ReadCase{"TwelveBytes", Place::File, Slot2({0x39, 0, 0, 0}), 0x11223344, 57},
        ReadCase{"TwentyBytes", Place::File, Slot2({0x78, 0x56, 0x34, 0x12}, 20), 0, 0x12345678},
        ReadCase{"AllBitsSet", Place::File, Slot2({0xFF, 0xFF, 0xFF, 0xFF}), 0, 4294967295u},
        ReadCase{"NoFolder", Place::NoFolder, {}, 0x11223344, 0x11223344},
        ReadCase{"AFolderInsteadOfTheFile", Place::FolderInstead, {}, 0x11223344, 0x11223344},
        ReadCase{"AFileInsteadOfTheFolder", Place::FileForFolder, {}, 0x11223344, 0x11223344}),
    CaseName<ReadCase>);

// Mend: a file we may only read still gives its best score.
TEST_F(ScoreFile, AReadOnlyFileStillGivesItsBestScore) {
  MakeReadOnlyFile(Slot2({0x39, 0x30, 0, 0}));
  const std::map<std::string, std::string> disk = Disk();
  const ChildResult child = AsUnprivilegedUser([](int out) {
    const std::uint32_t best = Read(0);
    if (::write(out, &best, sizeof best) != sizeof best) ::_exit(4);
  });
  if (!child.taken) GTEST_SKIP() << "no unprivileged user to read as: " << child.errors;
  ASSERT_EQ(child.ended, "") << child.errors;
  ASSERT_EQ(child.output.size(), 4u);
  std::uint32_t best = 0;
  std::memcpy(&best, child.output.data(), 4);
  EXPECT_EQ(best, 12345u);
  EXPECT_EQ(child.errors, "");
  EXPECT_EQ(Disk(), disk);
}

// ---- writing ----------------------------------------------------------------

struct WriteCase {
  const char* name;
  Place place;
  // The file's whole content, not just the slot, before and after 57 (0x39) is written.
  Bytes before, after;
};

class ScoreFileWrite : public ScoreFile, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ScoreFileWrite, ChangesOnlyTheSlotAndCutsNothingOff) {
  const WriteCase& c = GetParam();
  Prepare(c.place, c.before);
  testing::internal::CaptureStderr();
  const std::uint32_t best = 57;
  snake::WriteScoreSlot(snake::ScoreFile, best, Slot);
  // A write that succeeds must stay silent.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(FileBytes(), c.after);
  EXPECT_EQ(Disk().size(), 2u) << "res and res/snake.sna, nothing else";
}

// From five bytes, three zeros fill offsets 5 to 7 before the slot. From twenty, the values 9 to
// 12 are replaced and 13 to 20 stay.
INSTANTIATE_TEST_SUITE_P(
    Table, ScoreFileWrite,
    ::testing::Values(
        WriteCase{"NoFile", Place::NoFile, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0, 0, 0}},
        WriteCase{"Empty", Place::File, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0, 0, 0}},
        WriteCase{"FiveBytes", Place::File, Counting(5), {1, 2, 3, 4, 5, 0, 0, 0, 0x39, 0, 0, 0}},
        WriteCase{"TenBytes", Place::File, Counting(10), {1, 2, 3, 4, 5, 6, 7, 8, 0x39, 0, 0, 0}},
        WriteCase{"TwelveBytes", Place::File, Slot2({0xFF, 0xFF, 0xFF, 0xFF}),
                  Slot2({0x39, 0, 0, 0})},
        WriteCase{
            "TwentyBytes", Place::File, Counting(20), {1, 2, 3,  4,  5,  6,  7,  8,  0x39, 0,
                                                       0, 0, 13, 14, 15, 16, 17, 18, 19,   20}}),
    CaseName<WriteCase>);

// Mend: a best score that cannot be stored is said on standard error, in one line.
void ExpectOneLineNamingTheFile(const std::string& errors) {
  EXPECT_NE(errors.find("res/snake.sna"), std::string::npos) << errors;
  // A single newline that is also the last character means one complete line with nothing after
  // it.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(errors.back(), '\n');
}

TEST_F(ScoreFile, AWriteThatCannotBeStoredSaysSoAndChangesNothing) {
  for (const Place place : {Place::NoFolder, Place::FolderInstead, Place::FileForFolder}) {
    SCOPED_TRACE(static_cast<int>(place));
    // The rounds share one working folder, so what the last one left at res must go first.
    fs::remove_all("res");
    Prepare(place, {});
    // Taken after Prepare, so an equal snapshot also shows that the write made no missing folder.
    const std::map<std::string, std::string> disk = Disk();
    testing::internal::CaptureStderr();
    const std::uint32_t best = 57;
    snake::WriteScoreSlot(snake::ScoreFile, best, Slot);
    ExpectOneLineNamingTheFile(testing::internal::GetCapturedStderr());
    EXPECT_EQ(Disk(), disk);
  }
}

TEST_F(ScoreFile, AReadOnlyFileIsNotWritten) {
  MakeReadOnlyFile(Slot2({0x39, 0, 0, 0}));
  const std::map<std::string, std::string> disk = Disk();
  const ChildResult child = AsUnprivilegedUser([](int) {
    const std::uint32_t best = 1000;
    snake::WriteScoreSlot(snake::ScoreFile, best, Slot);
  });
  if (!child.taken) GTEST_SKIP() << "no unprivileged user to write as: " << child.errors;
  ASSERT_EQ(child.ended, "") << child.errors;
  ExpectOneLineNamingTheFile(child.errors);
  EXPECT_EQ(Disk(), disk);
}

// ---- bad input ----------------------------------------------------------------

// Any length and any content: the read takes what bytes 8 to 11 the file has, and the
// write changes those bytes only, extending a short file with zero bytes to 12.
TEST_F(ScoreFile, AFileOfAnyLengthAndContentReadsAndWritesAsTheTableSays) {
  fs::create_directory("res");
  const std::uint8_t fills[] = {0x00, 0xFF, 0x5A};
  // Lengths 0 to 64 cover files ending before, inside and after the slot.
  for (std::size_t length = 0; length <= 64; ++length) {
    for (const std::uint8_t fill : fills) {
      SCOPED_TRACE(testing::Message() << length << " bytes of " << int{fill});
      Bytes bytes = Counting(length, fill);
      // 0x00 and 0xFF fill the file evenly; 0x5A keeps its rising bytes, so offsets can be told
      // apart.
      if (fill != 0x5A) std::fill(bytes.begin(), bytes.end(), fill);
      WriteScoreFile(bytes);

      std::uint32_t expected = 0xC0FFEE11;
      // Works out the result byte by byte: ten rising bytes from 0x5A hold 0x62 and 0x63 at
      // offsets 8 and 9, so 0xC0FFEE11 becomes 0xC0FF6362.
      for (std::size_t i = 0; i < 4 && 8 + i < length; ++i) {
        expected = (expected & ~(0xFFu << (8 * i))) | (std::uint32_t{bytes[8 + i]} << (8 * i));
      }
      ASSERT_EQ(Read(0xC0FFEE11), expected);
      ASSERT_EQ(FileBytes(), bytes);

      Bytes written = bytes;
      // Five bytes grow to 12 with zeros, while twenty stay twenty.
      written.resize(std::max<std::size_t>(length, 12), 0);
      const std::uint8_t slot[4] = {0x78, 0x56, 0x34, 0x12};
      std::copy(slot, slot + 4, written.begin() + 8);
      snake::WriteScoreSlot(snake::ScoreFile, 0x12345678u, Slot);
      ASSERT_EQ(FileBytes(), written);
      // Starting from 0 shows that all four bytes now come from the file.
      ASSERT_EQ(Read(0), 0x12345678u);
      ASSERT_EQ(Disk().size(), 2u);
    }
  }
}

// A read of 77 in a child held at most five seconds, and then, if asked, a write of 1000: an open
// that waits or tries again for ever would hold the child. What the child read, its stderr with
// it, and whether it was held.
struct HeldChild {
  bool held;
  std::uint32_t best;
  std::string errors;
};
HeldChild ReadAndWriteInAChild(bool write) {
  int out[2];
  if (::pipe(out) != 0) return {false, 0, "no pipe"};
  testing::internal::CaptureStderr();  // the child's too
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    const std::uint32_t best = Read(77);
    if (write) snake::WriteScoreSlot(snake::ScoreFile, 1000u, Slot);
    if (::write(out[1], &best, sizeof best) != sizeof best) ::_exit(4);
    ::_exit(0);
  }
  ::close(out[1]);
  std::uint32_t best = 0;
  const ssize_t got = ::read(out[0], &best, sizeof best);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const bool held = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  return {held, got == sizeof best ? best : 0, testing::internal::GetCapturedStderr()};
}

// Something that is neither a file nor a folder where the file should be: a named pipe
// that nobody writes to. Reading must not wait for a writer.
TEST_F(ScoreFile, ANamedPipeInsteadOfTheFileIsNoFileAndDoesNotHang) {
  fs::create_directory("res");
  ASSERT_EQ(::mkfifo("res/snake.sna", 0644), 0);
  const HeldChild child = ReadAndWriteInAChild(false);
  EXPECT_FALSE(child.held) << "the read waited for a writer on the pipe";
  EXPECT_EQ(child.best, 77u);
  EXPECT_EQ(fs::status("res/snake.sna").type(), fs::file_type::fifo);
}

// A link to a file that does not exist where the file should be: it cannot be opened and cannot be
// made. The read gives nothing and the write says so in one line, each at once (they used to try
// again for ever), and the link stays as it was.
TEST_F(ScoreFile, ALinkToNothingInsteadOfTheFileIsNoFileAndDoesNotHang) {
  fs::create_directory("res");
  fs::create_symlink("nowhere/snake.sna", "res/snake.sna");
  const std::map<std::string, std::string> disk = Disk();
  const HeldChild child = ReadAndWriteInAChild(true);
  ASSERT_FALSE(child.held) << "the open never gave up";
  EXPECT_EQ(child.best, 77u);
  ExpectOneLineNamingTheFile(child.errors);
  EXPECT_NE(child.errors.find("symbolic link to a file that does not exist"), std::string::npos)
      << child.errors;
  EXPECT_EQ(Disk(), disk);
  EXPECT_TRUE(fs::is_symlink("res/snake.sna"));
}

}  // namespace
