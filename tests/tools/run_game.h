// Runs the built game executable as a player would start it, with its output kept for the test.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// Starts a program as a child process, waits for it to end and hands back its wait status with
// what it wrote. RunGame points the child's stdout and stderr at two files, then loads them into a
// GameRun, whose predicates decode the status. The child gets this process's environment
// unchanged.
extern char** environ;

namespace tavrin::test {

struct GameRun {
    int status = -1;  // as waitpid reports it
    std::string out;
    std::string err;

    bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    // Only SIGKILL counts; a child ended by another signal, such as SIGSEGV, gives false here and
    // appears as a signal number in Describe.
    bool Killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
    std::string Describe() const {
        if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
        return "status " + std::to_string(status);
    }
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs app/tavrin with `args`; stdout and stderr go to files in `scratch` and are read back.
inline GameRun RunGame(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    const std::string binary = (BinaryDir() / "app" / "tavrin").string();
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // Pointers are taken once argv is complete, since a later insert could move the strings.
    // posix_spawn needs the closing null.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    std::filesystem::create_directories(scratch);
    const std::filesystem::path outPath = scratch / "stdout";
    const std::filesystem::path errPath = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    GameRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // No child exists here, so status keeps its -1 and there is nothing to wait for.
        run.err = "cannot start " + binary;
        return run;
    }
    // A signal can interrupt the wait with EINTR, so it is repeated. The files are read only after
    // the child has ended.
    while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}

}  // namespace tavrin::test
