// Headers nearly every source file starts with, compiled once per set of compile flags (see
// tavrin_precompile in TavrinHelpers.cmake). Files still include what they use: a build without
// precompiled headers (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON) must compile too.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

// spdlog formats through libfmt 9, which the shared library already holds compiled. Its header
// leaves fmt's formatting core (every integer and floating-point writer) to be instantiated and
// optimised again in each file that logs; this declaration links that one copy instead. GCC only:
// Clang spells the mangled name of this signature differently from the GCC-built library.
#if defined(SPDLOG_FMT_EXTERNAL) && !defined(FMT_HEADER_ONLY) && FMT_VERSION >= 90000 && \
    FMT_VERSION < 100000 && defined(__GNUC__) && !defined(__clang__)
FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                              basic_format_args<FMT_BUFFER_CONTEXT(char)>, locale_ref);
}  // namespace detail
FMT_END_NAMESPACE
#endif

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
