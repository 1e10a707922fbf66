// Reading scene files, the build list and the template cache.
#include "engine/scene/json_scene_loader.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/scene.h"
#include "engine/scene/json_values.h"
#include "engine/scene/object_builder.h"
#include "engine/scene/object_parser.h"
#include "engine/text/resources.h"

namespace engine {

namespace {

using nlohmann::json;

// Whether arrays and objects nest deeper than `limit` (brackets inside strings and comments do not
// count). Malformed text is left to the parser to report.
bool NestsDeeperThan(std::string_view text, size_t limit) {
    // One pass over the raw text, before any tree is built, counts the brackets that are open.
    // With a limit of 2, "[[1],[2]]" peaks at 2 and passes, while "[[[" returns true at its third
    // bracket.
    size_t depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The inner loop stops on the closing quote, and a backslash skips the character after it,
        // so an escaped quote does not end the string. A string that is never closed runs to the
        // end of the text and the answer is false.
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Leaves `i` on the newline for the outer loop to step over. Without the break,
            // incrementing npos would wrap to 0 and the scan would start again from the top.
            i = text.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            ++i;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            // The depth test in the condition keeps a stray closing bracket from wrapping the
            // unsigned counter.
            --depth;
        }
    }
    return false;
}

// Shared by the build list, scenes and templates. It logs nothing: on failure it returns nullopt
// and puts the label and reason in `error`, and the caller decides whether to log that or pass it
// on.
std::optional<json> ParseJson(std::string_view text, const std::string& label, std::string& error) {
    // Reading the objects walks the tree recursively: hostile nesting must not exhaust the stack.
    if (NestsDeeperThan(text, JsonSceneLoader::kMaxDepth)) {
        error = fmt::format("{}: the JSON text nests deeper than {} levels", label, JsonSceneLoader::kMaxDepth);
        return std::nullopt;
    }
    try {
        // The last two arguments turn on exceptions and let comments through, which is why the
        // nesting check has to skip comments too.
        return json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        std::string_view what = e.what();
        // Only the first "] " is cut at, and only behind that exact prefix, so brackets later in
        // the message survive.
        if (const size_t close = what.find("] "); what.starts_with("[json.exception") && close != what.npos)
            what.remove_prefix(close + 2);
        // `what` views text owned by the exception, so it has to be formatted before the catch
        // block ends.
        error = fmt::format("{}: malformed JSON: {}", label, what);
        return std::nullopt;
    }
}

