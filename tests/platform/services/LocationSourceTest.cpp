/*
 * Checks how LocationSource settles the device's position: from one it is given, from the
 * desktop's location service, or from a fallback. A fake service runs a GDBus server on its own
 * thread and main loop, on a socket in the test's home folder. A test passes the fake's address to
 * the source through the options, then turns its own loop and moves the clock until the source
 * settles. The outcome is read from the source's origin and LocationManager's device location,
 * while the fake's connection count and the DesktopId it received show whether it was contacted.
 */
#include <gio/gio.h>

#include <future>
#include <mutex>
#include <thread>

#include "platform/services/LocationManager.h"
#include "platform/services/LocationSource.h"
#include "tests/support/PlatformTest.h"

namespace {

using namespace platform;

// Three different places, so comparing the device location with one of them tells which origin
// supplied it.
const Coordinate kFix{55.6795, 12.5880};
const Coordinate kFallback{57.4478, 9.9932};
const Coordinate kGiven{-33.8568, 151.2153};

constexpr const char* kClientPath = "/org/freedesktop/GeoClue2/Client/1";
constexpr const char* kLocationPath = "/org/freedesktop/GeoClue2/Location/7";
// accept() picks these interfaces by index, 0 for Manager, 1 for Client and 2 for Location, so
// their order must stay in step with it. The declared types bind getProperty() as well: a double
// for d, a string for s, a uint32 for u.
constexpr const char* kInterfaces = R"(<node>
  <interface name='org.freedesktop.GeoClue2.Manager'>
    <method name='GetClient'><arg type='o' direction='out'/></method>
  </interface>
  <interface name='org.freedesktop.GeoClue2.Client'>
    <method name='Start'/>
    <method name='Stop'/>
    <property name='DesktopId' type='s' access='readwrite'/>
    <property name='RequestedAccuracyLevel' type='u' access='readwrite'/>
    <signal name='LocationUpdated'><arg type='o'/><arg type='o'/></signal>
  </interface>
  <interface name='org.freedesktop.GeoClue2.Location'>
    <property name='Latitude' type='d' access='read'/>
    <property name='Longitude' type='d' access='read'/>
  </interface>
</node>)";

// The desktop's location service as one peer on a socket of the test's own: it hands out a client, keeps what
// the client is told, and on Start answers with a position (or refuses, or stays silent).
class FakeLocationService {
public:
    enum class Behaviour { Fix, Refuse, Silent };

    FakeLocationService(const std::filesystem::path& folder, Behaviour behaviour) : behaviour_(behaviour) {
        std::promise<std::string> address;
        auto ready = address.get_future();
        thread_ = std::thread([this, folder, &address] { run(folder, address); });
        address_ = ready.get();
    }
    ~FakeLocationService() {
        // The address is published before the loop runs, so a direct quit from here could come too
        // early and be forgotten when the loop starts. An idle source attached to the context
        // stays pending until the loop runs it on the service thread.
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(source, context_);
        g_source_unref(source);
        thread_.join();
    }

    const std::string& address() const { return address_; }
    std::string desktopId() {
        std::lock_guard lock(mutex_);
        return desktopId_;
    }
    int connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    void run(const std::filesystem::path& folder, std::promise<std::string>& address) {
        context_ = g_main_context_new();
        // GDBus delivers the server's signals to the context that is thread-default when the
        // server is made. Pushing this one first keeps accept(), and the handlers it registers, on
        // the service thread.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        node_ = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
        gchar* guid = g_dbus_generate_guid();
        std::string listen = "unix:tmpdir=" + folder.string();
        GDBusServer* server =
            g_dbus_server_new_sync(listen.c_str(), G_DBUS_SERVER_FLAGS_NONE, guid, nullptr, nullptr, nullptr);
        g_free(guid);
        g_signal_connect(server, "new-connection",
                         G_CALLBACK(+[](GDBusServer*, GDBusConnection* connection, gpointer self) {
                             static_cast<FakeLocationService*>(self)->accept(connection);
                             return TRUE;
                         }),
                         this);
        g_dbus_server_start(server);
        // Ends the constructor's wait. By now the server has started and context_ and loop_ are
        // set, so the destructor can use both.
        address.set_value(g_dbus_server_get_client_address(server));
        g_main_loop_run(loop_);
        g_dbus_server_stop(server);
        g_object_unref(server);
        for (auto* connection : peers_) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        // Runs callbacks still queued in the context, without blocking, while node_ and this
        // object are there for them to use.
        while (g_main_context_iteration(context_, FALSE)) {}
        g_dbus_node_info_unref(node_);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    void accept(GDBusConnection* connection) {
        peers_.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        static const GDBusInterfaceVTable vtable = {call, getProperty, setProperty, {}};
        g_dbus_connection_register_object(connection, "/org/freedesktop/GeoClue2/Manager", node_->interfaces[0],
                                          &vtable, this, nullptr, nullptr);
        g_dbus_connection_register_object(connection, kClientPath, node_->interfaces[1], &vtable, this, nullptr,
                                          nullptr);
        g_dbus_connection_register_object(connection, kLocationPath, node_->interfaces[2], &vtable, this, nullptr,
                                          nullptr);
    }

    // Answers the methods of all the registered objects by name alone. With Refuse, Start gets a
    // D-Bus error. With Silent it gets the same empty reply as with Fix but no signal follows, so
    // the caller sees success and then hears nothing.
    static void call(GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeLocationService*>(data);
        std::string name = method;
        if (name == "GetClient")
            return g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kClientPath));
        if (name == "Start" && self->behaviour_ == Behaviour::Refuse)
            return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                              "not allowed");
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // Sent after the reply to Start, with the old and the new location path. The second path
        // leads to the object whose Latitude and Longitude getProperty() answers from kFix.
        if (name == "Start" && self->behaviour_ == Behaviour::Fix)
            g_dbus_connection_emit_signal(connection, nullptr, kClientPath, "org.freedesktop.GeoClue2.Client",
                                          "LocationUpdated", g_variant_new("(oo)", "/", kLocationPath), nullptr);
    }
    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                 GError**, gpointer data) {
        auto* self = static_cast<FakeLocationService*>(data);
        std::string name = property;
        if (name == "Latitude") return g_variant_new_double(kFix.latitude);
        if (name == "Longitude") return g_variant_new_double(kFix.longitude);
        if (name == "DesktopId") return g_variant_new_string(self->desktopId().c_str());
        return g_variant_new_uint32(0);
    }
    // Keeps DesktopId only. A write to RequestedAccuracyLevel is accepted and dropped, since TRUE
    // reports success.
    static gboolean setProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                GVariant* value, GError**, gpointer data) {
        auto* self = static_cast<FakeLocationService*>(data);
        if (std::string(property) == "DesktopId") {
            std::lock_guard lock(self->mutex_);
            self->desktopId_ = g_variant_get_string(value, nullptr);
        }
        return TRUE;
    }

    Behaviour behaviour_;
    std::thread thread_;
    std::string address_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    // Touched only on the service thread, in accept() and at the end of run(), and so not under
    // the mutex. Each entry owns one reference.
    std::vector<GDBusConnection*> peers_;
    // Guards desktopId_ and connections_, which the service thread writes and the test's thread
    // reads.
    std::mutex mutex_;
    std::string desktopId_;
    int connections_ = 0;
};

