// The overlay's panels over ImGui's SDL2 and OpenGL 3 backends.
#include "engine/platform/debug_overlay.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <algorithm>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/scene/field_text.h"

namespace engine {
namespace {

// Builds an ImGui window over the running engine and feeds it SDL events. HandleEvent takes events
// first and toggles visibility, BuildFrame records the frame time and lays out the panels, and
// Draw submits the result to OpenGL. The scene panel recurses from the root objects through
// children to components, whose fields FieldTree shows by visiting them. Edits take effect during
// layout: fields are written through their pointers, while transforms and the active and enabled
// flags go through setters. ImGui keeps its state in a global context, which Create makes and the
// destructor ends.
constexpr SDL_Keycode kToggleKey = SDLK_F1;
const ImVec4 kInactive{0.55f, 0.55f, 0.55f, 1.0f};
const ImVec4 kFieldName{0.6f, 0.8f, 1.0f, 1.0f};

// Shows one declared field: numbers, flags, vectors and colours are editable in place; records and lists
// open as subtrees; everything else reads as the inspector text.
class FieldTree final : public FieldVisitor {
  public:
    void Visit(std::string_view name, FieldRef field) override { Show(name, field); }

    void Show(std::string_view name, FieldRef field) {
        const std::string label(name);
        // The field's address keeps widgets with equal labels apart, such as a field of the same
        // name in two records. Each PushID needs the PopID at the end, so no case may return
        // early.
        ImGui::PushID(field.ptr);
        switch (field.kind) {
            case FieldKind::Bool:
                ImGui::Checkbox(label.c_str(), static_cast<bool*>(field.ptr));
                break;
            case FieldKind::Int32:
                ImGui::DragInt(label.c_str(), static_cast<int*>(field.ptr));
                break;
            case FieldKind::Float:
                ImGui::DragFloat(label.c_str(), static_cast<float*>(field.ptr), 0.05f);
                break;
            case FieldKind::Vector3:
                // The widget writes three consecutive floats from this address; the colour case
                // below writes four.
                ImGui::DragFloat3(label.c_str(), static_cast<float*>(field.ptr), 0.05f);
                break;
            case FieldKind::Color:
                ImGui::ColorEdit4(label.c_str(), static_cast<float*>(field.ptr),
                                  ImGuiColorEditFlags_NoInputs);
                break;
            case FieldKind::Record:
                if (ImGui::TreeNode(label.c_str())) {
                    // The record's visitor calls Visit on this same object for each member, so
                    // nested records recurse and appear inside the open node.
                    field.type->visit(field.ptr, *this);
                    ImGui::TreePop();
                }
                break;
            case FieldKind::OptRecord:
                // An optional record without a value has nothing to visit and shows as "null".
                if (void* record = field.type->get(field.ptr)) {
                    if (ImGui::TreeNode(label.c_str())) {
                        field.type->inner->visit(record, *this);
                        ImGui::TreePop();
                    }
                } else {
                    Plain(label, "null");
                }
                break;
            case FieldKind::List: {
                const size_t count = field.type->size(field.ptr);
                // The label alone is the node's identity and the count is only display text, so a
                // list that grows from 3 to 4 elements stays open.
                if (ImGui::TreeNode(label.c_str(), "%s [%zu]", label.c_str(), count)) {
                    for (size_t i = 0; i < count; ++i)
                        Show("[" + std::to_string(i) + "]", field.type->element(field.ptr, i));
                    ImGui::TreePop();
                }
                break;
            }
            default:
                Plain(label, FieldToText(field));
                break;
        }
        ImGui::PopID();
    }

