// The scenario tokenizer and the per-command grammar.
#include "engine/script/scenario_script.h"

#include <fstream>
#include <sstream>

#include "engine/text/number.h"

namespace engine::script {

namespace {

// Turns scenario text into a list of commands in three stages. ParseScenario cuts the text into
// lines, ScenarioTokenize cuts a line into words, and a fresh LineParser checks those words
// against the command's grammar and fills in one ScenarioCommand. kCommands ties a command's first
// word to its kind and the switch in Parse holds that kind's grammar, so a new command touches
// both. The tokenizer reports failure through its return value and LineParser by throwing
// LineError; ParseScenario turns both into a false result and stops at that line.
struct CommandSpec {
    std::string_view name;
    CommandKind kind;
};

// `prefs` is followed by a verb and is parsed apart.
constexpr CommandSpec kCommands[] = {
    {"scene", CommandKind::Scene},
    {"restart", CommandKind::Restart},
    {"wait", CommandKind::Wait},
    {"wait-real", CommandKind::WaitReal},
    {"wait-frames", CommandKind::WaitFrames},
    {"wait-until", CommandKind::WaitUntil},
    {"finger-down", CommandKind::FingerDown},
    {"finger-move", CommandKind::FingerMove},
    {"finger-up", CommandKind::FingerUp},
    {"joystick", CommandKind::Joystick},
    {"walk-to", CommandKind::WalkTo},
    {"press", CommandKind::Press},
    {"key", CommandKind::Key},
    {"get", CommandKind::Get},
    {"set", CommandKind::Set},
    {"spawn", CommandKind::Spawn},
    {"expect", CommandKind::Expect},
    {"expect-prefs", CommandKind::ExpectPrefs},
    {"expect-prefs-json", CommandKind::ExpectPrefsJson},
    {"expect-log", CommandKind::ExpectLog},
    {"expect-no-log", CommandKind::ExpectNoLog},
    {"expect-log-count", CommandKind::ExpectLogCount},
    {"mark-log", CommandKind::MarkLog},
    {"expect-count", CommandKind::ExpectCount},
    {"expect-distance", CommandKind::ExpectDistance},
    {"timescale", CommandKind::Timescale},
    {"screenshot", CommandKind::Screenshot},
    {"player", CommandKind::Player},
};

// Raised by the grammar helpers; caught once per line and turned into "FILE:LINE: reason".
struct LineError {
    // The reason alone: ParseScenario puts the file and line in front when it catches the error.
    std::string message;
};

// Reads one line's words from left to right with a cursor, next_. Helpers that take a word move
// the cursor past it, Peek looks without moving it, and a helper that cannot go on throws. The
// parser writes into the caller's command as it goes, so after a throw that command is half filled
// and has to be dropped.
class LineParser {
  public:
    // The command is held by reference and must outlive the parser. Its file, line and source are
    // the caller's to set; nothing here touches them.
    LineParser(std::vector<ScenarioToken> tokens, ScenarioCommand& command)
        : tokens_(std::move(tokens)), command_(command) {}

