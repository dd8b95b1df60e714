// The virtual host on its own: virtual time, the message queue's order, the timer's grid,
// message boxes, the dialog, files under the working directory, the trace's lines, and
// whole scripts run in process.
#include "platform/virtual/virtual_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "apps/snake-headless/run.h"
#include "draw/draw.h"
#include "game/game.h"
#include "platform/classic/picture.h"
#include "platform/virtual/host_state.h"
#include "platform/platform.h"
#include "test_files.h"
#include "trace_reader.h"
#include "window/dialog.h"
#include "window/window.h"

namespace {

// What the window procedure was called with. Timer ticks are not among these: they go to the
// callback given to SetTimer and land in Fired.
struct Received {
  platform::Handle window;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::size_t traceSize;  // how much trace had been written when it arrived
};
// Global because a window procedure is a plain function with no room for a pointer to the fixture;
// it outlives a test, so Start empties it.
std::vector<Received> received;

// Notes the length of the trace before returning, so a test can cut the trace there and see what
// had been written by the time the handler ran.
std::intptr_t RecordingProc(platform::Handle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t) {
  received.push_back({window, message, wParam, virtualhost::Trace().size()});
  return 0;
}

// One call of the timer callback. It keeps both the time the host passed in, in milliseconds, and
// the virtual clock in microseconds, so a test can check either.
struct Fired {
  std::uintptr_t id;
  std::uint32_t message;
  std::uint32_t systemTime;
  std::uint64_t now;
};
std::vector<Fired> fired;

// Gets its arguments in another order than RecordingProc: the timer's id comes after the message,
// then the time.
void RecordingTimer(platform::Handle, std::uint32_t message, std::uintptr_t id,
                    std::uint32_t systemTime) {
  fired.push_back({id, message, systemTime, virtualhost::NowMicroseconds()});
}

const char* const TestClass = "test class";

class VirtualHost : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }

  // A test calls this again to run under another configuration: SetUp has already started the host
  // with the defaults, and a second Reset replaces that. The recordings must be emptied with it,
  // or messages from before would be counted as the new host's.
  void Start(const virtualhost::Config& config) {
    virtualhost::CaptureTrace(true);
    virtualhost::Reset(config);
    received.clear();
    fired.clear();
  }

  // Registers the recording class and creates its window; the trace starts empty after it.
  platform::Handle CreateWindow() {
    // The braces zero the fields not set below. The class must be registered first, since creating
    // a window of an unknown class gives 0 and calls no procedure.
    platform::WindowClass windowClass{};
    windowClass.windowProc = RecordingProc;
    windowClass.className = TestClass;
    platform::RegisterWindowClass(windowClass);
    const platform::Handle window =
        platform::CreateMainWindow(0, TestClass, "caption", 0, 0, 0, 518, 515, 0);
    // Creation itself calls RecordingProc with Create and writes a window line to the trace. Both
    // are dropped here, so that received[0] and the first trace line belong to what the test does
    // next.
    received.clear();
    virtualhost::ClearTrace();
    return window;
  }

  // Takes every waiting message; the messages the window received in order.
  std::vector<std::uint32_t> TakeAll() {
    // Drains the queue without letting virtual time run on: it takes a message while one is
    // waiting, and so does not reach the take that would wait for the next timer tick.
    std::vector<std::uint32_t> messages;
    std::uint32_t code = 0;
    while (platform::MessageWaiting()) {
      // The take does not say what it dispatched, so the growth of the two recordings tells. A
      // key, command or paint adds to received, a timer tick to fired.
      const std::size_t before = received.size();
      const std::size_t firedBefore = fired.size();
      if (!platform::TakeAndDispatchMessage(code)) {
        messages.push_back(0);  // the quit message
        continue;
      }
      // Read by index from the old size, as the vector may have moved its elements while the
      // message was dispatched.
      for (std::size_t i = before; i < received.size(); ++i)
        messages.push_back(received[i].message);
      for (std::size_t i = firedBefore; i < fired.size(); ++i) messages.push_back(fired[i].message);
    }
    return messages;
  }

  // A member of the fixture, so it is set up before SetUp runs and lasts until the test body and
  // TearDown are done.
  testfiles::WorkingFolder folder;
};