// Names become file names: plain relative names only, no way out of the assets folder.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // A colon can introduce a drive and a backslash can separate folders on Windows. Both are
    // refused on every platform, so a name is judged the same way everywhere.
    if (name.find(':') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // Checks one path step per round. "ui/button" passes as "ui" and "button"; "ui//button" and
    // "ui/" fail on an empty step, and "a/../b" fails on "..".
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

JsonSceneLoader::JsonSceneLoader() : JsonSceneLoader(text::Resources::Root()) {}

JsonSceneLoader::JsonSceneLoader(std::filesystem::path assetsDir) : assetsDir_(std::move(assetsDir)) {}

// Reads the file once and answers from the cached copy afterwards. The lock is held during the
// read, so threads asking at the same time wait for one result, and the list is returned by value
// so that callers can use it unlocked.
std::vector<std::string> JsonSceneLoader::BuildList() const {
    std::lock_guard lock(mutex_);
    if (buildList_) return *buildList_;
    std::vector<std::string> names;
    const std::string label = "scenes/build.json";
    const auto text = text::Resources::ReadFile(assetsDir_ / "scenes" / "build.json");
    std::string error;
    if (!text) {
        spdlog::error("{}: cannot read the build list in {}; no scene can load", label, assetsDir_.string());
    } else if (auto doc = ParseJson(*text, label, error); !doc) {
        spdlog::error("{}; no scene can load", error);
    } else if (!doc->is_object() || !doc->contains("scenes") || !(*doc)["scenes"].is_array()) {
        spdlog::error("{}: expected {{\"scenes\": [names]}}; no scene can load", label);
    } else {
        const json& list = (*doc)["scenes"];
        for (size_t i = 0; i < list.size(); ++i) {
            // A bad entry is dropped alone and the others keep their order. The name check matters
            // here because Prepare joins listed names into a file path without checking them
            // again.
            if (list[i].is_string() && IsPlainName(list[i].get_ref<const std::string&>())) {
                names.push_back(list[i].get<std::string>());
            } else {
                spdlog::error("{}: expected a scene name; skipped",
                              JsonLocation(label, PointerChild("/scenes", i)));
            }
        }
    }
    // An empty list from a failed read is cached as well, so the error is logged once and the file
    // is not tried again until ClearCache.
    buildList_ = names;
    return names;
}

bool JsonSceneLoader::Exists(const std::string& name) const {
    const auto names = BuildList();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Both caches go under one lock. Templates already handed out stay valid, because their holders
// share ownership.
void JsonSceneLoader::ClearCache() {
    std::lock_guard lock(mutex_);
    buildList_.reset();
    templates_.clear();
}

// The result is a PreparedScene with its type erased; Build casts it back. The mutex is taken only
// inside the helpers, not across the whole load.
std::shared_ptr<const void> JsonSceneLoader::Prepare(const std::string& name, std::string& error) {
    if (!Exists(name)) {
        error = fmt::format("scene \"{}\" is not in the build list", name);
        return nullptr;
    }
    const std::string label = "scenes/" + name + ".json";
    const auto text = text::Resources::ReadFile(assetsDir_ / "scenes" / (name + ".json"));
    if (!text) {
        error = fmt::format("{}: cannot read the scene file", label);
        return nullptr;
    }
    auto doc = ParseJson(*text, label, error);
    if (!doc) return nullptr;
    return ParseScene(name, std::make_shared<const SourceFile>(SourceFile{label, std::move(*doc)}), error);
}

std::shared_ptr<const PreparedScene> JsonSceneLoader::PrepareText(const std::string& label,
                                                                  std::string_view text, std::string& error) {
    auto doc = ParseJson(text, label, error);
    if (!doc) return nullptr;
    // The label "scenes/Demo.json" gives the scene name "Demo".
    std::string name = std::filesystem::path(label).stem().string();
    return ParseScene(name, std::make_shared<const SourceFile>(SourceFile{label, std::move(*doc)}), error);
}

// Problems come in two grades. A bad member or object is logged and skipped, and the scene still
// loads; a wrong document form or a fatal parser error returns null and leaves the logging to the
// caller.
std::shared_ptr<const PreparedScene> JsonSceneLoader::ParseScene(const std::string& name,
                                                                 std::shared_ptr<const SourceFile> file,
                                                                 std::string& error) {
    const json& doc = file->document;
    if (!doc.is_object()) {
        error = fmt::format("{}: a scene file holds one JSON object with \"objects\"", file->label);
        return nullptr;
    }
    auto scene = std::make_shared<PreparedScene>();
    scene->name = name;
    // The parsed descriptions keep raw pointers into this document, so the list must share
    // ownership of the file for as long as it lives.
    scene->list.sources.push_back(file);
    // The templates being expanded at the moment, outermost first. It is local to this call, so
    // loads on different threads do not see each other's steps.
    std::vector<std::string> chain;
    ObjectParser parser(*file, scene->list,
                        [&](const std::string& templateName, const std::string& where, std::string& fatal) {
                            return LoadTemplate(templateName, chain, where, fatal);
                        });
    for (const auto& [key, value] : doc.items()) {
        const std::string path = PointerChild("", key);
        // Only the kind of value is checked; the scene keeps the name it was asked for.
        if (key == "name") {
            if (!value.is_string())
                spdlog::error("{}: expected a string, got {}", JsonLocation(file->label, path),
                              JsonKindName(value));
        } else if (key == "objects") {
            if (!value.is_array()) {
                spdlog::error("{}: expected an array of objects, got {}", JsonLocation(file->label, path),
                              JsonKindName(value));
                continue;
            }
            // The two -1 values mean no parent and no anchor, so reference paths in these objects
            // are looked up from the scene and not from an object.
            for (size_t i = 0; i < value.size(); ++i) parser.Parse(value[i], PointerChild(path, i), -1, -1);
        } else {
            spdlog::error("{}: unknown scene member \"{}\"; ignored", JsonLocation(file->label, path), key);
        }
    }
    // A template with malformed JSON ends up here. The parser ignores every object after it, so
    // the partly filled list is thrown away.
    if (!parser.fatalError().empty()) {
        error = parser.fatalError();
        return nullptr;
    }
    return scene;
}

std::shared_ptr<const TemplateData> JsonSceneLoader::FindTemplate(std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        // The map's transparent comparison finds the name without building a string. The lock ends
        // with this block because LoadTemplate takes the same non-recursive mutex.
        if (const auto it = templates_.find(name); it != templates_.end()) return it->second;
    }
    std::vector<std::string> chain;
    std::string fatal;
    auto found = LoadTemplate(std::string(name), chain, fmt::format("template \"{}\"", name), fatal);
    // No scene load is waiting for this error, so it is logged here instead of being passed on.
    if (!fatal.empty()) spdlog::error("{}", fatal);
    return found;
}

// Null with `fatal` still empty means the problem was logged and only this instance is lost. Null
// with `fatal` set makes the parser that asked give up as well, through every level of nesting.
std::shared_ptr<const TemplateData> JsonSceneLoader::LoadTemplate(const std::string& name,
                                                                  std::vector<std::string>& chain,
                                                                  const std::string& where,
                                                                  std::string& fatal) {
    if (!IsPlainName(name)) {
        spdlog::error("{}: \"{}\" is not a template name (a relative name below templates/); skipped", where,
                      name);
        return nullptr;
    }
    // If A uses B and B uses A, the chain is [A, B] when A is asked for again, and the message
    // reads "A -> B -> A".
    if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
        std::string cycle;
        for (const auto& step : chain) cycle += step + " -> ";
        spdlog::error("{}: template cycle {}{}; instance skipped", where, cycle, name);
        return nullptr;
    }
    {
        // Held for the lookup only: parsing the file below can come back into this method for a
        // nested template.
        std::lock_guard lock(mutex_);
        if (const auto it = templates_.find(name); it != templates_.end()) return it->second;
    }
    const std::string label = "templates/" + name + ".json";
    const auto text = text::Resources::ReadFile(assetsDir_ / "templates" / (name + ".json"));
    if (!text) {
        spdlog::error("{}: unknown template \"{}\" (cannot read {}); skipped", where, name, label);
        return nullptr;
    }
    std::string error;
    auto doc = ParseJson(*text, label, error);
    if (!doc) {
        // Malformed text stops the whole load, unlike a template that cannot be read, which costs
        // just its instance.
        fatal = error;
        return nullptr;
    }
    auto file = std::make_shared<const SourceFile>(SourceFile{label, std::move(*doc)});
    if (!file->document.is_object()) {
        spdlog::error("{}: a template file holds one object; template \"{}\" skipped", label, name);
        return nullptr;
    }
    auto data = std::make_shared<TemplateData>();
    data->name = name;
    data->list.sources.push_back(file);
    // Pushed for the time of the parse and popped before any return below, so the chain holds
    // ancestors only. Using one template twice side by side is therefore not a cycle.
    chain.push_back(name);
    ObjectParser parser(
        *file, data->list,
        [&](const std::string& inner, const std::string& innerWhere, std::string& innerFatal) {
            return LoadTemplate(inner, chain, innerWhere, innerFatal);
        });
    // The template's root is entry 0 of its own list and the anchor for the reference paths in it.
    // ParseInstance later shifts both parents and anchors to where the copy lands.
    const int root = parser.Parse(file->document, "", -1, 0);
    chain.pop_back();
    if (!parser.fatalError().empty()) {
        fatal = parser.fatalError();
        return nullptr;
    }
    // The list began empty, so a usable root has index 0; -1 means the parser skipped it.
    if (root != 0) {
        spdlog::error("{}: the template has no usable object; template \"{}\" skipped", label, name);
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    // Another thread may have read it meanwhile; everyone shares the first.
    return templates_.emplace(name, std::move(data)).first->second;
}

// `prepared` must come from Prepare or PrepareText, since a void pointer carries no type that the
// cast could check.
bool JsonSceneLoader::Build(Scene& scene, const std::shared_ptr<const void>& prepared, std::string& error) {
    const auto data = std::static_pointer_cast<const PreparedScene>(prepared);
    if (!data) {
        error = "nothing prepared";
        return false;
    }
    // The order matters. All objects are made before references are resolved, because a path may
    // name an object later in the list. Persistent roots move out last, while the batch is still
    // open.
    scene.BeginBuild();
    ObjectBuilder builder(scene, true);
    builder.Build(data->list);
    builder.ResolveReferences();
    builder.ApplyPersistence();
    scene.EndBuild();
    spdlog::debug("Scene \"{}\" built: {} objects", data->name, data->list.objects.size());
    return true;
}

}  // namespace engine