class LocationSourceTest : public testsupport::PlatformTest {
protected:
    LocationSource::Options options(std::optional<std::string> peerAddress) {
        LocationSource::Options o;
        o.fallback = kFallback;
        // Never the machine's own bus: a peer of the test, or a socket that is not there.
        o.connection.address = peerAddress.value_or("unix:path=" + (home() / "no-bus").string());
        o.connection.peer = true;
        return o;
    }
};

TEST_F(LocationSourceTest, AGivenPositionHoldsAtOnceAndTheServiceIsNotAsked) {
    FakeLocationService service(home(), FakeLocationService::Behaviour::Fix);
    auto o = options(service.address());
    o.given = kGiven;
    auto source = LocationSource::start(o);
    EXPECT_EQ(LocationManager::deviceLocation(), kGiven);
    EXPECT_EQ(source->origin(), LocationSource::Origin::Given);
    // One step past the first-fix timeout, when a fallback still armed would have replaced the
    // given position.
    advance(LocationSource::kFirstFixTimeout + 1);
    runUntilIdle();
    EXPECT_EQ(LocationManager::deviceLocation(), kGiven);
    EXPECT_EQ(service.connections(), 0);
}

TEST_F(LocationSourceTest, TheServicesPositionBecomesTheDevicesAndKeepsTheFallbackAway) {
    FakeLocationService service(home(), FakeLocationService::Behaviour::Fix);
    auto source = LocationSource::start(options(service.address()));
    EXPECT_FALSE(LocationManager::deviceLocation());  // the main thread does not wait for the bus
    ASSERT_TRUE(runUntil([&] { return source->origin() == LocationSource::Origin::System; }));
    EXPECT_EQ(LocationManager::deviceLocation(), kFix);
    EXPECT_EQ(service.desktopId(), "selfservice");
    // These options carry a fallback too, so going past the timeout shows that it does not
    // overwrite a fix.
    advance(LocationSource::kFirstFixTimeout + 1);
    runUntilIdle();
    EXPECT_EQ(LocationManager::deviceLocation(), kFix);
    source->stop();
}

TEST_F(LocationSourceTest, WithoutAWorkingServiceTheFallbackIsTakenQuietly) {
    struct Case {
        const char* name;
        std::optional<FakeLocationService::Behaviour> service;  // none: no bus at all
        bool fallback;
        bool waitsForTimeout;
    };
    const Case cases[] = {
        {"no bus", std::nullopt, true, false},
        {"no bus, no fallback", std::nullopt, false, false},
        {"refused", FakeLocationService::Behaviour::Refuse, true, false},
        {"no fix", FakeLocationService::Behaviour::Silent, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The device location is static state: without this reset the second case, which expects
        // none, would find kFallback left by the first.
        LocationManager::setDeviceLocation(std::nullopt);
        std::optional<FakeLocationService> service;
        if (c.service) service.emplace(home(), *c.service);
        auto o = options(service ? std::optional(service->address()) : std::nullopt);
        if (!c.fallback) o.fallback.reset();
        auto source = LocationSource::start(o);
        if (c.waitsForTimeout) {
            // The DesktopId proves that the source has reached the service before the clock moves,
            // so the wait that times out is the one for a position.
            ASSERT_TRUE(runUntil([&] { return service->desktopId() == "selfservice"; }));
            runUntilIdle();
            EXPECT_EQ(source->origin(), LocationSource::Origin::None);
            // Exactly the timeout is enough, so the fallback has to be taken at the deadline and
            // not after it.
            advance(LocationSource::kFirstFixTimeout);
        } else {
            // A missing socket or a refused Start surfaces as a system failure, so these cases
            // must settle without the clock being advanced.
            ASSERT_TRUE(runUntil([&] { return source->systemFailure().has_value(); }));
        }
        runUntilIdle();
        EXPECT_EQ(source->origin(), c.fallback ? LocationSource::Origin::Fallback : LocationSource::Origin::None);
        EXPECT_EQ(LocationManager::deviceLocation(), c.fallback ? std::optional(kFallback) : std::nullopt);
        source.reset();
    }
}

}  // namespace
