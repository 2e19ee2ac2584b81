#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Object.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpResponse.h"

namespace platform {

// One request sent by HttpClient. Its completion runs once on the main run loop, unless the task is cancelled
// first (a cancelled task calls back no more). Main thread only.
class HttpTask : public Object {
public:
    using Completion = std::function<void(const HttpResponse& response, const std::optional<HttpError>& error)>;

    static std::shared_ptr<HttpTask> create(Completion completion);

    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    // Network machinery: which transfer is ours, and the hand-over of its outcome on the main thread.
    void setTransfer(std::uint64_t id) { transferId_ = id; }
    std::uint64_t transfer() const { return transferId_; }
    // What withdraws the requests sent after ours (HttpClient::send's `next` and those it carries): called when we
    // are cancelled before our completion runs.
    void setFollowUpWithdrawal(std::function<void()> withdraw) { withdrawFollowUps_ = std::move(withdraw); }
    void complete(const HttpResponse& response, const std::optional<HttpError>& error);

    // Made only through create(): public for std::make_shared (the task and its count in one allocation), and only
    // create() can name the key.
    class MadeHere {
        friend class HttpTask;
        MadeHere() = default;
    };
    HttpTask(MadeHere, Completion completion) : completion_(std::move(completion)) {}

private:
    Completion completion_;
    std::uint64_t transferId_ = 0;
    std::function<void()> withdrawFollowUps_;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace platform
