#include "tests/support/SandboxTest.h"

namespace testsupport {

void SandboxTest::SetUp() {
    PlatformTest::SetUp();
    ASSERT_TRUE(server_.start()) << "the sandbox server did not start";
}

void SandboxTest::TearDown() {
    // The process state goes first: that closes the client side of kept-alive connections, so the server's
    // threads are free when it stops.
    PlatformTest::TearDown();
    server_.stop();
}

std::string SandboxTest::refusedURL(std::string_view path) {
    sandbox::SandboxServer probe;
    if (!probe.start()) return "http://127.0.0.1:1" + std::string(path);
    std::string url = probe.url(path);
    probe.stop();
    return url;
}

}  // namespace testsupport
