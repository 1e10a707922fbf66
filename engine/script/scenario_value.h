// Values of scenario scripts: literals as written, values read from the running game, and comparisons.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::script {

// A number, a boolean, a text or a vector of numbers. Numbers are doubles: float fields are read through
// their shortest text, so a field holding 0.1f compares equal to the literal 0.1.
struct ScenarioValue {
    enum class Kind { Number, Bool, Text, Vector };
    Kind kind = Kind::Text;
    double number = 0;
    bool boolean = false;
    std::string text;
    std::vector<double> vector;

    static ScenarioValue Number(double v);
    static ScenarioValue Bool(bool v);
    static ScenarioValue Text(std::string v);
    static ScenarioValue Vector(std::vector<double> v);

    // How the value reads in messages: numbers in shortest form, vectors "(x, y, z)", texts as they are.
    std::string ToText() const;
};

// A value as the script wrote it: `raw` is the text (unquoted, escapes resolved) and `value` what it
// means: quoted text stays text; true/false, numbers and "(x, y, z)" become booleans, numbers and vectors;
// other bare words are text.
struct ScenarioLiteral {
    std::string raw;
    bool quoted = false;
    ScenarioValue value;
};

// A literal from one token of a script line (see ScenarioTokenize); nullopt with `error` for a malformed
// vector ("(1, 2" or "(1, x)").
std::optional<ScenarioLiteral> ParseLiteral(std::string_view token, bool quoted,
                                            std::string* error = nullptr);

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains };

std::optional<CompareOp> ParseCompareOp(std::string_view token);
std::string_view CompareOpText(CompareOp op);

// Tolerance of number and vector comparisons when the script gives none: tiny, relative to the size of
// the expected value (at least 1e-6 absolute).
double DefaultTolerance(double expected);

// Whether `actual OP expected` holds. Numbers compare with the tolerance (tol < 0: the default one),
// vectors per component (== and != only), booleans by == and !=, texts by all operators (lexically) and
// `contains`. A text actual compares with the literal's raw text, unless both read as numbers and the
// operator orders them. Anything else cannot be compared: nullopt with `error`.
std::optional<bool> Compare(const ScenarioValue& actual, CompareOp op, const ScenarioLiteral& expected,
                            double tol, std::string* error = nullptr);

}  // namespace engine::script
