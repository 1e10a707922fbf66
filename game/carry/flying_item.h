// A user-interface item that flies across the screen (a canvas group, its main image and backgrounds);
// it has no behaviour of its own.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace tavrin {

class FlyingItem : public engine::Component {
    ENGINE_COMPONENT(FlyingItem)

  public:
    engine::Ref<engine::ui::CanvasGroup> cg;
    engine::Ref<engine::ui::Image> mainImage;
    std::vector<engine::Ref<engine::ui::Image>> imageBG;

    void VisitFields(engine::FieldVisitor& v) override {
        v("cg", cg);
        v("mainImage", mainImage);
        v("imageBG", imageBG);
    }
};

}  // namespace tavrin
