// The visual stack: items jumping on and off a pile, its label and outline, scattering.
#include "game/carry/player_carry.h"

#include <cmath>
#include <cstdint>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/instantiate.h"
#include "engine/text/random.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/carry/currency_display.h"
#include "game/carry/pickup_base.h"
#include "game/fx/fx_manager.h"
#include "game/fx/outline_highlight.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

// Takes 64 bits so that count × multiplier products and 32-bit inventory balances go through the
// same conversion.
std::string Number(int64_t value) {
    return std::to_string(value);
}

// A force away from `center` (lowered by `upwardModifier`), fading linearly to nothing at `radius`.
void AddExplosionForce(engine::Rigidbody& body, float force, engine::Vector3 center, float radius,
                       float upwardModifier) {
    const engine::Vector3 at = body.transform().position();
    const engine::Vector3 origin = center - engine::Vector3{0, upwardModifier, 0};
    engine::Vector3 away = at - origin;
    const float distance = engine::Vector3::Distance(at, center);
    if (distance > radius) return;
    const float length = away.Magnitude();
    // A body sitting exactly on `origin` has no direction to normalise, so it goes straight up
    // instead of dividing by zero.
    away = length > 1e-5f ? away * (1.0f / length) : engine::Vector3::Up();
    body.AddForce(away * (force * (1.0f - distance / radius)), engine::ForceMode::Force);
}

}  // namespace

void PlayerCarry::VisitFields(engine::FieldVisitor& v) {
    v("carryableType", carryableType);
    v("currencyDisplayMultiplier", currencyDisplayMultiplier);
    v("currencySign", currencySign);
    v("showMaxCarryLimitOnUi", showMaxCarryLimitOnUi);
    v("carryableSprite", carryableSprite);
    v("saveKeyPickup", saveKeyPickup);
    v("stackableTemplate", stackableTemplate);
    v("parentableTransform", parentableTransform);
    v("stacks", stacks);
    v("maxCarryCount", maxCarryCount);
    v("currentCount", currentCount);
    v("offsetY", offsetY);
    v("onPickupPS", onPickupPS);
    v("onDeductPS", onDeductPS);
    v("outline", outline);
    v("currencyPanelTemplate", currencyPanelTemplate);
    v("currencyPanelInstance", currencyPanelInstance);
}

// The label is drawn last because SetPanelText needs currencyPanelInstance to exist. Without a
// template no panel is made, yet label_ is still filled for labelText().
void PlayerCarry::Start() {
    TurnOutline(false);
    if (!currencyPanelTemplate.empty()) {
        engine::GameObject* parent = scene().Find(kCurrencyUiParent);
        if (!parent)
            spdlog::warn("PlayerCarry: no \"{}\" in the scene; the panel goes to the root",
                         kCurrencyUiParent);
        currencyPanelInstance = engine::Instantiate(scene(), currencyPanelTemplate, {}, {}, parent);
        if (engine::GameObject* panel = currencyPanelInstance.Get())
            if (auto* image = panel->GetComponentInChildren<engine::ui::Image>(true))
                image->sprite = carryableSprite;
    }
    UpdateCarryableAmount();
}

// The multiplier is widened first, so both products are computed in 64 bits. With sign "$", count
// 3, multiplier 10 and capacity 20 the label reads "$30/$200", or "$30" when the limit is hidden.
void PlayerCarry::UpdateCarryableAmount() {
    const int64_t multiplier = currencyDisplayMultiplier;
    label_ = currencySign + Number(currentCount * multiplier);
    if (showMaxCarryLimitOnUi) label_ += "/" + currencySign + Number(maxCarryCount * multiplier);
    SetPanelText(label_);
}

// Pushes text and labelColor_ together, so a colour change reaches the panel only through another
// call. It leaves label_ alone, which lets SaveToInventory show a different number for a while.
void PlayerCarry::SetPanelText(const std::string& text) {
    engine::GameObject* panel = currencyPanelInstance.Get();
    if (!panel) return;
    if (auto* label = panel->GetComponentInChildren<engine::ui::Text>(true)) {
        label->text = text;
        label->color = labelColor_;
    }
}