// Reading a clock costs 10 us of virtual time, and the counter runs at 10 counts a microsecond.
// The tick count is read first and the counter second, so 20 us or 200 counts have passed;
// swapping the reads would change the numbers expected.
TEST_F(VirtualHost, ClocksRunFromTheirSetUpValuesAndWrap) {
  struct Case {
    std::uint32_t clock;
    std::uint64_t counter;
    std::uint32_t advance;     // milliseconds before the reads
    std::uint32_t tick;        // TickCount then
    std::uint64_t afterwards;  // the counter read right after it (two 10 us reads in)
  };
  // In the second row 250 ms are 2'500'000 counts, and with the 200 for the reads and the starting
  // 5 the counter stands at 2'500'205. In the fourth, 4294967000 + 400 passes 2^32 by 104. In the
  // last, the counter starts 100 short of 2^64, so 200 counts leave it at 100.
  const Case cases[] = {
      {0, 0, 0, 0, 200},
      {1000, 5, 250, 1250, 5 + 2'500'200},
      {4294967295u, 0, 1, 0, 10'200},
      {4294967000u, 0, 400, 104, 4'000'200},
      {0, ~std::uint64_t{0} - 99, 0, 0, 100},  // the 64-bit counter wraps too
  };
  for (const Case& c : cases) {
    virtualhost::Config config;
    config.clock = c.clock;
    config.counter = c.counter;
    Start(config);
    virtualhost::Advance(c.advance);
    EXPECT_EQ(platform::TickCount(), c.tick) << c.clock << " + " << c.advance;
    std::uint64_t count = 0;
    EXPECT_TRUE(platform::ReadPerformanceCounter(count));
    EXPECT_EQ(count, c.afterwards) << c.clock << " + " << c.advance;
    EXPECT_EQ(platform::PerformanceFrequency(), 10'000'000u);
  }
}

// A loop that does nothing but read the clock ends because the reads themselves move virtual time
// on; if they were free it would spin forever.
TEST_F(VirtualHost, BusyWaitsEndAndSleepsTakeTheirTime) {
  for (const std::uint32_t clock : {0u, 4294967000u, 4294966999u, 4294967295u}) {
    virtualhost::Config config;
    config.clock = clock;
    Start(config);
    // The one-second wait of the game: reads until the tick count has moved on by 1000.
    const std::uint32_t start = platform::TickCount();
    // The unsigned difference holds across the wrap: from a start of 4294967295 the tick count
    // reaches 999 a second later, and 999 - 4294967295 is 1000 in 32 bits. Comparing with start +
    // 1000 instead would fail there.
    while (platform::TickCount() - start < 1000) {
    }
    EXPECT_GE(virtualhost::NowMicroseconds(), 1'000'000u) << clock;
    // The wait may run over by two reads of 10 us, no more.
    EXPECT_LE(virtualhost::NowMicroseconds(), 1'000'020u) << clock;
  }
  // NowMicroseconds is free, unlike the program's own clock reads, so the sleep can be checked to
  // the microsecond.
  const std::uint64_t before = virtualhost::NowMicroseconds();
  platform::SleepMilliseconds(7);
  EXPECT_EQ(virtualhost::NowMicroseconds(), before + 7000);
}

TEST_F(VirtualHost, WindowMetricsAndScreen) {
  virtualhost::Config config;
  config.screenWidth = 800;
  config.screenHeight = 600;
  Start(config);
  // The inner area goes in and the outer frame comes out: 3 pixels more at the left, right and
  // bottom and 41 at the top, which makes 518 by 474 into 524 by 518.
  platform::Rect rect{0, 0, 518, 474};
  platform::AdjustWindowRect(rect, 0x90CA0000u, true, 0);
  EXPECT_EQ(rect.left, -3);
  EXPECT_EQ(rect.top, -41);
  EXPECT_EQ(rect.right, 521);
  EXPECT_EQ(rect.bottom, 477);
  std::uint32_t width = 0, height = 0;
  platform::ScreenSize(width, height);
  EXPECT_EQ(width, 800u);
  EXPECT_EQ(height, 600u);
}

TEST_F(VirtualHost, CreatingTheWindowTracesItThenCallsTheCreateHandler) {
  platform::WindowClass windowClass{};
  windowClass.windowProc = RecordingProc;
  windowClass.className = TestClass;
  platform::RegisterWindowClass(windowClass);
  // A class nobody registered gives no window, and the recording procedure of the registered one
  // is not called.
  EXPECT_EQ(platform::CreateMainWindow(0, "other class", "c", 0, 0, 0, 1, 1, 0), 0u);
  EXPECT_TRUE(received.empty());

  virtualhost::ClearTrace();
  const platform::Handle window =
      platform::CreateMainWindow(0, TestClass, "A \"caption\"", 0x90CA0000u, 253, -7, 518, 515, 0);
  ASSERT_NE(window, 0u);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].window, window);
  EXPECT_EQ(received[0].message, platform::message::Create);
  // The whole line is compared as text, so the order of its fields counts too. The style is
  // written in decimal: 0x90CA0000 is 2429157376.
  const std::string line =
      "{\"t\":0,\"event\":\"window\",\"class\":\"test class\",\"caption\":\"A \\\"caption\\\"\","
      "\"x\":253,\"y\":-7,\"width\":518,\"height\":515,\"style\":2429157376}\n";
  EXPECT_EQ(virtualhost::Trace(), line);
  EXPECT_EQ(received[0].traceSize, line.size());  // traced before the handler ran
}

