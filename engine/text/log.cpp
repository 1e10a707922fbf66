// One capture sink stays on the default logger for good; captures join and leave it, so recording
// never edits the logger's sink list while other threads may be logging through it.
#include "engine/text/log.h"

#include <algorithm>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::text {

// State shared between one LogCapture, which reads it, and the sink, which writes it from logging
// threads. The mutex guards both fields, and mark never exceeds lines.size().
struct LogCaptureBuffer {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::size_t mark = 0;
};

namespace {

// Hands each message to the captures that have joined. base_sink holds mutex_ while it calls
// sink_it_, so Join and Leave take that same mutex to change buffers_.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    void Join(std::shared_ptr<LogCaptureBuffer> buffer) {
        const std::lock_guard lock(mutex_);
        buffers_.push_back(std::move(buffer));
    }

    // Once this returns, no message in progress can still be writing to the buffer, because
    // sink_it_ runs under the same lock.
    void Leave(const std::shared_ptr<LogCaptureBuffer>& buffer) {
        const std::lock_guard lock(mutex_);
        buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (buffers_.empty()) return;
        // The payload is only a view that belongs to the logging call, so it is copied before
        // being stored.
        const std::string text(msg.payload.data(), msg.payload.size());
        for (const auto& buffer : buffers_) {
            // Lock order is sink first, then buffer. The LogCapture readers take the buffer lock
            // alone, so the two cannot deadlock.
            const std::lock_guard lock(buffer->mutex);
            buffer->lines.push_back(text);
        }
    }

    void flush_() override {}

  private:
    std::vector<std::shared_ptr<LogCaptureBuffer>> buffers_;
};

// One instance for the process, created on first use; joined buffers live in it rather than in a
// logger.
const std::shared_ptr<CaptureSink>& SharedCaptureSink() {
    static const auto sink = std::make_shared<CaptureSink>();
    return sink;
}

// The default logger may have been replaced since the last capture (InitLogging, another library).
void EnsureCaptureSinkAttached() {
    static std::mutex attachMutex;
    // Captures starting at the same time on different threads would otherwise both miss the sink
    // and add it twice, doubling every recorded line.
    const std::lock_guard lock(attachMutex);
    const auto logger = spdlog::default_logger();
    if (!logger) return;
    auto& sinks = logger->sinks();
    const spdlog::sink_ptr sink = SharedCaptureSink();
    if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}

}  // namespace

void InitLogging(spdlog::level::level_enum level, const std::string& filePath) {
    // Including the capture sink from the start lets captures that are already running keep
    // recording through the new logger.
    std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stderr_color_sink_mt>(),
                                        SharedCaptureSink()};
    // The failure is kept and reported after the new logger is installed, so that the report goes
    // to its sinks.
    std::string fileError;
    if (!filePath.empty()) {
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath, false));
        } catch (const spdlog::spdlog_ex& e) {
            fileError = e.what();
        }
    }
    auto logger = std::make_shared<spdlog::logger>("", sinks.begin(), sinks.end());
    logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    logger->set_level(level);
    // Every message that passes the level is flushed at once.
    logger->flush_on(level);
    spdlog::set_default_logger(std::move(logger));
    if (!fileError.empty()) spdlog::error("Cannot open log file \"{}\": {}", filePath, fileError);
}

LogCapture::LogCapture() : buffer_(std::make_shared<LogCaptureBuffer>()) {
    // Attach before joining: a joined buffer receives nothing while the default logger lacks the
    // sink.
    EnsureCaptureSinkAttached();
    SharedCaptureSink()->Join(buffer_);
}

LogCapture::~LogCapture() {
    // Only the buffer leaves; the sink stays on the logger for later captures.
    SharedCaptureSink()->Leave(buffer_);
}

std::vector<std::string> LogCapture::Lines() const {
    const std::lock_guard lock(buffer_->mutex);
    return buffer_->lines;
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

std::size_t LogCapture::Count(std::string_view text) const {
    const std::lock_guard lock(buffer_->mutex);
    // Counts messages, not occurrences: a line holding the text twice adds one. The search starts
    // at mark, which is a valid offset because lines only grow between calls to Clear.
    return static_cast<std::size_t>(std::count_if(
        buffer_->lines.begin() + static_cast<std::ptrdiff_t>(buffer_->mark), buffer_->lines.end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

void LogCapture::Mark() {
    const std::lock_guard lock(buffer_->mutex);
    buffer_->mark = buffer_->lines.size();
}

void LogCapture::Clear() {
    const std::lock_guard lock(buffer_->mutex);
    buffer_->lines.clear();
    // A stale mark would point past the end of the emptied list and break the range in Count.
    buffer_->mark = 0;
}

}  // namespace engine::text