// Compares the current count with the capacity and redraws the cached label in the new colour. A
// capacity of 0 counts as full even with an empty pile. AddStack and DeductStack do not call this,
// so the colour stays as it was until the next call.
void PlayerCarry::RedOutline() {
    const bool full = currentCount >= maxCarryCount;
    TurnOutline(full);
    labelColor_ = full ? engine::Color{1, 0, 0, 1} : engine::Color{1, 1, 1, 1};
    SetPanelText(label_);
}

void PlayerCarry::TurnOutline(bool state) {
    if (OutlineHighlight* o = outline.Get()) {
        o->SetEnabled(state);
        o->highlighted = state;
    }
}

// Asks the item references rather than currentCount, so a list holding nothing but empty
// references answers false.
bool PlayerCarry::HasStacksAvailable() const {
    for (const auto& item : stacks)
        if (item) return true;
    return false;
}

// Found by type name, so this code needs no dependency on the minigame's class. Left on the item,
// that behaviour would compete with the jump tweens for its position.
void PlayerCarry::StripItem(engine::GameObject& item) {
    if (engine::Component* mover = item.GetComponentByTypeName(kMoveToDestinationType))
        scene().Destroy(mover);
}

// Handles one unit per pass: count, create, neutralise, animate, record. The count and the list
// change immediately, while the jumps play out later through the tween callbacks.
void PlayerCarry::AddStack(int32_t amount, engine::GameObject* whereFromTransform) {
    if (amount <= 0) return;
    engine::Random& random = engine::Random::Global();
    auto& tweens = engine().tweens();
    for (int32_t i = 0; i < amount; ++i) {
        // Checked for each unit, so a batch is cut rather than refused: with 8 of 10 carried,
        // adding 5 creates two items and stops.
        if (currentCount >= maxCarryCount) {
            UpdateCarryableAmount();
            return;
        }
        // Raised before the slot height is worked out below, so with offsetY 0.2 the first item
        // lands at 0.2 and the third at 0.6.
        ++currentCount;
        engine::GameObject* base = parentableTransform.Get();
        // The slot is given in local coordinates, so the item has to be a child of the pile's
        // base, or of the carrier when no base is set.
        engine::GameObject* item =
            engine::Instantiate(scene(), stackableTemplate, {}, {}, base ? base : &gameObject());
        if (!item) {
            // A broken template must not leave a count without an item.
            --currentCount;
            UpdateCarryableAmount();
            return;
        }
        // Set in world space after parenting, so the jump begins at the source wherever the pile's
        // base stands.
        if (whereFromTransform) item->transform().SetPosition(whereFromTransform->transform().position());
        StripItem(*item);
        if (auto* pickup = item->GetComponent<PickupBase>()) {
            // A stacked item may be built from a pickup template. Either flag makes
            // OnPlayerContact ignore it, so the player cannot collect an item already on the pile.
            pickup->isPickedUp = true;
            pickup->isVisualOnly = true;
            // The glow was made before the item became visual-only.
            if (engine::GameObject* glow = pickup->fxInstance.Get()) scene().Destroy(glow);
        }

        // Random height, duration and delay keep the items of one batch from moving in lockstep.
        const float power = random.Range(1.0f, 3.0f);
        const float duration = random.Range(0.3f, 0.4f);
        const float delay = random.Range(0.0f, 0.1f);
        // The callbacks run on later frames, when the item or the carrier may be gone. They hold
        // references and look them up again instead of keeping raw pointers.
        engine::Ref<engine::GameObject> ref(item);
        engine::Ref<PlayerCarry> self(this);
        tweens
            .LocalJump(item->transform(), {0, offsetY * static_cast<float>(currentCount), 0}, power, 1,
                       duration)
            .SetDelay(delay)
            .OnStart([ref, duration] {
                if (engine::GameObject* it = ref.Get())
                    it->scene().engine().tweens().PunchScale(it->transform(), {2, 2, 2}, duration, 10, 1);
            })
            .OnUpdate([ref] {
                if (engine::GameObject* it = ref.Get()) {
                    const float dt = it->scene().engine().time().unscaledDelta;
                    // Each frame covers a fraction of the remaining turn, 4% at a 0.02 s frame, so
                    // the rotation only approaches upright. OnComplete therefore sets it exactly.
                    it->transform().SetLocalRotation(engine::Quaternion::Slerp(
                        it->transform().localRotation(), engine::Quaternion::Identity(), 2.0f * dt));
                }
            })
            .OnComplete([ref, self] {
                engine::GameObject* it = ref.Get();
                if (!it) return;
                it->transform().SetLocalRotation(engine::Quaternion::Identity());
                it->scene().engine().tweens().PunchScale(it->transform(), {1.15f, 1.15f, 1.15f}, 0.3f, 5, 1);
                if (PlayerCarry* carry = self.Get())
                    for (const auto& ps : carry->onPickupPS)
                        if (ps) {
                            ps->transform().SetPosition(it->transform().position());
                            ps->Play();
                        }
            });
        // Appending keeps the newest item at the back, which is the end DeductStack takes from.
        stacks.emplace_back(item);
        UpdateCarryableAmount();
    }
}

