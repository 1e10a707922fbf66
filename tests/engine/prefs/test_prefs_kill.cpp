// A writer process killed at random points mid-stream: every write it confirmed must survive intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "engine/prefs/prefs.h"
#include "tests/support/test_support.h"

namespace {

using engine::Prefs;

// Far more than the writer gets through: it blocks on the full pipe long before.
constexpr int32_t kRecordLimit = 100000000;

std::string Decimal(int64_t value) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string RecordKey(int32_t index) {
    return "rec_" + Decimal(index);
}

// Sizes vary from a fraction of a page to more than one page, so records also use overflow pages.
std::string RecordJson(int32_t index) {
    const size_t payloadSize = 40 + static_cast<size_t>(index) * 7919 % 6000;
    std::string payload(payloadSize, 'a');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + (index + i) % 26);
    return R"({"index":)" + Decimal(index) + R"(,"payload":")" + payload + R"("})";
}

// The child's whole life: never returns into the test framework.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& dir, int confirmFd) {
    auto prefs = Prefs::Open(dir);
    if (!prefs) _exit(10);
    for (int32_t i = 0; i < kRecordLimit; ++i) {
        if (!prefs->SetInt("counter", i)) _exit(11);
        if (!prefs->SetString(RecordKey(i), RecordJson(i))) _exit(12);
        // Checkpoints now and then, so some kills land in the middle of one.
        if (i % 64 == 63) prefs->Flush();
        if (write(confirmFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(13);
    }
    _exit(0);
}

// Reads confirmations until `target` has been confirmed; returns the last one read, or -1 when the
// pipe closed early.
int32_t WaitForConfirmation(int fd, int32_t target) {
    int32_t last = -1;
    while (last < target) {
        int32_t index = 0;
        size_t got = 0;
        while (got < sizeof index) {
            const ssize_t n = read(fd, reinterpret_cast<char*>(&index) + got, sizeof index - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            got += static_cast<size_t>(n);
        }
        last = index;
    }
    return last;
}

TEST(PrefsKill, EveryConfirmedWriteSurvivesSigkill) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int32_t> killPoint(0, 2000);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        tavrin::test::TempDir dir;
        const int32_t target = killPoint(rng);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteUntilKilled(dir.Path(), fds[1]);
        }
        close(fds[1]);
        const int32_t confirmed = WaitForConfirmation(fds[0], target);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(fds[0]);
        ASSERT_GE(confirmed, target) << "writer stopped early, exit status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        std::string error;
        auto prefs = Prefs::Open(dir.Path(), &error);  // runs the integrity check
        ASSERT_NE(prefs, nullptr) << error;
        const int32_t counter = prefs->GetInt("counter", -1);
        EXPECT_GE(counter, confirmed);
        // Records are written after their counter, so every record below the counter is there.
        for (int32_t i = 0; i < counter; ++i) {
            ASSERT_EQ(prefs->GetString(RecordKey(i)), RecordJson(i)) << RecordKey(i);
        }
        // Nothing half-written: the record being written at the kill is whole or absent, and no other exists.
        size_t records = 0;
        for (const auto& entry : prefs->List()) {
            if (entry.key == "counter") continue;
            ++records;
            int32_t index = -1;
            const std::string_view digits = std::string_view(entry.key).substr(4);
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
            EXPECT_LE(index, counter) << entry.key;
            EXPECT_EQ(entry.text, RecordJson(index)) << entry.key;
        }
        EXPECT_TRUE(records == static_cast<size_t>(counter) || records == static_cast<size_t>(counter) + 1)
            << records << " records for counter " << counter;
    }
}

}  // namespace
