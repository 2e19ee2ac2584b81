#pragma once
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/ui/View.h"

// Loading framework views from the framework bundle's interface files, by class and optionally by tag.
// Every load runs the file anew and answers new objects.
//
// The default file of a class is its own name, unless the class declares
//     static std::string defaultNibName();
// (list rows answer "QXListView", the side menu's views "QXMenu").
class UIView_QXLoading {
public:
    static constexpr const char* kTooManyObjects =
        "Can't load view object from NIB as there are few objects of the same class. Use tags for loading.";
    static constexpr const char* kTooManyTaggedObjects =
        "Can't load view object from NIB as there are few objects of the same class. Use correct tags for loading.";

    template <class T>
    static std::string defaultNibName() {
        if constexpr (requires {
                          { T::defaultNibName() } -> std::convertible_to<std::string>;
                      })
            return T::defaultNibName();
        else
            return platform::demangledClassName(typeid(T));
    }

    // The one top-level object of the file that is a T (or a subclass); none when there is none; more than
    // one raises.
    template <class T>
    static std::shared_ptr<T> loadFromNibNamed(const std::string& name,
                                               const std::shared_ptr<platform::Object>& owner) {
        return pick<T>(topLevelObjects(name, owner), nullptr, kTooManyObjects);
    }
    // The same among the T objects whose tag is `tag`.
    template <class T>
    static std::shared_ptr<T> loadFromNibNamed(const std::string& name, const std::shared_ptr<platform::Object>& owner,
                                               int tag) {
        return pick<T>(topLevelObjects(name, owner), &tag, kTooManyTaggedObjects);
    }
    template <class T>
    static std::shared_ptr<T> loadFromDefaultNibWithOwner(const std::shared_ptr<platform::Object>& owner) {
        return loadFromNibNamed<T>(defaultNibName<T>(), owner);
    }
    template <class T>
    static std::shared_ptr<T> loadFromDefaultNibWithOwner(const std::shared_ptr<platform::Object>& owner, int tag) {
        return loadFromNibNamed<T>(defaultNibName<T>(), owner, tag);
    }

    // The top-level objects of the framework bundle's file (empty when the file is missing).
    static std::vector<std::shared_ptr<platform::Object>> topLevelObjects(
        const std::string& name, const std::shared_ptr<platform::Object>& owner);

private:
    template <class T>
    static std::shared_ptr<T> pick(const std::vector<std::shared_ptr<platform::Object>>& objects, const int* tag,
                                   const char* tooMany) {
        std::shared_ptr<T> found;
        for (auto& object : objects) {
            auto candidate = std::dynamic_pointer_cast<T>(object);
            if (!candidate) continue;
            if (tag) {
                auto* view = dynamic_cast<platform::View*>(candidate.get());
                if (!view || view->tag() != *tag) continue;
            }
            if (found) platform::raise("InternalInconsistencyException", tooMany);
            found = candidate;
        }
        return found;
    }
};
