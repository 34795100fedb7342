// Starts the headless backend in-process for a test, with the trace kept in
// memory, and stops it again at the end of the test.
#pragma once

#include "platform/backend.h"

#include <gtest/gtest.h>

#include <string>

namespace test_support {

inline pc::Settings headless_settings(const std::string& keys) {
    pc::Settings s;
    s.headless = true;
    s.keys_text = keys;
    s.trace_to_memory = true;
    return s;
}

inline void start_headless(const pc::Settings& settings) {
    std::string error;
    ASSERT_TRUE(pc::start(settings, &error)) << error;
}

class HeadlessSession : public ::testing::Test {
protected:
    void start(const std::string& keys) { start_headless(headless_settings(keys)); }
    void TearDown() override { pc::stop(); }
};

} // namespace test_support
