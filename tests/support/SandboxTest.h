#pragma once
#include <string>
#include <string_view>

#include "sandbox/server/SandboxServer.h"
#include "tests/support/PlatformTest.h"

namespace testsupport {

// PlatformTest with a sandbox server listening on 127.0.0.1 at a free port for the length of each test.
class SandboxTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    sandbox::SandboxServer& server() { return server_; }
    std::string url(std::string_view path) const { return server_.url(path); }
    // An address on 127.0.0.1 where nothing listens.
    static std::string refusedURL(std::string_view path = "/");

private:
    sandbox::SandboxServer server_;
};

}  // namespace testsupport
