// The page's check of a file offered in place of the records.
#include "records/records_file.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

extern "C" EMSCRIPTEN_KEEPALIVE int web_records_file_ok(const uint8_t* bytes, int size) {
    if (size < 0) return 0;
    return is_records_file(std::vector<uint8_t>(bytes, bytes + size)) ? 1 : 0;
}
