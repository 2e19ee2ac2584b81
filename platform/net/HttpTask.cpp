#include "platform/net/HttpTask.h"

#include <utility>

#include "platform/net/NetworkSession.h"

namespace platform {

std::shared_ptr<HttpTask> HttpTask::create(Completion completion) {
    return std::make_shared<HttpTask>(MadeHere{}, std::move(completion));
}

void HttpTask::cancel() {
    if (cancelled_ || finished_) return;
    cancelled_ = true;
    completion_ = nullptr;
    if (transferId_ != 0) NetworkSession::shared()->cancel(transferId_);
    if (auto withdraw = std::exchange(withdrawFollowUps_, nullptr)) withdraw();
}

void HttpTask::complete(const HttpResponse& response, const std::optional<HttpError>& error) {
    if (cancelled_ || finished_) return;
    finished_ = true;
    auto self = this->self<HttpTask>();  // the completion may drop the last outside reference
    auto completion = std::move(completion_);
    completion_ = nullptr;
    withdrawFollowUps_ = nullptr;  // from now on the completion decides what becomes of them
    if (completion) completion(response, error);
}

}  // namespace platform
