// Temporary folders and build paths for tests.
#include "tests/support/test_support.h"

#include <atomic>
#include <random>
#include <system_error>
#include <unistd.h>

namespace tavrin::test {

// Gives a test a folder of its own: names built from the process id, a counter and a random number
// are tried until one is new, and the destructor deletes the tree.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("tavrin-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
        std::error_code ec;
        // False when the name is already taken, so the loop draws another.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error_code, a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path SourceDir() { return TAVRIN_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return TAVRIN_BINARY_DIR; }

}  // namespace tavrin::test
