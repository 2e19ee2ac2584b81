#pragma once
#include <memory>
#include <string>

namespace platform {

// Base of every reference type. Objects live in std::shared_ptr and are made by T::create(...).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // The runtime class name without namespace ("QXContentAgent", "TableView").
    virtual std::string className() const;

    // A strong reference to this object typed as T; the object must already be owned by a shared_ptr.
    template <class T>
    std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::weak_ptr<T> weakSelf() {
        return self<T>();
    }

protected:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

// Demangled name of a type, without its namespaces.
std::string demangledClassName(const std::type_info& type);

// Kind-of tests ("isKindOfClass") through dynamic_cast.
template <class T>
bool isKindOf(const Object* object) {
    return dynamic_cast<const T*>(object) != nullptr;
}
template <class T>
bool isKindOf(const std::shared_ptr<Object>& object) {
    return isKindOf<T>(object.get());
}

template <class T, class U>
std::shared_ptr<T> as(const std::shared_ptr<U>& object) {
    return std::dynamic_pointer_cast<T>(object);
}

}  // namespace platform
