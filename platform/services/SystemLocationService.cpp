/*
 * Runs a location client over D-Bus on a private thread and turns its signals into position or
 * failure callbacks. The constructor fills in the worker and then starts the thread, which
 * connects, starts the client and waits in a GLib main loop. The bus work and both callbacks stay
 * on that thread. The owner's side reaches it through the stop flag and loop pointer, both under
 * the mutex, the cancellable, and a quit task attached to the context. Destruction signals the
 * stop first, then joins, and only then releases what the two sides share.
 */
#include "platform/services/SystemLocationService.h"

#include <gio/gio.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// A GLib error's text, the error freed.
std::string takeError(GError* error, const char* what) {
    // A null error is allowed and gives, for example, "no system bus: failed".
    std::string text = std::string(what) + ": " + (error ? error->message : "failed");
    if (error) g_error_free(error);
    return text;
}

}  // namespace

// State of one service thread. The bus, the subscriptions, the client path and `failed` are used
// by that thread alone and need no lock.
struct SystemLocationService::Worker {
    Connection connection;
    std::function<void(Coordinate)> onFix;
    std::function<void(const std::string&)> onFailure;

    std::mutex mutex;
    // Set under `mutex` by the destructor and read by run() in the same locked step that publishes
    // `loop`.
    bool stopping = false;
    GMainLoop* loop = nullptr;  // under `mutex`
    // Created before the thread starts and released after it is joined, so it outlives the loop
    // and its sources.
    GMainContext* context = nullptr;
    // Lets the destructor break off a blocking bus call from its own thread.
    GCancellable* cancellable = g_cancellable_new();
    std::thread thread;

    // Null until the connection is made; run() uses that to tell whether there is anything to
    // close.
    GDBusConnection* bus = nullptr;
    std::vector<guint> subscriptions;
    std::string clientPath;
    bool failed = false;

    // A null name is right for a direct peer, where no bus routes by name. Calls and signal
    // subscriptions both use it.
    const char* destination() const { return connection.peer ? nullptr : kServiceName; }

    void fail(const std::string& why) {
        // The first reason wins and later ones are dropped. Failing does not end the loop; the
        // thread still waits for the destructor.
        if (failed) return;
        failed = true;
        onFailure(why);
    }

