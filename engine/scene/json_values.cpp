// JSON forms of vectors, rotations and colours.
#include "engine/scene/json_values.h"

#include <array>
#include <charconv>

#include <spdlog/fmt/fmt.h>

namespace engine {

namespace {

using nlohmann::json;

// Reads up to N numbers from an array of exactly `count` numbers, or from an object with the given keys.
template <size_t N>
bool ReadComponents(const json& value, std::array<float, N>& out, const std::array<const char*, N>& keys,
                    size_t minCount, bool allKeysRequired, std::string& error) {
    // Both branches fill a copy and assign `out` only after the last check, so a failure halfway
    // leaves the caller's values alone.
    if (value.is_array()) {
        if (value.size() < minCount || value.size() > N) {
            error = minCount == N
                        ? fmt::format("expected an array of {} numbers, got {} elements", N, value.size())
                        : fmt::format("expected an array of {} to {} numbers, got {} elements", minCount, N,
                                      value.size());
            return false;
        }
        // Starting from the current values lets a short array leave the tail as it was: with N 4
        // and a minimum of 3, [1, 0, 0] keeps the fourth number.
        std::array<float, N> result = out;
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_number()) {
                error = fmt::format("element {} is {}, expected a number", i, JsonKindName(value[i]));
                return false;
            }
            result[i] = value[i].get<float>();
        }
        out = result;
        return true;
    }
    if (value.is_object()) {
        // Members that are absent keep their current number: {"y": 5} read over (1, 2, 3) gives
        // (1, 5, 3).
        std::array<float, N> result = out;
        size_t found = 0;
        for (size_t i = 0; i < N; ++i) {
            const auto it = value.find(keys[i]);
            if (it == value.end()) continue;
            if (!it->is_number()) {
                error =
                    std::string("member \"") + keys[i] + "\" is " + JsonKindName(*it) + ", expected a number";
                return false;
            }
            result[i] = it.value().template get<float>();
            ++found;
        }
        // Keys in a parsed object are unique, so equal counts prove that nothing unknown is
        // present. Only on a mismatch is the culprit searched for: {"x": 1, "w": 2} read as a 3D
        // vector finds 1 of 2 members and names "w".
        if (found != value.size()) {
            for (const auto& [key, member] : value.items()) {
                bool known = false;
                for (const char* k : keys) known = known || key == k;
                if (!known) {
                    error = "unknown member \"" + key + "\"";
                    return false;
                }
            }
        }
        // Unknown members have already been refused, so a lower count can only mean missing ones.
        if (allKeysRequired && found != N) {
            error = "expected all of the members";
            for (const char* k : keys) error += std::string(" \"") + k + "\"";
            return false;
        }
        out = result;
        return true;
    }
    error = std::string("expected an array or an object, got ") + JsonKindName(value);
    return false;
}

}  // namespace

// The words bring their own article where one is needed, so that callers can put them straight
// after "got" or "is". The three number types read alike, because the difference means little to
// whoever edits the file.
const char* JsonKindName(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::binary:
            return "binary data";
        case json::value_t::discarded:
            break;
    }
    return "nothing";
}

std::string JsonLocation(std::string_view fileLabel, std::string_view jsonPath) {
    std::string text(fileLabel);
    text += " at ";
    text += jsonPath.empty() ? std::string_view("/") : jsonPath;
    return text;
}

// Escaping keeps a key that contains a slash as one step: "a/b" becomes "/a~1b" and "m~n" becomes
// "/m~0n". Working one character at a time means that a tilde written for a slash is not escaped
// again.
void AppendPointer(std::string& path, std::string_view key) {
    path += '/';
    for (const char c : key) {
        if (c == '~') {
            path += "~0";
        } else if (c == '/') {
            path += "~1";
        } else {
            path += c;
        }
    }
}

void AppendPointer(std::string& path, size_t index) {
    // A 64-bit index has at most 20 digits, so 24 characters are enough. to_chars writes no
    // terminator, which is why the digits are appended as a range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    path += '/';
    path.append(digits, end);
}

// Works on a copy, so a loop can derive the path of each member from the same parent path.
std::string PointerChild(const std::string& path, std::string_view key) {
    std::string child = path;
    AppendPointer(child, key);
    return child;
}

std::string PointerChild(const std::string& path, size_t index) {
    std::string child = path;
    AppendPointer(child, index);
    return child;
}

// The array is seeded from `out` so that an object may name just one axis; an array must always
// give both.
bool ReadVector2(const json& value, Vector2& out, std::string& error) {
    std::array<float, 2> v{out.x, out.y};
    if (!ReadComponents<2>(value, v, {"x", "y"}, 2, false, error)) return false;
    out = {v[0], v[1]};
    return true;
}

// [1, 2] is refused, while {"x": 1, "y": 2} is accepted and keeps the current z.
bool ReadVector3(const json& value, Vector3& out, std::string& error) {
    std::array<float, 3> v{out.x, out.y, out.z};
    if (!ReadComponents<3>(value, v, {"x", "y", "z"}, 3, false, error)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// The JSON form picks the meaning: an array is always three Euler angles, an object always a
// quaternion. An array of four numbers is therefore an error and not a quaternion.
bool ReadRotation(const json& value, Quaternion& out, std::string& error) {
    if (value.is_array()) {
        std::array<float, 3> e{};
        if (!ReadComponents<3>(value, e, {"x", "y", "z"}, 3, false, error)) return false;
        out = Quaternion::Euler(e[0], e[1], e[2]);
        return true;
    }
    std::array<float, 4> q{out.x, out.y, out.z, out.w};
    // All four members are demanded because a quaternion's parts only mean something together;
    // mixing new ones with the current ones would give some unrelated rotation.
    if (!ReadComponents<4>(value, q, {"x", "y", "z", "w"}, 4, true, error)) return false;
    out = Quaternion(q[0], q[1], q[2], q[3]);
    return true;
}

bool ReadColor(const json& value, Color& out, std::string& error) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        Color c;
        // The empty test comes first because front() needs a character. FromHex writes to a local
        // colour, so a failed conversion cannot touch `out`.
        if (text.empty() || text.front() != '#' || !Color::FromHex(text.c_str(), c)) {
            error = "expected \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + text + "\"";
            return false;
        }
        out = c;
        return true;
    }
    // Objects are turned away here, so the member names passed to ReadComponents below never come
    // into play for colours.
    if (!value.is_array()) {
        error = std::string("expected a colour string or an array, got ") + JsonKindName(value);
        return false;
    }
    // Starts from opaque black and not from `out`, so [1, 0.5, 0] always has alpha 1, whatever the
    // colour was before.
    std::array<float, 4> c{0, 0, 0, 1};
    if (!ReadComponents<4>(value, c, {"r", "g", "b", "a"}, 3, false, error)) return false;
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

}  // namespace engine