// The messages are set up in nearly the reverse of the order they must arrive in: timer, paint,
// then input. What comes out is therefore the host's ranking by kind, and within the input the
// order of queueing.
TEST_F(VirtualHost, MessagesComeQuitInputPaintTimer) {
  const platform::Handle window = CreateWindow();
  platform::SetTimer(window, 200, 50, RecordingTimer);
  platform::InvalidateWindow(window);
  platform::InvalidateWindow(window);
  virtualhost::QueueKey(37);
  virtualhost::QueueCommand(101);
  EXPECT_TRUE(platform::MessageWaiting());  // the input
  // Past the timer's 50 ms, so that all four messages wait together. The next tick is due at 100
  // ms, which is why the later TakeAll at 60 ms sees no second one.
  virtualhost::Advance(60);
  using namespace platform::message;
  EXPECT_EQ(TakeAll(), (std::vector<std::uint32_t>{KeyDown, Command, Paint, Timer}));
  EXPECT_EQ(received[0].wParam, 37u);
  EXPECT_EQ(received[1].wParam, 101u);

  // The quit message comes before input; it is taken once, with its code.
  virtualhost::QueueKey(38);
  platform::InvalidateWindow(window);
  // Posted last and still taken first. The take returns false for it and hands over its code, and
  // the TakeAll below would list a 0 if it were still in the queue.
  platform::PostQuit(7);
  std::uint32_t code = 0;
  EXPECT_FALSE(platform::TakeAndDispatchMessage(code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(TakeAll(), (std::vector<std::uint32_t>{KeyDown, Paint}));

  // Input is traced as the window receives it, right before the window procedure sees it.
  std::vector<std::string> inputs;
  // The trace also holds the line for setting the timer, so the input lines are picked out, but
  // kept as written to compare their exact form.
  for (const std::string& line : tracetest::Lines()) {
    if (tracetest::Json::parse(line).at("event") == "input") inputs.push_back(line);
  }
  const std::vector<std::string> expected = {
      R"({"t":60,"event":"input","kind":"key","value":37})",
      R"({"t":60,"event":"input","kind":"command","value":101})",
      R"({"t":60,"event":"input","kind":"key","value":38})",
  };
  EXPECT_EQ(inputs, expected);
  // The trace as it stood when the first key arrived: its last characters, the newline included,
  // must be that key's own line.
  const std::string beforeKey = virtualhost::Trace().substr(0, received[0].traceSize);
  EXPECT_EQ(beforeKey.substr(beforeKey.size() - expected[0].size() - 1), expected[0] + "\n");
}

TEST_F(VirtualHost, TheTimerKeepsItsGridWithoutBursts) {
  const platform::Handle window = CreateWindow();
  platform::SetTimer(window, 200, 200, RecordingTimer);
  virtualhost::Advance(199);
  EXPECT_FALSE(platform::MessageWaiting());
  virtualhost::Advance(1);
  EXPECT_TRUE(platform::MessageWaiting());
  TakeAll();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].id, 200u);
  EXPECT_EQ(fired[0].message, platform::message::Timer);
  EXPECT_EQ(fired[0].systemTime, 200u);

  // Held up for a second: one message, and the next on the old grid.
  virtualhost::Advance(1050);  // 1250 ms
  // The ticks of 400, 600, 800, 1000 and 1200 ms have all been missed, yet one message comes. The
  // next is due at 1400 ms, on the grid of the first SetTimer, and not at 1450, a period after
  // this late one.
  TakeAll();
  EXPECT_EQ(fired.size(), 2u);
  virtualhost::Advance(149);
  EXPECT_FALSE(platform::MessageWaiting());
  virtualhost::Advance(1);  // 1400 ms
  TakeAll();
  EXPECT_EQ(fired.size(), 3u);

  // Setting it again re-arms it from now with the new period; killing it stops it.
  virtualhost::Advance(50);  // 1450 ms
  // Same id, so this replaces the running timer instead of adding one. The old grid would tick
  // next at 1600 ms; the new one does so at 1450 + 67 = 1517 ms.
  platform::SetTimer(window, 200, 67, RecordingTimer);
  virtualhost::Advance(66);
  EXPECT_FALSE(platform::MessageWaiting());
  virtualhost::Advance(1);
  TakeAll();
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[3].now / 1000, 1517u);
  platform::KillTimer(window, 200);
  // Long enough for well over a hundred periods, so a timer that was still alive would certainly
  // show.
  virtualhost::Advance(10000);
  EXPECT_FALSE(platform::MessageWaiting());

  // With nothing waiting a take waits for the next timer message.
  platform::SetTimer(window, 200, 100, RecordingTimer);
  std::uint32_t code = 0;
  // Here the take moves virtual time on by itself: the timer was set at 1517 + 10000 = 11517 ms,
  // and its tick comes at 11617.
  EXPECT_TRUE(platform::TakeAndDispatchMessage(code));
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_EQ(fired[4].now / 1000, 11617u);
}