  private:
    static void Plain(const std::string& name, const std::string& text) {
        ImGui::TextColored(kFieldName, "%s", name.c_str());
        ImGui::SameLine();
        // Unformatted output, so a percent sign in a field's text is not read as a format
        // directive.
        ImGui::TextUnformatted(text.c_str());
    }
};

void ShowObject(GameObject& object) {
    // The node below has the fixed identifier "object", so the address is what tells siblings
    // apart, and renaming an object does not collapse it.
    ImGui::PushID(&object);
    const bool leaf = object.children().empty() && object.components().empty();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    // ImGui treats a leaf as open at all times, so an object without children or components still
    // shows its flag and transform rows, with no arrow.
    if (leaf) flags |= ImGuiTreeNodeFlags_Leaf;
    // Read once before the push, so that the pop below matches it. Only the label is greyed, not
    // the rows inside.
    const bool active = object.activeInHierarchy();
    if (!active) ImGui::PushStyleColor(ImGuiCol_Text, kInactive);
    const bool open = ImGui::TreeNodeEx("object", flags, "%s", object.name().c_str());
    if (!active) ImGui::PopStyleColor();
    if (open) {
        bool activeSelf = object.activeSelf();
        if (ImGui::Checkbox("active", &activeSelf)) object.SetActive(activeSelf);
        ImGui::SameLine();
        ImGui::TextDisabled("tag %s, layer %d", object.tag().c_str(), object.layer());
        Transform& t = object.transform();
        Vector3 position = t.localPosition();
        // The widget edits a local copy, and the setter runs only in a frame where the value
        // changed. The rotation and scale rows work the same way.
        if (ImGui::DragFloat3("position", &position.x, 0.05f)) t.SetLocalPosition(position);
        Vector3 euler = t.localEulerAngles();
        if (ImGui::DragFloat3("rotation", &euler.x, 0.5f)) t.SetLocalEulerAngles(euler);
        Vector3 scale = t.localScale();
        if (ImGui::DragFloat3("scale", &scale.x, 0.01f)) t.SetLocalScale(scale);
        for (const auto& owned : object.components()) {
            Component& component = *owned;
            // A component already being destroyed is still in the list but gets no row, so it
            // cannot be edited or enabled.
            if (component.IsDestroying()) continue;
            ImGui::PushID(&component);
            const std::string type(component.TypeName());
            if (!component.enabled()) ImGui::PushStyleColor(ImGuiCol_Text, kInactive);
            const bool shown = ImGui::TreeNode("component", "%s", type.c_str());
            if (!component.enabled()) ImGui::PopStyleColor();
            if (shown) {
                bool enabled = component.enabled();
                if (ImGui::Checkbox("enabled", &enabled)) component.SetEnabled(enabled);
                FieldTree tree;
                // Passes each declared field to FieldTree, which draws it and writes edits
                // straight into the component.
                component.VisitFields(tree);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
        for (GameObject* child : object.children()) ShowObject(*child);
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void ShowScene(Scene& scene, const char* role) {
    const std::vector<GameObject*> roots = scene.RootObjects();
    // The role serves as the identifier, so the node stays open when another scene with a
    // different name takes that role. A closed node pushed nothing, hence the return without
    // TreePop.
    if (!ImGui::TreeNodeEx(role, ImGuiTreeNodeFlags_DefaultOpen, "%s: %s (%zu objects)", role,
                           scene.name().c_str(), scene.ObjectCount()))
        return;
    for (GameObject* root : roots) ShowObject(*root);
    ImGui::TreePop();
}

}  // namespace

std::unique_ptr<DebugOverlay> DebugOverlay::Create(SDL_Window* window, std::string& error) {
    // Epoxy answers for the current context, so the window's context must be current before this
    // call. The check comes before any ImGui state exists, so this exit has nothing to undo.
    if (!epoxy_is_desktop_gl()) {
        error = "the debug overlay needs a desktop OpenGL context";
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the working folder
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.94f;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext())) {
        // Each failure undoes just what had started, in reverse order: here the context, and in
        // the next check the SDL2 backend and then the context.
        ImGui::DestroyContext();
        error = "ImGui's SDL2 backend did not start";
        return nullptr;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        error = "ImGui's OpenGL 3 backend did not start";
        return nullptr;
    }
    return std::unique_ptr<DebugOverlay>(new DebugOverlay());
}

DebugOverlay::~DebugOverlay() {
    // The backends keep their data in the ImGui context, so they shut down before it is destroyed.
    // The OpenGL context must still be current, as the renderer deletes its GL objects here.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool DebugOverlay::HandleEvent(const SDL_Event& event) {
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == kToggleKey) {
        // Holding the key sends repeated key-down events; only the first one flips visibility,
        // though all of them and the release are consumed.
        if (event.type == SDL_KEYDOWN && !event.key.repeat) visible_ = !visible_;
        return true;
    }
    if (!visible_) return false;
    // ImGui sees the event even when it is also passed on. Releases reach the default case and
    // return false, so both sides learn of them.
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

void DebugOverlay::RecordFrame(float seconds) {
    frameMs_[frameNext_] = seconds * 1000.0f;
    // Once full, the newest sample overwrites the oldest: slot 119 is followed by slot 0, while
    // the count stays at 120.
    frameNext_ = (frameNext_ + 1) % kHistory;
    frameCount_ = std::min(frameCount_ + 1, kHistory);
}

void DebugOverlay::BuildFrame(Engine& engine) {
    RecordFrame(engine.time().unscaledDelta);
    // Both backends must begin their frame before ImGui::NewFrame, which uses the display size and
    // input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
    // Leaves 8 pixels free on each side of a narrow display: a width of 400 gives 384. With no ini
    // file to restore from, this applies at the first layout of every run.
    ImGui::SetNextWindowSize({std::min(420.0f, display.x - 16), display.y * 0.6f}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Debug (F1)")) {
        float sum = 0;
        for (size_t i = 0; i < frameCount_; ++i) sum += frameMs_[i];
        const float averageMs = frameCount_ ? sum / static_cast<float>(frameCount_) : 0.0f;
        // An average of 20 ms reads as 50 fps; the test avoids dividing by zero when the recorded
        // times are all 0.
        ImGui::Text("frame %.2f ms  (%.0f fps)", averageMs, averageMs > 0 ? 1000.0f / averageMs : 0.0f);
        // Oldest first: the ring buffer read from its next slot on.
        ImGui::PlotLines("##frames", frameMs_.data(), static_cast<int>(frameCount_),
                         frameCount_ < kHistory ? 0 : static_cast<int>(frameNext_), nullptr, 0.0f, 50.0f,
                         {0, 40});
        const size_t objects = engine.activeScene().ObjectCount() + engine.persistentScene().ObjectCount();
        ImGui::Text("objects %zu   components %zu   tweens %zu", objects,
                    engine.activeScene().components().size() + engine.persistentScene().components().size(),
                    engine.tweens().ActiveCount());
        ImGui::Text("time %.2f s   frame %lld", engine.time().time,
                    static_cast<long long>(engine.time().frameCount));
        ImGui::SliderFloat("time scale", &engine.time().scale, 0.0f, 3.0f, "%.2f");
        if (ImGui::Button("pause")) engine.time().scale = 0;
        ImGui::SameLine();
        if (ImGui::Button("1x")) engine.time().scale = 1;
        ImGui::SameLine();
        if (ImGui::Button("2x")) engine.time().scale = 2;
        ImGui::Separator();
        if (ImGui::BeginChild("scenes")) {
            ShowScene(engine.activeScene(), "active");
            ShowScene(engine.persistentScene(), "persistent");
        }
        // EndChild and End are called even when their Begin returned false, as ImGui requires;
        // moving them inside the blocks would unbalance the window stack.
        ImGui::EndChild();
    }
    ImGui::End();
    ImGui::Render();
    built_ = true;
}

void DebugOverlay::Draw() {
    // There is no draw data before the first BuildFrame. The flag is never cleared and visible_ is
    // not checked here, so the caller decides whether to draw.
    if (!built_) return;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
