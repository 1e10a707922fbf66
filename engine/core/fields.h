// Field declarations: each component or record lists its fields once, in declaration order, and
// scene loading, save records, scripts and the debug inspector all read that list.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// Turns the field list that a record's Fields(visitor) method spells out into type-erased FieldRef
// values, so one visitor can handle any such record without knowing its C++ type. The visitor's
// call operator picks a MakeFieldRef overload from the member's static type and passes the result
// to the virtual Visit. Scalars need just a kind and an address; compound fields also carry a
// FieldType, a table of function pointers that cast the address back and reach the nested record,
// list element or component. The tables are function-local statics, one per C++ type, so their
// addresses can be kept.
class Component;
class GameObject;
class FieldVisitor;

enum class FieldKind : uint8_t {
    Bool,
    Int32,
    Int64,
    Float,
    Double,
    String,     // std::string
    OptString,  // std::optional<std::string>: null is kept apart from ""
    Enum,       // any 32-bit enumeration, read and written as its integer value
    Vector2,
    Vector3,
    Quaternion,
    Color,
    ObjectRef,     // Ref<GameObject>
    ComponentRef,  // Ref<T> of a component type
    Record,        // a nested value with its own field list
    OptRecord,     // a nullable nested record (std::optional<T> or std::shared_ptr<T>)
    List,          // std::vector of any field type
};

struct FieldRef;

// What a compound field needs at run time; one static instance per C++ type.
struct FieldType {
    // Entries that do not apply to a kind stay null, so check FieldRef::kind before calling one.
    // Each function casts its void* without a check, so it must get the address of the exact type
    // the table was built for.
    const char* name = "";
    // Record
    void (*visit)(void* record, FieldVisitor& visitor) = nullptr;
    // OptRecord: `inner` describes the record; get returns null when empty
    const FieldType* inner = nullptr;
    void* (*get)(void* holder) = nullptr;
    void* (*emplace)(void* holder) = nullptr;  // replaces with a default-constructed record
    void (*reset)(void* holder) = nullptr;
    // List
    size_t (*size)(const void* list) = nullptr;
    void (*resize)(void* list, size_t n) = nullptr;
    FieldRef (*element)(void* list, size_t index) = nullptr;
    // ComponentRef: the component cast to the referenced type, or null when it is not one
    Component* (*accept)(Component* candidate) = nullptr;
    void (*assignComponent)(void* ref, Component* component) = nullptr;
    Component* (*readComponent)(const void* ref) = nullptr;
};

// Borrows the field and owns nothing: ptr is good only while the record or list element stays
// where it is. type is null for the kinds that need no table.
struct FieldRef {
    FieldKind kind = FieldKind::Int32;
    void* ptr = nullptr;
    const FieldType* type = nullptr;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(std::string_view name, FieldRef field) = 0;

    template <class T>
    void operator()(std::string_view name, T& value);
};

template <class T>
concept FieldRecord = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

namespace detail {
template <class T>
const FieldType* RecordTypeOf();
template <class T>
const FieldType* ListTypeOf();
template <class H, class T>
const FieldType* OptRecordTypeOf();
template <class T>
const FieldType* ComponentRefTypeOf();
}  // namespace detail

inline FieldRef MakeFieldRef(bool& v) { return {FieldKind::Bool, &v, nullptr}; }
inline FieldRef MakeFieldRef(int32_t& v) { return {FieldKind::Int32, &v, nullptr}; }
inline FieldRef MakeFieldRef(int64_t& v) { return {FieldKind::Int64, &v, nullptr}; }
inline FieldRef MakeFieldRef(float& v) { return {FieldKind::Float, &v, nullptr}; }
inline FieldRef MakeFieldRef(double& v) { return {FieldKind::Double, &v, nullptr}; }
inline FieldRef MakeFieldRef(std::string& v) { return {FieldKind::String, &v, nullptr}; }
inline FieldRef MakeFieldRef(std::optional<std::string>& v) { return {FieldKind::OptString, &v, nullptr}; }
inline FieldRef MakeFieldRef(Vector2& v) { return {FieldKind::Vector2, &v, nullptr}; }
inline FieldRef MakeFieldRef(Vector3& v) { return {FieldKind::Vector3, &v, nullptr}; }
inline FieldRef MakeFieldRef(Quaternion& v) { return {FieldKind::Quaternion, &v, nullptr}; }
inline FieldRef MakeFieldRef(Color& v) { return {FieldKind::Color, &v, nullptr}; }
FieldRef MakeFieldRef(Ref<GameObject>& v);

template <class E>
    requires std::is_enum_v<E>
