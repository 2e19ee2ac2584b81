#pragma once
#include "framework/webservice/QXBaseWebserviceRequest.h"

// The framework's configuration XML ("CONFIG_URL" of the framework settings). Shows only the
// network-activity indicator, never the wait box.
class QXConfigurationRequest : public QXBaseWebserviceRequest {
public:
    static std::shared_ptr<QXConfigurationRequest> create() { return requestWithParams<QXConfigurationRequest>(); }
    std::string constructURL() const override;
    void startIndicating() override;
    void stopIndicating() override;

protected:
    friend class QXBaseWebserviceRequest;
    QXConfigurationRequest() = default;
};
