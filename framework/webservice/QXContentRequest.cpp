#include "framework/webservice/QXContentRequest.h"

#include "framework/core/QXAppState.h"
#include "framework/core/QuarvoSettings.h"

// An absent address makes a request without one, which fails as a connection failure.
std::string QXContentRequest::constructURL() const { return QuarvoSettings::contentURL().value_or(""); }
void QXContentRequest::startIndicating() { QXAppState::instance()->incrementNetworkActivityCount(); }
void QXContentRequest::stopIndicating() { QXAppState::instance()->decrementNetworkActivityCount(); }
