#include "framework/webservice/QXConfigurationRequest.h"

#include "framework/core/QXAppState.h"
#include "framework/core/QuarvoSettings.h"

// An absent address makes a request without one, which fails as a connection failure.
std::string QXConfigurationRequest::constructURL() const { return QuarvoSettings::configURL().value_or(""); }
void QXConfigurationRequest::startIndicating() { QXAppState::instance()->incrementNetworkActivityCount(); }
void QXConfigurationRequest::stopIndicating() { QXAppState::instance()->decrementNetworkActivityCount(); }