// Takes the item out of the list and lowers the count at once, then lets it animate on its own, so
// a second call during the flight picks the next item. With an empty list or no receiver the count
// stays unchanged.
void PlayerCarry::DeductStack(engine::GameObject* transformThatDeducts) {
    std::erase_if(stacks, [](const engine::Ref<engine::GameObject>& item) { return item.IsEmpty(); });
    if (stacks.empty() || !transformThatDeducts) return;
    engine::GameObject* item = stacks.back().Get();
    stacks.pop_back();
    StripItem(*item);
    auto& tweens = engine().tweens();
    // A landing jump still running would drag the detached item toward its old slot.
    tweens.KillTarget(item->transform());
    // Detached because the jump below aims at a world position and must not be carried along by
    // the moving character.
    item->SetParent(nullptr, true);

    engine::Random& random = engine::Random::Global();
    const float power = random.Range(1.0f, 3.0f);
    const float duration = random.Range(0.2f, 0.3f);
    engine::Ref<engine::GameObject> ref(item);
    engine::Ref<PlayerCarry> self(this);
    // The receiver's position is read once, here, so the item heads for the point 0.5 above where
    // the receiver stood at the call, even if the receiver moves.
    tweens
        .Jump(item->transform(), transformThatDeducts->transform().position() + engine::Vector3{0, 0.5f, 0},
              power, 1, duration)
        .OnStart([ref, duration] {
            if (engine::GameObject* it = ref.Get())
                it->scene().engine().tweens().PunchScale(it->transform(), {2, 2, 2}, duration, 10, 1);
        })
        .OnComplete([ref, self] {
            engine::GameObject* it = ref.Get();
            if (!it) return;
            if (PlayerCarry* carry = self.Get())
                for (const auto& ps : carry->onDeductPS)
                    if (ps) {
                        ps->gameObject().SetParent(nullptr, true);
                        ps->transform().SetPosition(it->transform().position());
                        ps->Play();
                    }
            // Goes through the item's own scene, because the carrier may no longer exist when the
            // jump ends.
            auto& t = it->scene().engine().tweens();
            // Stops a punch still acting on the scale before the shrink to zero starts on the same
            // transform.
            t.KillTarget(it->transform());
            // The item is destroyed only after the 0.2 s shrink, so it lives 0.4 to 0.5 s after
            // its jump starts. A missing FX manager skips the sound but not the destruction.
            t.Scale(it->transform(), 0.0f, 0.2f).OnComplete([ref] {
                engine::GameObject* gone = ref.Get();
                if (!gone) return;
                if (FXManager* fx = FXManager::Instance())
                    fx->PlaySoundFX(fx->spendCashSound, FXManager::kSpendCashVolume);
                gone->scene().Destroy(gone);
            });
        });
    --currentCount;
    UpdateCarryableAmount();
}

