// An address as a request or a redirect's "Location" gives it: whatever is read without libcurl (a plain address)
// reads as libcurl reads it, in its normal form, origin and host.
#include <curl/curl.h>

#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/net/TransportPolicy.h"
#include "platform/net/URLEscaping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string url(fuzzsupport::text(data, size));
    (void)platform::transportpolicy::mayCarryCredentials(url);
    auto plain = platform::urlescaping::plainHTTPURL(url);
    if (!plain || url.find('\0') != std::string::npos) return 0;
    CURLU* handle = curl_url();
    char* normal = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(handle, CURLUPART_URL, &normal, 0) != CURLUE_OK || url != normal ||
        curl_url_get(handle, CURLUPART_HOST, &host, 0) != CURLUE_OK || plain->host != host ||
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK ||
        platform::urlescaping::originOf(url) !=
            std::string(plain->scheme) + "://" + std::string(plain->host) + ":" + port)
        __builtin_trap();
    curl_free(normal);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return 0;
}