TEST_F(VirtualHost, PaintsAreCoalescedAndUpdateWindowPaintsAtOnce) {
  const platform::Handle window = CreateWindow();
  // The paint reaches the window procedure inside this call, with no message taken.
  platform::UpdateMainWindow(window);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, platform::message::Paint);
  for (int i = 0; i < 3; ++i) platform::InvalidateWindow(window);
  // Three requests leave one paint waiting, as the need to repaint is a state of the window and
  // not an entry in the queue.
  EXPECT_EQ(TakeAll(), std::vector<std::uint32_t>{platform::message::Paint});
}

// The box opens at 100 ms and closes 500 ms later by itself. While it is open the host runs a
// message loop of its own, which is how the window goes on being painted and the timer goes on
// ticking.
TEST_F(VirtualHost, AMessageBoxDispatchesTimerAndPaintsButHoldsInput) {
  virtualhost::Config config;
  config.boxDelay = 500;
  Start(config);
  const platform::Handle window = CreateWindow();
  platform::SetTimer(window, 200, 200, RecordingTimer);
  virtualhost::Advance(100);
  virtualhost::QueueKey(40);
  platform::InvalidateWindow(window);
  platform::ShowMessageBox(window, "a \"text\"\\\n\xE9", " Title", 0x40);

  EXPECT_EQ(virtualhost::NowMicroseconds() / 1000, 600u);  // closed after the box delay
  // The key was queued before the box opened and still is not delivered; the paint asked for after
  // it is.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, platform::message::Paint);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].systemTime, 200u);
  EXPECT_EQ(fired[1].systemTime, 400u);
  // A tick due at the very moment the box closes is still delivered before ShowMessageBox returns.
  EXPECT_EQ(fired[2].systemTime, 600u);
  EXPECT_EQ(tracetest::Lines()[1],
            "{\"t\":100,\"event\":\"messagebox\",\"title\":\" Title\","
            "\"text\":\"a \\\"text\\\"\\\\\\u000a\\u00e9\",\"type\":64}");
  // The held key comes once the program takes messages again.
  EXPECT_EQ(TakeAll(), std::vector<std::uint32_t>{platform::message::KeyDown});
}

