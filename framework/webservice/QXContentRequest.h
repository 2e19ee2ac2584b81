#pragma once
#include "framework/webservice/QXBaseWebserviceRequest.h"

// The framework's content XML ("CONTENT_URL" of the framework settings). Shows only the network-activity
// indicator, never the wait box.
class QXContentRequest : public QXBaseWebserviceRequest {
public:
    static std::shared_ptr<QXContentRequest> create() { return requestWithParams<QXContentRequest>(); }
    std::string constructURL() const override;
    void startIndicating() override;
    void stopIndicating() override;

protected:
    friend class QXBaseWebserviceRequest;
    QXContentRequest() = default;
};
