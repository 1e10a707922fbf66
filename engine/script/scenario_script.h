// Scenario scripts as text: one command per line, parsed into a list that keeps each command's file and line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/scenario_value.h"

namespace engine::script {

enum class CommandKind {
    Scene,            // scene NAME [fresh]
    PrefsSet,         // prefs set KEY VALUE
    PrefsSetInt,      // prefs set-int KEY N
    PrefsSetFloat,    // prefs set-float KEY X
    PrefsDelete,      // prefs delete KEY
    PrefsDeleteAll,   // prefs delete-all
    Restart,          // restart
    Wait,             // wait SECONDS
    WaitReal,         // wait-real SECONDS
    WaitFrames,       // wait-frames N
    WaitUntil,        // wait-until PATH OP VALUE [tol T] [timeout S]
    FingerDown,       // finger-down X Y
    FingerMove,       // finger-move X Y
    FingerUp,         // finger-up [X Y]
    Joystick,         // joystick X Y for SECONDS
    WalkTo,           // walk-to OBJECT_PATH [within R] [timeout S]
    Press,            // press UI_PATH
    Key,              // key NAME [down|up]
    Get,              // get PATH
    Set,              // set PATH VALUE
    Spawn,            // spawn TEMPLATE at X Y Z [name NAME]
    Expect,           // expect PATH OP VALUE [tol T]
    ExpectPrefs,      // expect-prefs KEY OP VALUE [tol T] | expect-prefs KEY absent|present
    ExpectPrefsJson,  // expect-prefs-json KEY JSONPATH OP VALUE [tol T]
    ExpectLog,        // expect-log TEXT
    ExpectNoLog,      // expect-no-log TEXT
    ExpectLogCount,   // expect-log-count TEXT OP N
    MarkLog,          // mark-log
    ExpectCount,      // expect-count TYPE OP N
    ExpectDistance,   // expect-distance OBJECT_PATH OBJECT_PATH OP METRES [tol T]
    Timescale,        // timescale S
    Screenshot,       // screenshot FILE
    Player,           // player TAG
};

// Variants of a command chosen by a trailing word.
enum class CommandMode { None, Fresh, KeyDown, KeyUp, Absent, Present };

struct ScenarioCommand {
    CommandKind kind = CommandKind::Wait;
    std::string file;
    int line = 0;
    std::string source;  // the line as written, without its comment

    // The command's subject: a value path, object path, scene, key, template, type name or file.
    std::string target;
    // A second text: the stored text of `prefs set`, a JSON path, the text of a log check, a spawn's name.
    std::string text;
    CompareOp op = CompareOp::Equal;
    ScenarioLiteral value;        // the expected or assigned value
    std::vector<double> numbers;  // seconds, frame counts, screen or world coordinates, counts
    double tolerance = -1;        // < 0: the default
    double timeout = -1;          // < 0: the default
    double within = -1;           // walk-to: < 0: the default
    CommandMode mode = CommandMode::None;

    // "FILE:LINE", the prefix of every message about the command.
    std::string Where() const;
};

struct ScenarioScript {
    std::string file;
    std::vector<ScenarioCommand> commands;
};

// One word of a line: quoted text has its escapes resolved (\" \\ \n \t); "( ... )" stays one word.
struct ScenarioToken {
    std::string text;
    bool quoted = false;
};

// The words of a line up to a comment ('#' at the start of a word outside quotes). Nullopt with `error`
// for an unterminated quote or parenthesis or an unknown escape.
std::optional<std::vector<ScenarioToken>> ScenarioTokenize(std::string_view line,
                                                           std::string* error = nullptr);

// Parses a whole script; `file` names it in messages. Blank lines and comments are skipped. On the first
// bad line returns false with `error` = "FILE:LINE: reason" (unknown command, missing or extra words,
// malformed numbers, operators or values).
bool ParseScenario(std::string_view text, const std::string& file, ScenarioScript& out, std::string* error);

// Reads and parses a script file; a file that cannot be read gives "FILE: cannot read ...".
bool LoadScenarioFile(const std::filesystem::path& path, ScenarioScript& out, std::string* error);

}  // namespace engine::script