TEST_F(VirtualHost, TraceLinesOfTheCalls) {
  virtualhost::Advance(1234);
  platform::PlayWave("sound\\pop.wav");
  platform::StopWave();
  platform::CheckMenuItem(9, 201, true);
  platform::CheckMenuItem(9, 202, false);
  // A part of the window shown outside a paint is an overlay, named by the program; the whole
  // window so shown is none.
  virtualhost::Observer observer;
  static const char* shown = "pause";
  // A static variable can be used without being captured, so changing it between the calls below
  // changes the name the observer gives.
  observer.overlay = [] { return shown; };
  virtualhost::Observe(observer);
  const platform::Picture picture{518, 474, nullptr};
  platform::PresentWindowPicture(1, picture, 208, 150, 96, 58);
  shown = "music";
  platform::PresentWindowPicture(1, picture, 208, 150, 96, 58);
  platform::PresentWindowPicture(1, picture, 0, 0, 518, 474);
  // Takes the observer away again, so that nothing later asks this test's function for a name.
  virtualhost::Observe({});
  platform::SetTimer(1, 200, 135, RecordingTimer);
  platform::KillTimer(1, 200);
  platform::CloseMidi(0);
  // These are raw strings, so the doubled backslash is the escape in the JSON itself for the
  // single one in the path. The picture of the whole window has no line here, and the exact
  // comparison would show it if it had.
  const std::vector<std::string> expected = {
      R"({"t":1234,"event":"sound","op":"play","file":"sound\\pop.wav"})",
      R"({"t":1234,"event":"sound","op":"stop"})",
      R"({"t":1234,"event":"check","item":201,"checked":true})",
      R"({"t":1234,"event":"check","item":202,"checked":false})",
      R"({"t":1234,"event":"overlay","piece":"pause","x":208,"y":150})",
      R"({"t":1234,"event":"overlay","piece":"music","x":208,"y":150})",
      R"({"t":1234,"event":"timer","op":"set","id":200,"period":135})",
      R"({"t":1234,"event":"timer","op":"kill","id":200})",
      R"({"t":1234,"event":"music","op":"close","device":0})",
  };
  EXPECT_EQ(tracetest::Lines(), expected);
}

TEST_F(VirtualHost, FilesAreFoundUnderTheWorkingDirectory) {
  // Two bytes are enough, as the host is asked here whether it finds a file and not what is in it.
  // The program's paths use backslashes and must lead to the files written with forward slashes.
  testfiles::WriteBytes("res/dial.bmp", {'B', 'M'});
  testfiles::WriteBytes("sound/music.mid", {'M', 'T'});
  EXPECT_NE(platform::LoadImageFile("res\\dial.bmp", platform::ImageType::Bitmap), 0u);
  EXPECT_EQ(platform::LoadImageFile("res\\france.ico", platform::ImageType::Icon), 0u);
  // Devices are numbered from 1 as they open; a missing file gives none.
  EXPECT_EQ(platform::OpenMidi("sound\\music.mid"), 1u);
  // A failed open is traced with device 0 and uses up no number: the next one that succeeds gets
  // 2.
  EXPECT_EQ(platform::OpenMidi("sound\\other.mid"), 0u);
  EXPECT_EQ(platform::OpenMidi("sound\\music.mid"), 2u);
  platform::PlayMidi(2);
  const std::vector<std::string> expected = {
      R"({"t":0,"event":"music","op":"open","device":1,"file":"sound\\music.mid"})",
      R"({"t":0,"event":"music","op":"open","device":0,"file":"sound\\other.mid"})",
      R"({"t":0,"event":"music","op":"open","device":2,"file":"sound\\music.mid"})",
      R"({"t":0,"event":"music","op":"play","device":2})",
  };
  EXPECT_EQ(tracetest::Lines(), expected);
}

std::vector<std::pair<std::uint32_t, std::uintptr_t>> dialogMessages;
// Makes TestDialogProc end the dialog while it is still handling InitDialog.
bool endOnInit = false;

