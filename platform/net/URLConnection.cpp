#include "platform/net/URLConnection.h"

#include <atomic>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/NetworkSession.h"

namespace platform {

// The connections started in this process. When the list is dropped (process end, a test's reset) those still
// running end: a connection and the delegate that holds it keep each other while it runs, and a completion that
// never gets delivered would otherwise leave both behind.
class RunningConnections {
public:
    ~RunningConnections() {
        for (auto& weak : connections)
            if (auto connection = weak.lock()) connection->end();
    }
    void add(const std::shared_ptr<URLConnection>& connection) {
        std::erase_if(connections, [](const std::weak_ptr<URLConnection>& weak) { return weak.expired(); });
        connections.push_back(connection);
    }

private:
    std::vector<std::weak_ptr<URLConnection>> connections;
};

namespace {
std::shared_ptr<RunningConnections> runningConnections() {
    static SharedInstance<RunningConnections> instance;
    return instance.get([] { return std::make_shared<RunningConnections>(); });
}
}  // namespace

std::shared_ptr<URLConnection> URLConnection::create(HttpRequest request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate,
                                                     bool startImmediately) {
    auto connection = std::shared_ptr<URLConnection>(new URLConnection(std::move(request), std::move(delegate)));
    if (startImmediately) connection->start();
    return connection;
}

void URLConnection::start() {
    if (started_) return;
    started_ = true;
    running_ = true;
    runningConnections()->add(self<URLConnection>());
    std::weak_ptr<URLConnection> weak = self<URLConnection>();

    // Network-thread callbacks only post; the posted closures hold the connection until they have run.
    TransferCallbacks callbacks;
    callbacks.owner = self<URLConnection>();
    callbacks.response = [weak](const HttpResponse& response) {
        if (auto connection = weak.lock())
            dispatchMain([connection, response] { connection->deliverResponse(response); });
    };
    callbacks.data = [weak](std::string data) {
        if (auto connection = weak.lock())
            dispatchMain([connection, data = std::move(data)] { connection->deliverData(data); });
    };
    if (request_.discardsReplyBody()) {
        // One posted closure at a time carries what has arrived since: a fast transfer cannot flood the main
        // loop, and nothing of the body is copied.
        auto pending = std::make_shared<std::atomic<std::size_t>>(0);
        callbacks.discarded = [weak, pending](std::size_t length) {
            if (pending->fetch_add(length) != 0) return;
            if (auto connection = weak.lock())
                dispatchMain([connection, pending] { connection->deliverDataLength(pending->exchange(0)); });
        };
    }
    callbacks.uploadProgress = [weak](long long sent, long long total) {
        if (auto connection = weak.lock())
            dispatchMain([connection, sent, total] { connection->deliverUploadProgress(sent, total); });
    };
    callbacks.complete = [weak](HttpResponse, std::optional<HttpError> error) {
        if (auto connection = weak.lock())
            dispatchMain([connection, error = std::move(error)] { connection->deliverCompletion(error); });
    };

    // A session that ends under a running transfer (process end, a test's reset) ends the connection, which
    // lets go of its delegate: the two would otherwise keep each other.
    callbacks.abandoned = [weak] {
        if (auto connection = weak.lock()) connection->end();
    };

    auto started = NetworkSession::shared()->start(request_, std::move(callbacks));
    if (auto* error = std::get_if<HttpError>(&started)) {
        auto connection = self<URLConnection>();
        dispatchMain([connection, error = *error] { connection->deliverCompletion(error); });
    } else {
        transferId_ = std::get<NetworkSession::TransferId>(started);
    }
}

void URLConnection::cancel() {
    if (!running_) return;
    if (transferId_ != 0) NetworkSession::shared()->cancel(transferId_);
    end();
}

std::shared_ptr<URLConnectionDelegate> URLConnection::activeDelegate() const { return running_ ? delegate_ : nullptr; }

void URLConnection::end() {
    // A callback in progress holds its own reference to the delegate, so this never ends it mid-call.
    running_ = false;
    delegate_.reset();
}

void URLConnection::deliverResponse(const HttpResponse& response) {
    auto self = this->self<URLConnection>();
    if (auto delegate = activeDelegate()) delegate->didReceiveResponse(*this, response);
}

void URLConnection::deliverData(const std::string& data) {
    auto self = this->self<URLConnection>();
    if (auto delegate = activeDelegate()) delegate->didReceiveData(*this, data);
}

void URLConnection::deliverDataLength(std::size_t length) {
    auto self = this->self<URLConnection>();
    if (length == 0) return;
    if (auto delegate = activeDelegate()) delegate->didReceiveDataLength(*this, length);
}

void URLConnection::deliverUploadProgress(long long total, long long expected) {
    auto self = this->self<URLConnection>();
    if (total <= uploaded_) return;
    long long written = total - uploaded_;
    uploaded_ = total;
    if (auto delegate = activeDelegate()) delegate->didSendBodyData(*this, written, total, expected);
}

void URLConnection::deliverCompletion(const std::optional<HttpError>& error) {
    auto self = this->self<URLConnection>();
    auto delegate = activeDelegate();
    if (!delegate) return;
    end();
    if (error) delegate->didFailWithError(*this, *error);
    else
        delegate->connectionDidFinishLoading(*this);
}

}  // namespace platform