    // Needs at least one word, because tokens_[0] is read unchecked; ParseScenario skips lines
    // without words before it gets here.
    void Parse() {
        const std::string name = tokens_[0].text;
        if (tokens_[0].quoted) throw LineError{"a line starts with a command, not quoted text"};
        // Leaves before the table lookup, since the kind depends on a second word. ParsePrefs
        // therefore makes its own check for leftover words.
        if (name == "prefs") return ParsePrefs();
        const CommandSpec* entry = nullptr;
        for (const auto& s : kCommands)
            if (s.name == name) entry = &s;
        if (!entry) throw LineError{"unknown command \"" + name + "\""};
        command_.kind = entry->kind;
        next_ = 1;
        switch (entry->kind) {
            case CommandKind::Scene:
                command_.target = Word("a scene name");
                // The name has been taken by now, so `scene fresh` means a scene called fresh with
                // no mode set.
                if (Peek("fresh")) {
                    ++next_;
                    command_.mode = CommandMode::Fresh;
                }
                break;
            case CommandKind::Restart:
            case CommandKind::MarkLog:
                break;
            case CommandKind::Wait:
            case CommandKind::WaitReal:
            case CommandKind::Timescale:
                // Zero passes, so `timescale 0` and `wait 0` are valid lines.
                command_.numbers.push_back(NonNegative("seconds"));
                break;
            case CommandKind::WaitFrames:
                command_.numbers.push_back(Count("a number of frames"));
                break;
            case CommandKind::WaitUntil:
                ParseComparison(true);
                // The flags stand for tol, timeout and within, in that order.
                Options(true, true, false);
                break;
            case CommandKind::FingerDown:
            case CommandKind::FingerMove:
                // A braced list is evaluated left to right, so x is read before y. Function
                // arguments would not give that guarantee.
                command_.numbers = {Number("x"), Number("y")};
                break;
            case CommandKind::FingerUp:
                // Without coordinates numbers stays empty, which is how `finger-up` differs from
                // `finger-up X Y` in the parsed command. A single coordinate is an error.
                if (next_ < tokens_.size()) command_.numbers = {Number("x"), Number("y")};
                break;
            case CommandKind::Joystick:
                command_.numbers = {Number("x"), Number("y")};
                Keyword("for");
                // Appended after the direction: `joystick 0 1 for 2.5` leaves numbers as {0, 1,
                // 2.5}.
                command_.numbers.push_back(NonNegative("seconds"));
                break;
            case CommandKind::WalkTo:
                command_.target = Word("an object path");
                Options(false, true, true);
                break;
            case CommandKind::Press:
                command_.target = Word("a user-interface element's name or path");
                break;
            case CommandKind::Key:
                command_.target = Word("a key name");
                if (Peek("down") || Peek("up")) {
                    // The word must be read before the cursor moves past it. With neither word the
                    // mode stays None.
                    command_.mode = tokens_[next_].text == "down" ? CommandMode::KeyDown : CommandMode::KeyUp;
                    ++next_;
                }
                break;
            case CommandKind::Get:
                command_.target = Word("a value path");
                break;
            case CommandKind::Set:
                command_.target = Word("a value path");
                // The literal's look decides its type: `set PATH 5` carries a number, `set PATH
                // "5"` a text.
                command_.value = Value();
                break;
            case CommandKind::Spawn:
                command_.target = Word("a template name");
                Keyword("at");
                Position();
                if (Peek("name")) {
                    ++next_;
                    command_.text = Word("a name for the new object");
                }
                break;
            case CommandKind::Expect:
                ParseComparison(true);
                Options(true, false, false);
                break;
            case CommandKind::ExpectPrefs:
                command_.target = Word("a prefs key");
                // Tested before the comparison, because these words stand where an operator would.
                // In quotes they do not match here and fail as an unknown operator.
                if (Peek("absent") || Peek("present")) {
                    command_.mode =
                        tokens_[next_].text == "absent" ? CommandMode::Absent : CommandMode::Present;
                    ++next_;
                    break;
                }
                // The key is already in target, so the comparison must not take another word for
                // it.
                ParseComparison(false);
                Options(true, false, false);
                break;
            case CommandKind::ExpectPrefsJson:
                command_.target = Word("a prefs key");
                command_.text = Word("a JSON path");
                ParseComparison(false);
                Options(true, false, false);
                break;
            case CommandKind::ExpectLog:
            case CommandKind::ExpectNoLog:
                command_.text = Rest("the text to look for");
                break;
            case CommandKind::ExpectLogCount:
                // One word rather than Rest, because an operator and a number follow. A phrase
                // with spaces needs quotes here, while `expect-log` takes the rest of the line as
                // it is.
                command_.text = Word("the text to count");
                ParseOp();
                command_.value = Value();
                // The literal's kind is tested, so a quoted "3" is refused just as a plain word
                // is.
                if (command_.value.value.kind != ScenarioValue::Kind::Number)
                    throw LineError{"expected a count, got \"" + command_.value.raw + "\""};
                break;
            case CommandKind::ExpectCount: {
                command_.target = Word("a component type name");
                ParseOp();
                command_.value = Value();
                if (command_.value.value.kind != ScenarioValue::Kind::Number)
                    throw LineError{"expected a count, got \"" + command_.value.raw + "\""};
                break;
            }
            case CommandKind::ExpectDistance:
                command_.target = Word("an object path");
                // Each path is a single word, so one that contains spaces has to be quoted.
                command_.text = Word("a second object path");
                ParseOp();
                command_.value = Value();
                if (command_.value.value.kind != ScenarioValue::Kind::Number)
                    throw LineError{"expected a distance in metres, got \"" + command_.value.raw + "\""};
                Options(true, false, false);
                break;
            case CommandKind::Screenshot:
                command_.target = Word("a file name");
                break;
            case CommandKind::Player:
                command_.target = Word("a tag");
                break;
            // Reached by none of the kinds in kCommands; the prefs kinds are set in ParsePrefs,
            // which does not come through this switch.
            default:
                break;
        }
        // Also catches an option the command does not take: in `expect PATH == 1 timeout 5`,
        // Options stops at `timeout` and the line fails here.
        if (next_ < tokens_.size()) throw LineError{"unexpected \"" + tokens_[next_].text + "\" at the end"};
    }

