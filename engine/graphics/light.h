// A directional light (sun) shining along its transform's forward, with the scene's ambient light.
#pragma once

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

enum class LightShadows : int32_t {
    None = 0,
    Soft = 1,  // shadow map filtered with PCF
    Blob = 2,  // a dark disc on the ground plane (y = 0) under each shadow caster
};

class Light : public Component {
    ENGINE_COMPONENT(Light)
  public:
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 0.85f;
    Color ambientColor{0.4f, 0.44f, 0.54f, 1};
    float ambientIntensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.55f;  // 0: no darkening .. 1: shadowed parts get ambient light only
    float shadowDistance = 45;     // metres around the view that the shadow map covers

    void VisitFields(FieldVisitor& v) override {
        v("color", color);
        v("intensity", intensity);
        v("ambientColor", ambientColor);
        v("ambientIntensity", ambientIntensity);
        v("shadows", shadows);
        v("shadowStrength", shadowStrength);
        v("shadowDistance", shadowDistance);
    }

    // The unit direction the light travels in (the transform's forward).
    Vector3 direction() const;
};

}  // namespace engine
