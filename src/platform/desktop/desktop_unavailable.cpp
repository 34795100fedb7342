// Stands in until the desktop window backend is built.
#include "platform/backend.h"
#include "platform/device.h"

namespace pc::detail {

std::unique_ptr<Backend> make_desktop_backend(const pc::Settings&, std::string* error) {
    if (error) *error = "desktop backend not built";
    return nullptr;
}

} // namespace pc::detail
