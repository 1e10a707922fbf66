// Log capture (order, marks, threads, overlapping captures) and the configured log file.
#include "engine/text/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "tests/support/test_support.h"

namespace engine::text {
namespace {

// Exercises LogCapture, which collects spdlog messages while it is in scope, and InitLogging,
// which replaces the default logger. The LogCaptureTest cases log through spdlog's global
// functions and read back via Lines, Count and Contains. The InitLoggingTest cases swap the logger
// while a capture is alive, so they also show that a capture outlasts the swap. The default logger
// is shared by the whole process, which is why that fixture resets it after each test.
TEST(LogCaptureTest, RecordsMessageTextInOrder) {
    const LogCapture log;
    spdlog::info("hello {}", 1);
    spdlog::warn("second");
    spdlog::error("third: {:.1f}", 2.5);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"hello 1", "second", "third: 2.5"}));
}

TEST(LogCaptureTest, MarkCountAndClear) {
    LogCapture log;
    spdlog::info("loaded table A");
    spdlog::info("loaded table B");
    EXPECT_EQ(log.Count("loaded"), 2u);
    // Mark narrows Contains and Count to messages logged after it, while Lines still returns the
    // full three entries below.
    log.Mark();
    EXPECT_FALSE(log.Contains("loaded"));
    spdlog::info("loaded table C");
    EXPECT_TRUE(log.Contains("table C"));
    EXPECT_FALSE(log.Contains("table A"));
    EXPECT_EQ(log.Count("loaded"), 1u);
    EXPECT_EQ(log.Lines().size(), 3u);
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    spdlog::info("after clear");
    // Clear must reset the mark too: a mark left at position 2 would hide this message, now the
    // first entry.
    EXPECT_EQ(log.Count("after clear"), 1u);
}

TEST(LogCaptureTest, CapturesInSequenceAndOverlapping) {
    {
        const LogCapture first;
        spdlog::info("only first");
        EXPECT_EQ(first.Count("only first"), 1u);
    }
    const LogCapture outer;
    {
        const LogCapture inner;
        spdlog::info("both");
        EXPECT_EQ(inner.Lines(), std::vector<std::string>{"both"});
    }
    spdlog::info("outer only");
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"both", "outer only"}));
    EXPECT_FALSE(outer.Contains("only first"));
}

TEST(LogCaptureTest, RecordsFromManyThreads) {
    const LogCapture log;
    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i) spdlog::info("worker {} message {}", t, i);
        });
    }
    // Joining first makes the count final: 4 threads times 500 messages gives 2000.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(log.Count("worker"), static_cast<std::size_t>(kThreads * kMessages));
    EXPECT_EQ(log.Count("worker 3 message 499"), 1u);
}

// Puts back a plain stderr logger so later tests do not write into a deleted folder.
class InitLoggingTest : public ::testing::Test {
  protected:
    // The destructor body runs before dir_ is destroyed, so the file logger is replaced while its
    // folder still exists.
    ~InitLoggingTest() override { InitLogging(spdlog::level::info); }
    tavrin::test::TempDir dir_;
};

TEST_F(InitLoggingTest, WritesPatternedLinesToFileAndKeepsCapturing) {
    const LogCapture log;  // attached before the logger is replaced
    // The test never creates "logs", so InitLogging has to make the missing parent folder.
    const auto path = dir_ / "logs" / "game.log";
    InitLogging(spdlog::level::info, path.string());
    spdlog::debug("below the level");
    spdlog::info("to the file");
    // Without the flush the line could still sit in the file buffer when the stream below reads
    // it.
    spdlog::default_logger()->flush();

    EXPECT_EQ(log.Lines(), std::vector<std::string>{"to the file"});
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_TRUE(
        std::regex_search(content.str(), std::regex(R"(^\[\d\d:\d\d:\d\d\.\d{3}\] \[info\] to the file\n)")))
        << content.str();
    EXPECT_EQ(content.str().find("below the level"), std::string::npos);
}

TEST_F(InitLoggingTest, UnopenableFileIsReportedAndLoggingGoesOn) {
    const auto blocker = dir_ / "not-a-folder";
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // log path needs a folder, so opening must fail.
    std::ofstream(blocker) << "x";
    const LogCapture log;
    InitLogging(spdlog::level::info, (blocker / "game.log").string());
    EXPECT_TRUE(log.Contains("Cannot open log file"));
    spdlog::info("still logging");
    EXPECT_TRUE(log.Contains("still logging"));
}

}  // namespace
}  // namespace engine::text
