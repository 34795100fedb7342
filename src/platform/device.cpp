#include "platform/device.h"

#include <cstdio>

namespace pc::detail {

namespace {

// Stands in until a backend is started: no keys, a clock that jumps, no
// output. Lets the drawing code run in tests without any backend.
class QuietBackend final : public Backend {
public:
    int read_key() override { return 27; }
    bool key_waiting() override { return false; }
    void speaker(int) override {}
    uint64_t now_ms() override { return now_; }
    void sleep_until_ms(uint64_t t) override { if (t > now_) now_ = t; }
    long time_of_day() override { return 36000 + static_cast<long>(now_ / 1000); }
    void event(const std::string&) override {}
    void present() override {}
    void finish(int) override {}

private:
    uint64_t now_ = 0;
};

std::unique_ptr<Backend>& active() {
    static std::unique_ptr<Backend> b = std::make_unique<QuietBackend>();
    return b;
}

} // namespace

Screen& screen() {
    static Screen s;
    return s;
}

Backend& backend() { return *active(); }

void set_backend(std::unique_ptr<Backend> b) {
    active() = b ? std::move(b) : std::make_unique<QuietBackend>();
}

std::string quote(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 32 || *p > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    out += '"';
    return out;
}

} // namespace pc::detail