  private:
    // Picks the kind from the verb, then reads what that verb needs: a key and a value, a key
    // alone, or nothing for `delete-all`.
    void ParsePrefs() {
        next_ = 1;
        const std::string verb = Word("set, set-int, set-float, delete or delete-all after prefs");
        if (verb == "set") {
            command_.kind = CommandKind::PrefsSet;
            command_.target = Word("a prefs key");
            if (next_ >= tokens_.size()) throw LineError{"expected the text to store"};
            // Stored as written, without going through Value, so `prefs set KEY 5` keeps the text
            // "5". A text of several words must be quoted, or its second word is rejected below.
            command_.text = tokens_[next_++].text;
        } else if (verb == "set-int") {
            command_.kind = CommandKind::PrefsSetInt;
            command_.target = Word("a prefs key");
            const std::string word = Word("an integer");
            const auto v = text::ParseInt32(word, false);
            if (!v) throw LineError{"expected a 32-bit integer, got \"" + word + "\""};
            // numbers holds doubles, which represent every 32-bit integer exactly.
            command_.numbers.push_back(*v);
        } else if (verb == "set-float") {
            command_.kind = CommandKind::PrefsSetFloat;
            command_.target = Word("a prefs key");
            command_.numbers.push_back(Number("a number"));
        } else if (verb == "delete") {
            command_.kind = CommandKind::PrefsDelete;
            command_.target = Word("a prefs key");
        } else if (verb == "delete-all") {
            command_.kind = CommandKind::PrefsDeleteAll;
        } else {
            throw LineError{"unknown prefs command \"" + verb +
                            "\" (set, set-int, set-float, delete, delete-all)"};
        }
        if (next_ < tokens_.size()) throw LineError{"unexpected \"" + tokens_[next_].text + "\" at the end"};
    }

    // Reads [target] operator value. Callers that have already filled target pass false.
    void ParseComparison(bool withTarget) {
        if (withTarget) command_.target = Word("a value path");
        ParseOp();
        command_.value = Value();
    }

    void ParseOp() {
        const std::string word = Word("an operator (== != < <= > >= contains)");
        const auto op = ParseCompareOp(word);
        if (!op) throw LineError{"unknown operator \"" + word + "\" (== != < <= > >= contains)"};
        command_.op = *op;
    }

    // Trailing "tol T", "timeout S" and "within R", in any order.
    void Options(bool tol, bool timeout, bool within) {
        // Stops at the first word that is not an enabled option and leaves it for the caller's
        // end-of-line check. A repeated option overwrites the earlier one: `tol 0.1 tol 0.2` gives
        // 0.2.
        while (next_ < tokens_.size()) {
            const std::string word = tokens_[next_].text;
            if (tol && word == "tol") {
                ++next_;
                command_.tolerance = NonNegative("a tolerance");
            } else if (timeout && word == "timeout") {
                ++next_;
                command_.timeout = NonNegative("a timeout in seconds");
            } else if (within && word == "within") {
                ++next_;
                command_.within = NonNegative("a distance");
            } else {
                return;
            }
        }
    }

