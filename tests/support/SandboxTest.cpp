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
    // Port 1 needs privileges to bind, so no test process can be listening there.
    return "http://127.0.0.1:1" + std::string(path);
}

}  // namespace testsupport
