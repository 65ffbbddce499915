// The end-to-end tests: Halora.exe under Wine on a private X server.
#include <gtest/gtest.h>

#include <exception>

#include "tests/e2e/Harness.h"

namespace {

class SessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        try {
            e2e::Session::Get().Start();
        } catch (const std::exception& e) {
            e2e::Session::Get().Stop();
            FAIL() << "session: " << e.what();
        }
    }
    void TearDown() override { e2e::Session::Get().Stop(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SessionEnvironment);
    const int result = RUN_ALL_TESTS();
    e2e::Session::Get().Stop();
    return result;
}
