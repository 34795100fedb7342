// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/terminal_text.h"

#include "kit/spoken.h"
#include "platform/console.h"

// Makes the pattern UTF-8 first, so arguments already in UTF-8 go in unconverted.
std::string terminal_text(const char* pattern, const char* a1, const char* a2, const char* a3) {
    return compose_text(pc::pc_text_utf8(pattern).c_str(), a1, a2, a3);
}
