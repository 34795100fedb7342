// SPDX-License-Identifier: GPL-3.0-or-later
// The PC character set: a byte's character as a Unicode code point.
#include "platform/console.h"

#include "platform/pc_charset_table.h"

namespace pc {

uint32_t pc_charset_code_point(unsigned char byte) {
    return byte < 128 ? byte : pc_charset::pc_charset_high[byte - 128];
}

} // namespace pc
