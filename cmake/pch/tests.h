// The tests' precompiled headers: the common set, GoogleTest and the fixtures' scene loading (which
// brings nlohmann/json).
#pragma once

#include "cmake/pch/common.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "tests/support/test_support.h"
