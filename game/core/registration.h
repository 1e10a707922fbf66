// Registers the game's component types with the engine, so scenes can name them.
#pragma once

namespace tavrin {

void RegisterGameComponents();

}  // namespace tavrin
