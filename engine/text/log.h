// Process logging over spdlog's default logger, and a recorder of logged messages for tests.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>

namespace engine::text {

// Replaces the default logger: pattern "[%H:%M:%S.%e] [%l] %v" to stderr, and appended to filePath
// when one is given (a file that cannot be opened is reported and logging continues on stderr).
void InitLogging(spdlog::level::level_enum level, const std::string& filePath = "");

struct LogCaptureBuffer;

// Records the text of every message the default logger emits while it lives (the message alone,
// without the pattern), from any thread. Captures may overlap or follow each other.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every recorded message in order, including those before the mark.
    std::vector<std::string> Lines() const;
    // Whether a message recorded since the last Mark contains `text`.
    bool Contains(std::string_view text) const;
    // How many messages recorded since the last Mark contain `text`.
    std::size_t Count(std::string_view text) const;
    // Later Contains and Count look only at messages recorded from now on.
    void Mark();
    // Forgets every message and the mark.
    void Clear();

  private:
    std::shared_ptr<LogCaptureBuffer> buffer_;
};

}  // namespace engine::text