    // A method call answered within the time-out; none (the error in `error`) otherwise.
    GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters,
                   const GVariantType* reply, GError** error, GCancellable* cancel) {
        // Floating parameters are consumed by the call, so callers do not release them. A reply
        // that is not null belongs to the caller, who must unref it.
        return g_dbus_connection_call_sync(bus, destination(), path, interface, method, parameters, reply,
                                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMilliseconds, cancel, error);
    }

    bool setClientProperty(const char* name, GVariant* value, std::string* why) {
        GError* error = nullptr;
        GVariant* reply = call(clientPath.c_str(), "org.freedesktop.DBus.Properties", "Set",
                               g_variant_new("(ssv)", kClientInterface, name, value), nullptr, &error, cancellable);
        if (!reply) {
            *why = takeError(error, name);
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    // The position of a location object, reported when it is a real one.
    void readLocation(const char* path) {
        GError* error = nullptr;
        GVariant* reply =
            call(path, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kLocationInterface),
                 G_VARIANT_TYPE("(a{sv})"), &error, cancellable);
        if (!reply) {
            // A location that cannot be read is skipped without reporting a failure, and the
            // client goes on listening.
            if (error) g_error_free(error);
            return;
        }
        GVariant* properties = g_variant_get_child_value(reply, 0);
        double latitude = NAN, longitude = NAN;
        bool found = g_variant_lookup(properties, "Latitude", "d", &latitude) &&
                     g_variant_lookup(properties, "Longitude", "d", &longitude);
        g_variant_unref(properties);
        g_variant_unref(reply);
        // The limits themselves are valid: 90, 180 is reported, while 91, 10 is dropped. Infinite
        // and NaN values are dropped as well.
        if (!found || !std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 ||
            std::abs(longitude) > 180)
            return;
        onFix(Coordinate{latitude, longitude});
    }

    static void locationUpdated(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer data) {
        auto* self = static_cast<Worker*>(data);
        // The type is checked first because unpacking with a format that does not match is a
        // programming error in GLib.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) return;
        const char* before = nullptr;
        const char* now = nullptr;
        // With "&o" the paths point into `parameters`, so they are good only while this handler
        // runs.
        g_variant_get(parameters, "(&o&o)", &before, &now);
        // The path "/" is taken as no location and is not read.
        if (now && std::string(now) != "/") self->readLocation(now);
    }

    // The service gave the client up (it stopped, or its permission was taken back).
    static void propertiesChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                  GVariant* parameters, gpointer data) {
        auto* self = static_cast<Worker*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        // Child 0 is the interface name; child 1 holds the changed properties with their new
        // values.
        GVariant* changed = g_variant_get_child_value(parameters, 1);
        // Starts as TRUE so that a change of other properties, which leaves "Active" out, is not
        // taken for a stop.
        gboolean active = TRUE;
        if (g_variant_lookup(changed, "Active", "b", &active) && !active) self->fail("the location service stopped");
        g_variant_unref(changed);
    }

    // Connects, asks for a client and starts it; the failure's reason otherwise.
    bool start(std::string* why) {
        GError* error = nullptr;
        std::string address = connection.address;
        if (address.empty()) {
            gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, cancellable, &error);
            if (!system) {
                *why = takeError(error, "no system bus");
                return false;
            }
            address = system;
            g_free(system);
        }
        // A connection of our own: the shared one would end the program when the bus goes away.
        auto flags =
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              (connection.peer ? 0 : G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION));
        // The message bus flag makes GLib register with the bus and get a name there, a step that
        // a direct peer does not take part in.
        bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, cancellable, &error);
        if (!bus) {
            *why = takeError(error, "no connection to the bus");
            return false;
        }
        // From here on a failure leaves `bus` open and perhaps subscribed; run() cleans up whether
        // or not the start succeeds.
        GVariant* reply =
            call(kManagerPath, kManagerInterface, "GetClient", nullptr, G_VARIANT_TYPE("(o)"), &error, cancellable);
        if (!reply) {
            *why = takeError(error, "no location service");
            return false;
        }
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        // The path is borrowed from the reply, so it is copied before the reply is released.
        clientPath = path ? path : "";
        g_variant_unref(reply);

        // The client must know who asks and how precisely before Start. The first property that
        // fails ends the start with its reason.
        if (!setClientProperty("DesktopId", g_variant_new_string(kDesktopId), why) ||
            !setClientProperty("RequestedAccuracyLevel", g_variant_new_uint32(kAccuracyStreet), why))
            return false;
        // Subscribing comes before Start so that a position announced right after it is not
        // missed. The handlers run in the context that run() made this thread's default.
        subscriptions.push_back(g_dbus_connection_signal_subscribe(bus, destination(), kClientInterface,
                                                                   "LocationUpdated", clientPath.c_str(), nullptr,
                                                                   G_DBUS_SIGNAL_FLAGS_NONE, locationUpdated, this,
                                                                   nullptr));
        // The client interface is given as the first-argument filter, so property changes of other
        // interfaces do not arrive.
        subscriptions.push_back(
            g_dbus_connection_signal_subscribe(bus, destination(), "org.freedesktop.DBus.Properties",
                                               "PropertiesChanged", clientPath.c_str(), kClientInterface,
                                               G_DBUS_SIGNAL_FLAGS_NONE, propertiesChanged, this, nullptr));
        reply = call(clientPath.c_str(), kClientInterface, "Start", nullptr, nullptr, &error, cancellable);
        if (!reply) {
            *why = takeError(error, "the location service refused");
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    void run() {
        // Must come before start(), because a signal subscription is tied to the default context
        // of the thread that makes it.
        g_main_context_push_thread_default(context);
        std::string why;
        bool started = start(&why);
        // A start broken off by the destructor is no failure of the service and is not reported.
        if (!started && !g_cancellable_is_cancelled(cancellable)) fail(why);
        if (started) {
            GMainLoop* mainLoop = g_main_loop_new(context, FALSE);
            bool stop;
            {
                // Publishing the loop and reading the flag under one lock covers both orders:
                // either the destructor sees the loop and queues a quit, or `stop` is true here
                // and the loop does not run.
                std::lock_guard<std::mutex> lock(mutex);
                loop = mainLoop;
                stop = stopping;
            }
            if (!stop) g_main_loop_run(mainLoop);
            {
                // Taken back before the loop is released, so the destructor cannot queue a quit
                // for a freed loop.
                std::lock_guard<std::mutex> lock(mutex);
                loop = nullptr;
            }
            g_main_loop_unref(mainLoop);
            // Let the service know; a short wait at most, since the program is ending.
            GVariant* reply =
                g_dbus_connection_call_sync(bus, destination(), clientPath.c_str(), kClientInterface, "Stop", nullptr,
                                            nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
            // The Stop call takes no cancellable because the worker's own may already be cancelled
            // by now, which would end the call early.
            if (reply) g_variant_unref(reply);
        }
        if (bus) {
            // The handlers hold a bare pointer to this worker, so they are removed before the
            // connection closes.
            for (guint id : subscriptions) g_dbus_connection_signal_unsubscribe(bus, id);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
            bus = nullptr;
        }
        // Whatever the connection still had queued for this context goes with it.
        while (g_main_context_iteration(context, FALSE)) {}
        g_main_context_pop_thread_default(context);
    }

    // Ends the loop from any thread: a quit before the loop runs would be lost, an idle task of its context is not.
    static gboolean quit(gpointer data) {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }
};

SystemLocationService::SystemLocationService(Connection connection, std::function<void(Coordinate)> onFix,
                                             std::function<void(const std::string&)> onFailure)
    : worker_(std::make_unique<Worker>()) {
    worker_->connection = std::move(connection);
    worker_->onFix = std::move(onFix);
    worker_->onFailure = std::move(onFailure);
    worker_->context = g_main_context_new();
    Worker* worker = worker_.get();
    // Started last, since run() reads the fields above at once. The bare pointer stays valid
    // because the destructor joins the thread before the worker is freed.
    worker_->thread = std::thread([worker] { worker->run(); });
}

// Must not run inside either callback: those run on the worker's thread, and a thread cannot join
// itself.
SystemLocationService::~SystemLocationService() {
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->stopping = true;
        // Without a loop the thread is still starting or already past waiting; the flag and the
        // cancellable cover those cases.
        if (worker_->loop) {
            GSource* source = g_idle_source_new();
            g_source_set_callback(source, Worker::quit, worker_->loop, nullptr);
            g_source_attach(source, worker_->context);
            // The context keeps its own reference to the attached source, so ours can go.
            g_source_unref(source);
        }
    }
    // Frees a thread that is blocked in a bus call, in start() or in a signal handler, where a
    // queued quit would not be seen yet.
    g_cancellable_cancel(worker_->cancellable);
    worker_->thread.join();
    // Released only after the join, as the thread uses both objects to its end.
    g_object_unref(worker_->cancellable);
    g_main_context_unref(worker_->context);
}

}  // namespace platform
