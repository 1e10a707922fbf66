// Where the game and its tools keep their data when no --data-dir is given.
#pragma once

#include <filesystem>

namespace engine {

// $TAVRIN_DATA_DIR if set, else $XDG_DATA_HOME/tavrin, else ~/.local/share/tavrin (relative to the
// working folder when the user has no home folder).
std::filesystem::path DefaultDataDir();

}  // namespace engine