// Ends the dialog on the ready button, or at once when endOnInit is set. The messages are noted
// before that, so the one that ends the dialog is in the list too.
std::intptr_t TestDialogProc(platform::Handle dialog, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t) {
  dialogMessages.push_back({message, wParam});
  if ((endOnInit && message == platform::message::InitDialog) ||
      (message == platform::message::Command && wParam == snake::ReadyButtonId)) {
    platform::EndDialog(dialog, 0);
  }
  return 0;
}

TEST_F(VirtualHost, TheDialogIsInitialisedAndEndedWithItsButton) {
  using Messages = std::vector<std::pair<std::uint32_t, std::uintptr_t>>;
  // Nothing in the test presses the button: the host sends its command once InitDialog has been
  // handled, and RunDialog returns when the dialog is ended.
  platform::RunDialog(snake::StartupDialog, TestDialogProc);
  EXPECT_EQ(dialogMessages, (Messages{{platform::message::InitDialog, 0},
                                      {platform::message::Command, snake::ReadyButtonId}}));
  dialogMessages.clear();
  endOnInit = true;
  // With the dialog already ended at InitDialog, the host must not go on to press the button.
  platform::RunDialog(snake::StartupDialog, TestDialogProc);
  endOnInit = false;
  EXPECT_EQ(dialogMessages, (Messages{{platform::message::InitDialog, 0}}));
}

// Ending the process is an exception here, so the test goes on after it and can read the code and
// the trace. The exit line is written before the exception leaves the host.
TEST_F(VirtualHost, EndProcessTracesTheExitAndUnwinds) {
  virtualhost::Advance(5);
  try {
    platform::EndProcess(3);
    FAIL() << "EndProcess returned";
  } catch (const virtualhost::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 3u);
  }
  EXPECT_EQ(virtualhost::Trace(), "{\"t\":5,\"event\":\"exit\",\"code\":3}\n");
}

// The game's pictures, so that the surfaces dumped hold more than black.
void WriteGamePictures() {
  testfiles::WriteBytes("res/sys.bmp",
                        testfiles::Bmp24(518, 84, testfiles::CoordinatePixels(518, 84)));
  std::vector<std::uint32_t> tiles(16 * 16 * 16);
  // Sixteen tiles of 16 by 16 side by side, each in a colour of its own. The remainder is the
  // pixel's column and its sixteenth part the tile: column 40 lies in tile 2 and gets 3 * 0x102030
  // = 0x306090. The + 1 keeps tile 0 from being black.
  for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i] = 0x102030u * ((i % 256) / 16 + 1);
  testfiles::WriteBytes("res/snake.bmp", testfiles::Bmp24(256, 16, tiles));
}

// The trace holds this run alone, not those before it, which is what allows two runs in one test
// to be compared.
std::string RunScriptText(const std::string& text, int& code) {
  std::istringstream script(text);
  code = headless::RunScript(script);
  return virtualhost::Trace();
}

TEST_F(VirtualHost, ScriptsRunTheSameTwiceInOneProcess) {
  WriteGamePictures();
  const std::string script =
      "trace ticks\nwait 100\ncommand 101\nwait 900\nkey down\nwait 700\ndump state\n"
      "command 201\nwait 300\nkey escape\nwait 2000\n";
  int first = -1, second = -1;
  const std::string a = RunScriptText(script, first);
  // Takes away a saved game the first run may have left, since the second must start from the same
  // files to give the same trace. A missing file does no harm here.
  std::remove("res/snake.sna");
  const std::string b = RunScriptText(script, second);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  // Without this, two traces with no ticks in them could be equal and the test would show little.
  EXPECT_GT(tracetest::Count("tick", a), 0);
  EXPECT_EQ(a, b);
}

// Checks the size against the back buffer's for either kind of dump, as the window's picture and
// the back buffer are equally large.
std::vector<std::uint32_t> Decoded(const char* file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  EXPECT_TRUE(classic::DecodeBmp(bytes.data(), bytes.size(), pixels, width, height)) << file;
  EXPECT_EQ(width, snake::BackBufferWidth);
  EXPECT_EQ(height, snake::BackBufferHeight);
  return pixels;
}