    // "X Y Z" or one "(x, y, z)".
    void Position() {
        // The tokenizer keeps "(1, 2, 3)" together as one word, so the first character tells the
        // two forms apart.
        if (next_ < tokens_.size() && tokens_[next_].text.starts_with('(')) {
            const ScenarioLiteral v = Value();
            // Two-component vectors parse as literals but are refused here, as is a quoted "(1, 2,
            // 3)", which is a text. Both forms therefore leave exactly three numbers.
            if (v.value.kind != ScenarioValue::Kind::Vector || v.value.vector.size() != 3)
                throw LineError{"expected a position \"(x, y, z)\" or X Y Z, got \"" + v.raw + "\""};
            command_.numbers = v.value.vector;
            return;
        }
        command_.numbers = {Number("x"), Number("y"), Number("z")};
    }

    // Quoted words never match, so quotes let a script pass a word such as "name" as plain text
    // where a keyword is possible.
    bool Peek(std::string_view word) const {
        return next_ < tokens_.size() && !tokens_[next_].quoted && tokens_[next_].text == word;
    }

    void Keyword(std::string_view word) {
        // The message adds what was found only when a word is left to show.
        if (!Peek(word))
            throw LineError{"expected \"" + std::string(word) + "\"" +
                            (next_ < tokens_.size() ? ", got \"" + tokens_[next_].text + "\"" : "")};
        ++next_;
    }

    // Takes the next word, quoted or not. `what` completes "expected ..." when the line ends too
    // early.
    std::string Word(const std::string& what) {
        if (next_ >= tokens_.size()) throw LineError{"expected " + what};
        return tokens_[next_++].text;
    }

    // Joins the remaining words with single spaces, so runs of blanks between words collapse:
    // `expect-log player   died` looks for "player died". Spacing inside a quoted word is kept.
    std::string Rest(const std::string& what) {
        if (next_ >= tokens_.size()) throw LineError{"expected " + what};
        std::string out;
        for (; next_ < tokens_.size(); ++next_) {
            if (!out.empty()) out += ' ';
            out += tokens_[next_].text;
        }
        return out;
    }

    // `what` names the number in both messages, the one for a missing word and the one for a
    // malformed word.
    double Number(const std::string& what) {
        const std::string word = Word(what);
        const auto v = text::ParseDouble(word, false);
        if (!v) throw LineError{"expected a number for " + what + ", got \"" + word + "\""};
        return *v;
    }

    double NonNegative(const std::string& what) {
        const double v = Number(what);
        // ScenarioCommand marks an unset tolerance, timeout or distance with a negative number, so
        // a negative value from a script would read as "use the default". An explicit 0 stays
        // distinct from that.
        if (v < 0) throw LineError{what + " cannot be negative"};
        return v;
    }

    // Goes through the integer parser, so the value is a whole number between 0 and the 32-bit
    // maximum. It is returned as a double because numbers stores doubles.
    double Count(const std::string& what) {
        const std::string word = Word(what);
        const auto v = text::ParseInt32(word, false);
        if (!v || *v < 0) throw LineError{"expected " + what + ", got \"" + word + "\""};
        return *v;
    }

    ScenarioLiteral Value() {
        if (next_ >= tokens_.size()) throw LineError{"expected a value"};
        const ScenarioToken& token = tokens_[next_++];
        std::string error;
        // The quoted flag must go along, since it keeps "true" or "5" in quotes from becoming a
        // boolean or a number.
        auto literal = ParseLiteral(token.text, token.quoted, &error);
        if (!literal) throw LineError{error};
        return *literal;
    }

