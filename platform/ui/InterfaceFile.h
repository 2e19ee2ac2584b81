#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/InterfaceObject.h"
#include "platform/ui/View.h"

namespace platform {

// What an interface-file builder works with during one load: it makes the file's objects (new ones on every
// load), lists the top-level objects in file order and declares the outlet connections, to the owner
// ("File's Owner") or between the file's own objects.
class InterfaceBuilder {
public:
    explicit InterfaceBuilder(std::shared_ptr<Object> owner) : owner_(std::move(owner)) {}

    std::shared_ptr<Object> owner() const { return owner_; }
    template <class T>
    std::shared_ptr<T> ownerAs() const {
        return std::dynamic_pointer_cast<T>(owner_);
    }

    // Makes an object of the file (woken with awakeFromNib once the load is connected).
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        add(object);
        return object;
    }
    // Makes a view of the file with `frame`, adds it to `parent` (none: a top view) and connects it to the owner's
    // `outlet` (empty: no outlet).
    template <class T>
    std::shared_ptr<T> addView(const std::shared_ptr<View>& parent, Rect frame, const std::string& outlet = {}) {
        auto view = make<T>(frame);
        if (parent) parent->addSubview(view);
        if (!outlet.empty()) connect(outlet, view);
        return view;
    }
    // The same, connected to `outlet` of `source`, one of the file's objects (a cell, a view owned by no one).
    template <class T>
    std::shared_ptr<T> addView(const std::shared_ptr<View>& parent, Rect frame, const std::shared_ptr<Object>& source,
                               const std::string& outlet) {
        auto view = make<T>(frame);
        if (parent) parent->addSubview(view);
        connect(source, outlet, view);
        return view;
    }
    // Records an object made otherwise (by class name through ClassRegistry, for example).
    void add(const std::shared_ptr<Object>& object);
    // Top-level objects, in the order the load answers them.
    void addTopLevel(const std::shared_ptr<Object>& object);

    // An outlet of the owner; ignored when the load has no owner.
    void connect(const std::string& outlet, const std::shared_ptr<Object>& destination);
    void connectCollection(const std::string& outlet, std::vector<std::shared_ptr<Object>> destinations);
    // An outlet of one of the file's objects.
    void connect(const std::shared_ptr<Object>& source, const std::string& outlet,
                 const std::shared_ptr<Object>& destination);

private:
    friend class InterfaceFile;
    struct Connection {
        std::shared_ptr<Object> source;  // none: the owner
        std::string outlet;
        std::vector<std::shared_ptr<Object>> destinations;
        bool collection;
    };
    std::shared_ptr<Object> owner_;
    std::vector<std::shared_ptr<Object>> objects_;
    std::vector<std::shared_ptr<Object>> topLevel_;
    std::vector<Connection> connections_;
};

// Interface files: C++ builder functions registered by bundle name ("" is the main bundle) and file name, each with
// one InterfaceFileRegistration at namespace scope in the .cpp of the class that owns the file.
// Loading one runs its builder (new objects every time), connects the outlets, calls awakeFromNib on every
// object of the file, and answers the top-level objects; a file that is not registered answers none and logs the
// miss (exists is a silent query).
// Connecting an outlet that the source does not have raises an Exception (a fault in the file).
class InterfaceFile {
public:
    using Builder = std::function<void(InterfaceBuilder&)>;

    static void registerFile(const std::string& bundle, const std::string& name, Builder builder);
    static void unregisterFile(const std::string& bundle, const std::string& name);
    static bool exists(const std::string& name, const std::string& bundle = "");

    static std::optional<std::vector<std::shared_ptr<Object>>> load(const std::string& name,
                                                                    const std::shared_ptr<Object>& owner = nullptr,
                                                                    const std::string& bundle = "");
    // The first top-level object of class T (or a subclass), none when the file or such an object is missing.
    template <class T>
    static std::shared_ptr<T> loadFirst(const std::string& name, const std::shared_ptr<Object>& owner = nullptr,
                                        const std::string& bundle = "") {
        auto objects = load(name, owner, bundle);
        if (!objects) return nullptr;
        for (auto& o : *objects)
            if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
        return nullptr;
    }

private:
    static std::mutex& mutex();
    static std::map<std::pair<std::string, std::string>, Builder>& files();
};

// Registers a file at static initialisation, at namespace scope in the owning class's .cpp:
//     const platform::InterfaceFileRegistration interfaceFile("", Foo::kNibName, buildFoo);
// It only stores the builder; a builder touches no other static until a load runs it.
struct InterfaceFileRegistration {
    InterfaceFileRegistration(const std::string& bundle, const std::string& name, InterfaceFile::Builder builder) {
        InterfaceFile::registerFile(bundle, name, std::move(builder));
    }
};

}  // namespace platform