// Takes the rows as lying one after another with no padding, and copies them, so the result
// compares directly with decoded pixels.
std::vector<std::uint32_t> PixelsOf(const snake::Surface& surface) {
  return {surface.pixels, surface.pixels + surface.width * surface.height};
}

TEST_F(VirtualHost, DumpsAreThePicturesOfTheirMoment) {
  WriteGamePictures();
  int code = -1;
  // The run ends right after the dumps, so the surfaces still hold what was dumped.
  RunScriptText("wait 100\ncommand 101\nwait 1000\ndump window w.bmp\ndump backbuffer b.bmp\n",
                code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Decoded("w.bmp"), PixelsOf(snake::WindowPicture()));
  EXPECT_EQ(Decoded("b.bmp"), PixelsOf(snake::BackBuffer()));
}

// Needs no fixture, as the parser works on the Script handed to it and no host is started.
TEST(ScriptWaits, AddUpToTheEndOfTimeAndNoFurther) {
  // The waits add up in 64-bit microseconds: 106751991 of the longest wait (a day) still end in
  // time, with 14454775 ms to spare. What would take the end past that is refused, naming its
  // line; the script is taken up to its line 106751991, as that many waits would leave it.
  constexpr std::uint64_t Day = 86'400'000'000, Days = 106'751'991;
  struct Case {
    std::uint64_t daysBefore;
    const char* line;
    bool taken;
  };
  // The limit is 2^63 us, or 9223372036854775.808 ms. The full count of days leaves 14454775.808
  // ms, so a wait of 14454775 ms fits and one a millisecond longer does not. The last row shows
  // that lines adding no time are still taken this close to the limit.
  const Case cases[] = {
      {Days - 1, "wait 86400000\n", true},  {Days, "wait 86400000\n", false},
      {Days, "wait 14454775\n", true},      {Days, "wait 14454776\n", false},
      {Days, "wait 0\nkey down\n", true},
  };
  for (const Case& c : cases) {
    virtualhost::detail::Script script;
    // Stands in for reading over a hundred million lines: the line parsed next counts as
    // 106751992, the number the message must name.
    script.lineNumber = 106'751'991;
    script.waited = true;
    script.end = c.daysBefore * Day;
    std::istringstream in(c.line);
    std::string error;
    EXPECT_EQ(virtualhost::detail::ParseMoreScript(in, script, error), c.taken) << c.line;
    if (c.taken) {
      EXPECT_EQ(error, "") << c.line;
      EXPECT_GE(script.end, c.daysBefore * Day) << c.line;
      EXPECT_LE(script.end, std::uint64_t{1} << 63) << c.line;
    } else {
      // A search from position 0 that must give 0 checks the beginning of the message and leaves
      // its ending open.
      EXPECT_EQ(error.rfind("snake-headless: script line 106751992: the waits add up to more "
                            "than 9223372036854775 ms",
                            0),
                0u)
          << error;
      EXPECT_EQ(script.end, c.daysBefore * Day) << "the refused wait was counted: " << c.line;
    }
  }
}

// The script's seed reaches New Game's seeding, however many counter reads the idle passes made
// while it was pending, and only the first seeding after it.
TEST_F(VirtualHost, ASeedFromTheScriptSeedsTheNextNewGame) {
  WriteGamePictures();
  int code = -1;
  const std::string trace = RunScriptText(
      "seed 123456789\nwait 300\ncommand 101\nwait 20\ndump state\nwait 300\ncommand 101\nwait 20\n"
      "dump state\n",
      code);
  EXPECT_EQ(code, 0);
  const std::vector<tracetest::Json> states = tracetest::EventsOf("state", trace);
  // Stops the test here if a dump is missing, as the lines below index both states.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]["randomSeed"], 123456789u);
  // The second New Game gets another seed, so the script's was used up by the first.
  EXPECT_NE(states[1]["randomSeed"], 123456789u);
}

TEST_F(VirtualHost, ABadScriptDoesNotRun) {
  std::istringstream script("wait 10\n\nkey sideways\n");
  std::string error;
  EXPECT_EQ(headless::RunScript(script, &error), 2);
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_EQ(virtualhost::Trace(), "");
}

}  // namespace
