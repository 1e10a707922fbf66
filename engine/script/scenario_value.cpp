// Literal parsing and comparison of scenario values.
#include "engine/script/scenario_value.h"

#include <algorithm>
#include <cmath>

#include "engine/text/number.h"

namespace engine::script {

namespace {

// Turns script words into typed values and compares them with actual ones. ParseLiteral picks a
// literal's type from its look and keeps the raw word beside it, because Compare matches texts
// against the word as written. Compare chooses its rule from the kind of the actual value and
// hands over to Ordered for numbers or OrderedText for texts. An empty result means the two could
// not be compared, which callers must keep apart from a comparison that is false.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Carries its article so that Compare can drop it straight into a sentence.
std::string KindName(ScenarioValue::Kind kind) {
    switch (kind) {
        case ScenarioValue::Kind::Number:
            return "a number";
        case ScenarioValue::Kind::Bool:
            return "a boolean";
        case ScenarioValue::Kind::Text:
            return "a text";
        case ScenarioValue::Kind::Vector:
            return "a vector";
    }
    return "a value";
}

// Values within tol count as equal for every operator, which keeps the operators consistent. With
// a = 1.0005, b = 1 and tol = 0.001, `<` and `>` are false while `<=`, `>=` and `==` are true. If
// either side is NaN, only `!=` holds.
bool Ordered(double a, CompareOp op, double b, double tol) {
    const bool equal = std::fabs(a - b) <= tol;
    switch (op) {
        case CompareOp::Equal:
            return equal;
        case CompareOp::NotEqual:
            return !equal;
        case CompareOp::Less:
            return a < b && !equal;
        case CompareOp::LessEqual:
            return a < b || equal;
        case CompareOp::Greater:
            return a > b && !equal;
        case CompareOp::GreaterEqual:
            return a > b || equal;
        // Compare deals with `contains` before it gets to numbers; the case completes the switch.
        case CompareOp::Contains:
            return false;
    }
    return false;
}

// Compares character by character, so "10" sorts before "9". Compare avoids that where it can by
// trying numbers first. `contains` with an empty text is true.
bool OrderedText(const std::string& a, CompareOp op, const std::string& b) {
    switch (op) {
        case CompareOp::Equal:
            return a == b;
        case CompareOp::NotEqual:
            return a != b;
        case CompareOp::Less:
            return a < b;
        case CompareOp::LessEqual:
            return a <= b;
        case CompareOp::Greater:
            return a > b;
        case CompareOp::GreaterEqual:
            return a >= b;
        case CompareOp::Contains:
            return a.find(b) != std::string::npos;
    }
    return false;
}

}  // namespace

ScenarioValue ScenarioValue::Number(double v) {
    ScenarioValue out;
    out.kind = Kind::Number;
    out.number = v;
    return out;
}

ScenarioValue ScenarioValue::Bool(bool v) {
    ScenarioValue out;
    out.kind = Kind::Bool;
    out.boolean = v;
    return out;
}

ScenarioValue ScenarioValue::Text(std::string v) {
    ScenarioValue out;
    out.kind = Kind::Text;
    out.text = std::move(v);
    return out;
}

ScenarioValue ScenarioValue::Vector(std::vector<double> v) {
    ScenarioValue out;
    out.kind = Kind::Vector;
    out.vector = std::move(v);
    return out;
}

// A text comes back without quotes, and a vector in the "(x, y, z)" form that ParseLiteral reads.
std::string ScenarioValue::ToText() const {
    switch (kind) {
        case Kind::Number:
            // `text::` finds the namespace although the struct has a member called text: a name
            // before `::` is looked up only among namespaces and types.
            return text::FormatShortest(number);
        case Kind::Bool:
            return boolean ? "true" : "false";
        case Kind::Text:
            return text;
        case Kind::Vector: {
            std::string out = "(";
            for (size_t i = 0; i < vector.size(); ++i) {
                if (i > 0) out += ", ";
                out += text::FormatShortest(vector[i]);
            }
            return out + ")";
        }
    }
    return {};
}

// Tries the forms in a fixed order: quoted text, boolean, number, vector, then plain text. An
// unquoted word that fits none of them is a text, so the sole failure is a word that starts with
// '(' but is no proper vector.
std::optional<ScenarioLiteral> ParseLiteral(std::string_view token, bool quoted, std::string* error) {
    ScenarioLiteral literal;
    literal.raw = std::string(token);
    literal.quoted = quoted;
    if (quoted) {
        literal.value = ScenarioValue::Text(literal.raw);
        return literal;
    }
    if (token == "true" || token == "false") {
        literal.value = ScenarioValue::Bool(token == "true");
        return literal;
    }
    if (const auto number = text::ParseDouble(token, false)) {
        literal.value = ScenarioValue::Number(*number);
        return literal;
    }
    if (token.starts_with('(')) {
        auto fail = [&] {
            if (error) *error = "malformed vector \"" + std::string(token) + "\": expected \"(x, y, z)\"";
            return std::nullopt;
        };
        // The length test refuses "()", which has nothing between its parentheses.
        if (!token.ends_with(')') || token.size() < 3) return fail();
        std::string_view inner = token.substr(1, token.size() - 2);
        std::vector<double> values;
        // Cuts off one component per round. "(1, 2.5)" gives "1", then " 2.5", which Trim strips
        // before parsing. When no comma is left, substr runs to the end and takes the last
        // component.
        for (;;) {
            const size_t comma = inner.find(',');
            const auto v = text::ParseDouble(Trim(inner.substr(0, comma)));
            if (!v) return fail();
            values.push_back(*v);
            if (comma == std::string_view::npos) break;
            inner.remove_prefix(comma + 1);
        }
        // One number in parentheses is not a vector: "(5)" is an error, not the number 5.
        if (values.size() < 2) return fail();
        literal.value = ScenarioValue::Vector(std::move(values));
        return literal;
    }
    literal.value = ScenarioValue::Text(literal.raw);
    return literal;
}

// Must accept the same spellings that CompareOpText returns, or messages would show operators a
// script cannot use.
std::optional<CompareOp> ParseCompareOp(std::string_view token) {
    if (token == "==") return CompareOp::Equal;
    if (token == "!=") return CompareOp::NotEqual;
    if (token == "<") return CompareOp::Less;
    if (token == "<=") return CompareOp::LessEqual;
    if (token == ">") return CompareOp::Greater;
    if (token == ">=") return CompareOp::GreaterEqual;
    if (token == "contains") return CompareOp::Contains;
    return std::nullopt;
}

std::string_view CompareOpText(CompareOp op) {
    switch (op) {
        case CompareOp::Equal:
            return "==";
        case CompareOp::NotEqual:
            return "!=";
        case CompareOp::Less:
            return "<";
        case CompareOp::LessEqual:
            return "<=";
        case CompareOp::Greater:
            return ">";
        case CompareOp::GreaterEqual:
            return ">=";
        case CompareOp::Contains:
            return "contains";
    }
    return "?";
}

// One millionth of the expected value, but at least 1e-6 so that values near zero keep some slack.
// 250 gives 0.00025; 0.5 and 0 both give 0.000001.
double DefaultTolerance(double expected) {
    return std::max(1e-6, std::fabs(expected) * 1e-6);
}

// A negative tol selects the default tolerance, taken from the expected number; 0 asks for an
// exact match. `error` is written only when the result is empty.
std::optional<bool> Compare(const ScenarioValue& actual, CompareOp op, const ScenarioLiteral& expected,
                            double tol, std::string* error) {
    using Kind = ScenarioValue::Kind;
    auto fail = [&](std::string message) -> std::optional<bool> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    const ScenarioValue& want = expected.value;
    const std::string opText(CompareOpText(op));
    if (actual.kind == Kind::Text) {
        const bool ordering =
            op != CompareOp::Equal && op != CompareOp::NotEqual && op != CompareOp::Contains;
        // A text that reads as a number is ordered as one: "10" > 9 is true here, though false as
        // text. Equality stays textual, so the text "5.0" is not == 5. Quoting the expected number
        // turns this off, since its kind is then Text.
        if (ordering && want.kind == Kind::Number)
            if (const auto a = text::ParseDouble(actual.text))
                return Ordered(*a, op, want.number, tol < 0 ? DefaultTolerance(want.number) : tol);
        // Uses the raw word, whatever type it parsed to, so the text "true" equals an unquoted
        // true.
        return OrderedText(actual.text, op, expected.raw);
    }
    // Has to follow the text branch, which handles `contains` itself.
    if (op == CompareOp::Contains)
        return fail("`contains` compares texts, and the value is " + KindName(actual.kind));
    if (actual.kind != want.kind)
        return fail("cannot compare " + KindName(actual.kind) + " with " + KindName(want.kind) + " \"" +
                    expected.raw + "\"");
    switch (actual.kind) {
        case Kind::Number:
            return Ordered(actual.number, op, want.number, tol < 0 ? DefaultTolerance(want.number) : tol);
        case Kind::Bool:
            if (op != CompareOp::Equal && op != CompareOp::NotEqual)
                return fail("booleans compare with == and != only, not " + opText);
            // True when both sides agree and the operator is `==`, or when they differ and it is
            // `!=`.
            return (actual.boolean == want.boolean) == (op == CompareOp::Equal);
        case Kind::Vector: {
            if (op != CompareOp::Equal && op != CompareOp::NotEqual)
                return fail("vectors compare with == and != only, not " + opText);
            // A difference in length is an error even for `!=`. The check also keeps the loop
            // below within want.vector.
            if (actual.vector.size() != want.vector.size())
                return fail("cannot compare a vector of " + std::to_string(actual.vector.size()) +
                            " numbers with one of " + std::to_string(want.vector.size()));
            bool equal = true;
            // The default tolerance is worked out per component: for an expected (0, 500) it is
            // 0.000001 for the first and 0.0005 for the second.
            for (size_t i = 0; i < actual.vector.size(); ++i)
                equal = equal && Ordered(actual.vector[i], CompareOp::Equal, want.vector[i],
                                         tol < 0 ? DefaultTolerance(want.vector[i]) : tol);
            // `!=` holds as soon as one component lies outside its tolerance.
            return equal == (op == CompareOp::Equal);
        }
        // Texts have returned above; the case completes the switch.
        case Kind::Text:
            break;
    }
    return fail("cannot compare these values");
}

}  // namespace engine::script
