// The component factory table.
#include "engine/core/component_registry.h"

#include <algorithm>

namespace engine {

// Keeps component factories by type name, with one shared table that Global builds on its first
// call; lookups copy the name into a std::string, the map's key type.
ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

// Adding a name again replaces its earlier factory.
void ComponentRegistry::Add(std::string typeName, Factory factory) { factories_[std::move(typeName)] = std::move(factory); }

bool ComponentRegistry::Has(std::string_view typeName) const { return factories_.count(std::string(typeName)) > 0; }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
    auto it = factories_.find(std::string(typeName));
    return it == factories_.end() ? nullptr : it->second();
}

// Sorted because a hash map's order is unspecified.
std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