// A count of 5 with multiplier 1.5 gives 7.5, rounded to 8, so 3 items are added; a count of 3
// gives 4.5, rounded to 4, so 1 is added.
void PlayerCarry::MultiplyStacks(float multiplier) {
    // std::nearbyint rounds an exact half to the even neighbour (the default rounding mode).
    const double target = std::nearbyint(static_cast<double>(currentCount) * static_cast<double>(multiplier));
    const double add = target - static_cast<double>(currentCount);
    // Written as a negated comparison so that a NaN multiplier also ends here, along with results
    // that are equal or smaller.
    if (!(add >= 1.0)) return;
    // Clamped before the cast, since converting a double beyond the int32_t range is undefined.
    // AddStack still stops at the capacity.
    AddStack(add > static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(add), nullptr);
}

// Destroys the items without any jump or sound. Jump callbacks that fire afterwards find their
// reference empty and return.
void PlayerCarry::RemoveAllStacks() {
    for (const auto& item : stacks)
        if (engine::GameObject* it = item.Get()) scene().Destroy(it);
    stacks.clear();
    currentCount = 0;
    UpdateCarryableAmount();
}

// Hands each item from the tweens to the physics. The tween has to be killed and the parent
// dropped first, or both would go on moving a body that physics should drive. After the clear this
// component no longer tracks the items and does not destroy them.
void PlayerCarry::RigidbodifyAllStacks() {
    const engine::Vector3 center = transform().position();
    auto& tweens = engine().tweens();
    for (const auto& ref : stacks) {
        engine::GameObject* item = ref.Get();
        if (!item) continue;
        tweens.KillTarget(item->transform());
        item->SetParent(nullptr, true);
        if (!item->GetComponent<engine::BoxCollider>()) item->AddComponent<engine::BoxCollider>();
        // A body the template already has is reused and switched to dynamic, because a kinematic
        // one would not react to the forces below.
        auto* body = item->GetComponent<engine::Rigidbody>();
        if (!body) body = item->AddComponent<engine::Rigidbody>();
        body->isKinematic = false;
        body->useGravity = true;
        // Items farther than kExplosionRadius from the carrier get no push, only the spin that
        // follows.
        AddExplosionForce(*body, kExplosionForce, center, kExplosionRadius, kExplosionUpwardModifier);
        body->AddTorque(
            item->transform().rotation() * engine::Vector3{kScatterTorque, kScatterTorque, kScatterTorque},
            engine::ForceMode::Impulse);
    }
    stacks.clear();
    // The scattered items are gone from the stack, so it must not go on reporting itself full.
    currentCount = 0;
    UpdateCarryableAmount();
}

// Changes the saved balance only; the pile, currentCount and label_ are untouched. The panel then
// shows the plain balance, without sign, multiplier or limit, until UpdateCarryableAmount next
// redraws it.
void PlayerCarry::SaveToInventory(int32_t addAmount) {
    if (saveKeyPickup.empty()) {
        spdlog::warn("PlayerCarry.SaveToInventory: empty saveKeyPickup, nothing saved");
        return;
    }
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) {
        spdlog::warn("PlayerCarry.SaveToInventory: no player profile, {} not changed", saveKeyPickup);
        return;
    }
    profile->AddToInventoryValue(saveKeyPickup, addAmount);
    SetPanelText(Number(profile->InventoryValue(saveKeyPickup)));
    if (CurrencyDisplay* display = FindCurrencyDisplay()) display->RefreshUI();
}

}  // namespace tavrin
