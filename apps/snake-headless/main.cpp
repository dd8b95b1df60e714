// snake-headless: the whole game on the virtual host, driven by a script read from the file
// named or from standard input, or replaying a recorded session; the trace goes to standard
// output.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "apps/snake-headless/run.h"
#include "platform/classic/text.h"
#include "platform/posix/folders.h"
#include "platform/virtual/virtual_host.h"

namespace {

// Standard output gets its buffer here, so the first trace line allocates nothing either.
char outputBuffer[1 << 16];

constexpr const char* Usage =
    "usage: snake-headless [--record FILE] [SCRIPT | -]\n"
    "       snake-headless --replay FILE\n"
    "\n"
    "Runs the whole game in virtual time and prints what happens as JSON lines.\n"
    "The script comes from SCRIPT, or from standard input (- or none), read line by line\n"
    "as it arrives (the output is flushed whenever the run waits for the next line), one\n"
    "command a line of 8192 characters at most:\n"
    "  screen W H         screen size (set-up, before the first wait; 1024 768)\n"
    "  clock MS           the tick count at start (set-up; 0)\n"
    "  counter N          the high-resolution counter at start (set-up; 0)\n"
    "  boxdelay MS        how long each message box stays open (set-up; 500; an hour at most)\n"
    "  trace ticks        a tick line after every tick that ran (set-up)\n"
    "  wait MS            let the game run for MS milliseconds (86400000, a day, at most)\n"
    "  key NAME           left, right, up, down, escape or a virtual-key number\n"
    "  command ID         a menu command (101 New Game, 102 Pause, 103 Exit, 201 Music,\n"
    "                     202-204 Speed slow, medium, fast, 205 Old apple, 206 Maze)\n"
    "  seed N             what the next New Game seeds the random source with\n"
    "  dump state         print a state line\n"
    "  dump window FILE   write the window picture as a BMP\n"
    "  dump backbuffer FILE\n"
    "--record FILE records the session; --replay FILE plays one back (docs/SESSIONS.md).\n";

int Refuse(const char* problem) {
  std::fprintf(stderr, "snake-headless: %s\n%s", problem, Usage);
  return 2;
}

// A signal that ends the program stops the run where it is: the trace and the recording keep
// what they hold, and the program then ends by the same signal. Before a run and after it,
// the signal ends the program at once.
void OnEndingSignal(int number) {
  if (!virtualhost::RequestStop(number)) {
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
}

constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void HandleSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a read that waits for the script returns to look
  for (const int number : EndingSignals) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
  // A reader that has gone is output lost, said in one line, not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
}

// A working folder that holds res/ supplies the game's pictures and sounds and its score file,
// as scripts and tests set one up; elsewhere the pictures and sounds are found as snake finds
// them, beside the program or where it is installed.
bool FindGameFiles() {
  if (struct stat info {}; ::stat("res", &info) == 0 && S_ISDIR(info.st_mode)) return true;
  if (posixhost::FindGameFolder(SNAKE_INSTALLED_DATA)) return true;
  std::fprintf(stderr,
               "snake-headless: cannot find the game's files: looked in the working "
               "folder, %s\n",
               classic::ShownLine(posixhost::GameFolderLookedIn()));
  return false;
}

int Ended(int code) {
  if (const int number = virtualhost::StopSignal(); number != 0) {
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  HandleSignals();
  const char* record = nullptr;
  const char* replay = nullptr;
  const char* script = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      if (std::fputs(Usage, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "snake-headless: output lost: cannot write standard output: %s\n",
                     std::strerror(errno));
        return 1;
      }
      return 0;
    }
    if (std::strcmp(arg, "--record") == 0 || std::strcmp(arg, "--replay") == 0) {
      if (i + 1 == argc) return Refuse("--record and --replay take a file");
      (arg[4] == 'c' ? record : replay) = argv[++i];
    } else if (script == nullptr) {
      script = arg;
    } else {
      return Refuse("one script at the most");
    }
  }
  if (replay != nullptr && (record != nullptr || script != nullptr)) {
    return Refuse("--replay takes no script");
  }
  if (!FindGameFiles()) return 2;
  if (replay != nullptr) {
    return Ended(headless::RunReplay(replay));
  }
  if (script != nullptr && std::strcmp(script, "-") != 0) {
    if (struct stat info {}; ::stat(script, &info) == 0 && S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "snake-headless: the script %s is a folder\n",
                   classic::ShownLine(script));
      return 2;
    }
    std::ifstream file(script);
    if (!file) {
      std::fprintf(stderr, "snake-headless: cannot read the script %s\n",
                   classic::ShownLine(script));
      return 2;
    }
    return Ended(headless::RunScript(file, nullptr, record));
  }
  // Standard input is read as it arrives, so a program can play through a pipe.
  return Ended(headless::RunStream(STDIN_FILENO, record));
}
