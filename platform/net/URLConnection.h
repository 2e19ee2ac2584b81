#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace platform {

class URLConnection;

// Receiver of a URL connection's progress, always on the main run loop, in this order: response, then body
// pieces (with upload progress before them while a body is being sent), then either finish or failure.
class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void didReceiveResponse(URLConnection&, const HttpResponse& response) {}
    virtual void didReceiveData(URLConnection&, const std::string& data) {}
    // Instead of didReceiveData for a request that discards its reply body: how many bytes arrived since the
    // last call (pieces that came in while the main loop was busy are added up into one call).
    virtual void didReceiveDataLength(URLConnection&, std::size_t length) {}
    virtual void didSendBodyData(URLConnection&, long long bytesWritten, long long totalBytesWritten,
                                 long long totalBytesExpectedToWrite) {}
    virtual void connectionDidFinishLoading(URLConnection&) {}
    virtual void didFailWithError(URLConnection&, const HttpError& error) {}
};

// A streaming HTTP transfer with delegate callbacks. While it runs, the connection keeps itself and its delegate
// alive (its creator may let go of it); both are released when it finishes, fails or is cancelled. cancel() may
// be called from inside any callback: nothing more is delivered. Main thread only.
class URLConnection : public Object {
public:
    static std::shared_ptr<URLConnection> create(HttpRequest request, std::shared_ptr<URLConnectionDelegate> delegate,
                                                 bool startImmediately = true);

    void start();
    void cancel();

    const HttpRequest& originalRequest() const { return request_; }
    bool isRunning() const { return running_; }

private:
    friend class RunningConnections;
    URLConnection(HttpRequest request, std::shared_ptr<URLConnectionDelegate> delegate)
        : request_(std::move(request)), delegate_(std::move(delegate)) {}

    void deliverResponse(const HttpResponse& response);
    void deliverData(const std::string& data);
    void deliverDataLength(std::size_t length);
    void deliverUploadProgress(long long total, long long expected);
    void deliverCompletion(const std::optional<HttpError>& error);
    std::shared_ptr<URLConnectionDelegate> activeDelegate() const;
    void end();

    HttpRequest request_;
    std::shared_ptr<URLConnectionDelegate> delegate_;  // held while running
    std::uint64_t transferId_ = 0;
    bool started_ = false;
    bool running_ = false;
    long long uploaded_ = 0;
};

}  // namespace platform
