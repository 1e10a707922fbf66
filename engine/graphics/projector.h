// A ground decal: a procedural ring (range marker, selection circle) laid flat under its object.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

class Projector : public Component {
    ENGINE_COMPONENT(Projector)
  public:
    float radius = 2.0f;  // metres to the outer edge of the ring
    float width = 0.2f;   // metres of ring thickness
    Color color{1, 1, 1, 0.85f};
    float fillAlpha = 0.12f;     // opacity of the disc inside the ring, relative to color's alpha
    float groundOffset = 0.03f;  // metres above the object's height, against z-fighting with the ground

    void VisitFields(FieldVisitor& v) override {
        v("radius", radius);
        v("width", width);
        v("color", color);
        v("fillAlpha", fillAlpha);
        v("groundOffset", groundOffset);
    }

    // Inner radius as a fraction of the outer one, in [0, 1].
    float InnerFraction() const;
};

// A square alpha texture of a ring whose outer edge touches the sides: opaque between `innerFraction`
// and 1 of the half width, `fillAlpha` (0..1) inside, with edges softened over about a texel.
std::vector<uint8_t> MakeRingTexture(int size, float innerFraction, float fillAlpha);

}  // namespace engine