    std::vector<ScenarioToken> tokens_;
    ScenarioCommand& command_;
    // Index of the next unread word. Parse and ParsePrefs set it to 1 once the command word is
    // known.
    size_t next_ = 0;
};

}  // namespace

std::string ScenarioCommand::Where() const {
    return file + ":" + std::to_string(line);
}

// Walks the line once with index i. What a word starts with picks its form: a quote, an opening
// parenthesis or anything else. An empty line, or one with only a comment, gives an empty list,
// which is not an error.
std::optional<std::vector<ScenarioToken>> ScenarioTokenize(std::string_view line, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<std::vector<ScenarioToken>> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    std::vector<ScenarioToken> tokens;
    size_t i = 0;
    // Carriage return counts as a blank, so lines ending in CR LF split like the others.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        if (space(line[i])) {
            ++i;
            continue;
        }
        // Seen only at the start of a word: `a#b` is one word, and a '#' inside quotes is text.
        if (line[i] == '#') break;
        ScenarioToken token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.text += c;
                    continue;
                }
                // A backslash as the last character leaves the loop with closed still false, so it
                // is reported as unclosed text.
                if (i >= line.size()) break;
                const char e = line[i++];
                switch (e) {
                    case '"':
                    case '\\':
                        token.text += e;
                        break;
                    case 'n':
                        token.text += '\n';
                        break;
                    case 't':
                        token.text += '\t';
                        break;
                    default:
                        return fail(std::string("unknown escape \"\\") + e + "\" in quoted text");
                }
            }
            if (!closed) return fail("quoted text is not closed");
            // Without this, `"a"b` would split silently into two words.
            if (i < line.size() && !space(line[i])) return fail("expected a space after quoted text");
        } else if (line[i] == '(') {
            // The first ')' ends the word, so parentheses do not nest. The blanks and both
            // parentheses stay in the text, which ParseLiteral expects for a vector.
            const size_t close = line.find(')', i);
            if (close == std::string_view::npos) return fail("\"(\" is not closed");
            token.text = std::string(line.substr(i, close + 1 - i));
            i = close + 1;
        } else {
            while (i < line.size() && !space(line[i])) token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Clears `out` first and appends commands as lines parse. After a failure `out` still holds the
// commands before the bad line, so the result is complete only when this returns true.
bool ParseScenario(std::string_view text, const std::string& file, ScenarioScript& out, std::string* error) {
    out.file = file;
    out.commands.clear();
    int lineNumber = 0;
    size_t start = 0;
    // `<=` lets the text after a final newline count as one more, empty line. The last line sets
    // start to size + 1, which ends the loop; for "a\n" start goes 0, 2, 3.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Counted before blank lines are skipped, so the numbers match those of an editor.
        ++lineNumber;
        const std::string where = file + ":" + std::to_string(lineNumber) + ": ";
        std::string tokenError;
        auto tokens = ScenarioTokenize(line, &tokenError);
        if (!tokens) {
            if (error) *error = where + tokenError;
            return false;
        }
        if (tokens->empty()) continue;
        ScenarioCommand command;
        command.file = file;
        command.line = lineNumber;
        std::string source(line.substr(0, line.find(" #")));
        // Drops blanks before a comment and the carriage return of a CR LF line.
        while (!source.empty() && (source.back() == ' ' || source.back() == '\t' || source.back() == '\r'))
            source.pop_back();
        const size_t first = source.find_first_not_of(" \t");
        command.source = first == std::string::npos ? source : source.substr(first);
        try {
            // The words are moved out, so `tokens` must not be read after this.
            LineParser(std::move(*tokens), command).Parse();
        } catch (const LineError& e) {
            if (error) *error = where + e.message;
            return false;
        }
        out.commands.push_back(std::move(command));
    }
    return true;
}

// If the file cannot be opened, `out` is left as it was. The path becomes the file name in the
// position of each command.
bool LoadScenarioFile(const std::filesystem::path& path, ScenarioScript& out, std::string* error) {
    // Binary mode passes line endings through unchanged; the tokenizer and the source trimming
    // deal with carriage returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path.string() + ": cannot read the scenario file";
        return false;
    }
    std::ostringstream text;
    // An empty file sets the fail state on `text`, but str() still gives an empty string, which
    // parses to a script with no commands.
    text << in.rdbuf();
    return ParseScenario(text.str(), path.string(), out, error);
}

}  // namespace engine::script
