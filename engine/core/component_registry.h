// Component types by name, so scene files and scripts can create them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static ComponentRegistry& Global();

    template <class T>
    void Register() {
        Add(std::string(T::kTypeName), [] { return std::make_unique<T>(); });
    }
    void Add(std::string typeName, Factory factory);
    bool Has(std::string_view typeName) const;
    // Null when the type is unknown.
    std::unique_ptr<Component> Create(std::string_view typeName) const;
    std::vector<std::string> Names() const;

private:
    std::unordered_map<std::string, Factory> factories_;
};

}  // namespace engine