FieldRef MakeFieldRef(E& v) {
    // Visitors treat the address as a 4-byte integer, so a narrower enumeration must not get
    // through: writing four bytes into a FieldKind, which is one byte wide, would overwrite its
    // neighbours. The assertion turns that into a compile error.
    static_assert(sizeof(E) == sizeof(int32_t), "enumeration fields are 32-bit");
    return {FieldKind::Enum, &v, nullptr};
}

template <class T>
    requires std::derived_from<T, Component>
FieldRef MakeFieldRef(Ref<T>& v) {
    return {FieldKind::ComponentRef, &v, detail::ComponentRefTypeOf<T>()};
}

template <FieldRecord T>
FieldRef MakeFieldRef(T& v) {
    return {FieldKind::Record, &v, detail::RecordTypeOf<T>()};
}

template <FieldRecord T>
FieldRef MakeFieldRef(std::shared_ptr<T>& v) {
    return {FieldKind::OptRecord, &v, detail::OptRecordTypeOf<std::shared_ptr<T>, T>()};
}

template <FieldRecord T>
FieldRef MakeFieldRef(std::optional<T>& v) {
    return {FieldKind::OptRecord, &v, detail::OptRecordTypeOf<std::optional<T>, T>()};
}

template <class T>
    requires requires(T& t) { MakeFieldRef(t); }
FieldRef MakeFieldRef(std::vector<T>& v) {
    return {FieldKind::List, &v, detail::ListTypeOf<T>()};
}

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    Visit(name, MakeFieldRef(value));
}

namespace detail {

template <class T>
const FieldType* RecordTypeOf() {
    // Only the address of the lambda is stored here and Fields is not run, so a record that holds
    // a list of itself can build its table without re-entering this initialisation.
    static const FieldType type = [] {
        FieldType t;
        t.name = "record";
        t.visit = [](void* record, FieldVisitor& visitor) { static_cast<T*>(record)->Fields(visitor); };
        return t;
    }();
    return &type;
}

template <class H, class T>
const FieldType* OptRecordTypeOf() {
    static const FieldType type = [] {
        FieldType t;
        t.name = "optional record";
        t.inner = RecordTypeOf<T>();
        t.get = [](void* holder) -> void* {
            auto& h = *static_cast<H*>(holder);
            return h ? static_cast<void*>(&*h) : nullptr;
        };
        t.emplace = [](void* holder) -> void* {
            auto& h = *static_cast<H*>(holder);
            if constexpr (std::is_same_v<H, std::shared_ptr<T>>) {
                // A new allocation: other owners of the old shared_ptr keep the old record, and
                // this holder stops sharing with them.
                h = std::make_shared<T>();
            } else {
                h.emplace();
            }
            return static_cast<void*>(&*h);
        };
        t.reset = [](void* holder) { static_cast<H*>(holder)->reset(); };
        return t;
    }();
    return &type;
}

template <class T>
const FieldType* ListTypeOf() {
    static const FieldType type = [] {
        FieldType t;
        t.name = "list";
        t.size = [](const void* list) { return static_cast<const std::vector<T>*>(list)->size(); };
        // Going from 3 to 5 elements keeps the first three and adds two value-initialised ones.
        // Growth may reallocate, so fetch elements again after a resize.
        t.resize = [](void* list, size_t n) { static_cast<std::vector<T>*>(list)->resize(n); };
        // The index is not checked, so the caller keeps it below size().
        t.element = [](void* list, size_t i) { return MakeFieldRef((*static_cast<std::vector<T>*>(list))[i]); };
        return t;
    }();
    return &type;
}

template <class T>
const FieldType* ComponentRefTypeOf() {
    static const FieldType type = [] {
        FieldType t;
        t.name = "component ref";
        // Returns the Component pointer it was given, not the cast one, because callers handle the
        // base type. A null candidate gives null.
        t.accept = [](Component* c) -> Component* { return dynamic_cast<T*>(c) ? c : nullptr; };
        t.assignComponent = [](void* ref, Component* c) {
            // A component of another type empties the reference rather than leaving the old
            // target; accept lets a caller tell the two cases apart first.
            static_cast<Ref<T>*>(ref)->Reset(c ? dynamic_cast<T*>(c) : nullptr);
        };
        t.readComponent = [](const void* ref) -> Component* { return static_cast<const Ref<T>*>(ref)->Get(); };
        return t;
    }();
    return &type;
}

}  // namespace detail

// Calls fn(name, FieldRef) for every declared field of a record.
template <FieldRecord T, class Fn>
void ForEachField(T& record, Fn&& fn) {
    // Holds fn by reference, which is enough because the adapter lives only for this call; a named
    // fn is an lvalue even when a temporary was passed in.
    struct Adapter final : FieldVisitor {
        Fn& fn;
        explicit Adapter(Fn& f) : fn(f) {}
        void Visit(std::string_view name, FieldRef field) override { fn(name, field); }
    } adapter(fn);
    record.Fields(adapter);
}

}  // namespace engine
