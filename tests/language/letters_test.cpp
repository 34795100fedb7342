// SPDX-License-Identifier: GPL-3.0-or-later
// Every letter a shipped language's catalog uses has a glyph in the stroked
// font and in the bitmap fonts: a letter without one would vanish from the
// screen without a word.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "language/catalogs.h"
#include "platform/graphics/context.h"
#include "platform/graphics_fonts.h"

namespace {

TEST(Letters, EveryLetterOfTheCatalogsHasItsGlyphs) {
    for (unsigned i = 0; i < language_data::catalog_count; ++i) {
        const language_data::Catalog& catalog = language_data::catalogs[i];
        SCOPED_TRACE(catalog.code);
        std::set<unsigned char> letters;
        for (unsigned e = 0; e < catalog.count; ++e)
            for (const char* form : catalog.entries[e].forms)
                if (form != nullptr)
                    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(form); *p; ++p)
                        if (*p >= 0x80) letters.insert(*p);
        // The pseudo-language's end marks show in the trace; they are no letters.
        if (std::string(catalog.code) == "qps") {
            letters.erase(0xAE);
            letters.erase(0xAF);
        }
        for (unsigned char c : letters) {
            const pc::detail::StrokeGlyph* stroked = gfx::detail::stroke_glyph(c);
            EXPECT_TRUE(stroked != nullptr && stroked->right > stroked->left && stroked->count > 0)
                << "byte " << int(c) << " has no stroked glyph";
            bool inked = false;
            for (uint8_t row : pc::detail::text_font_8x16[c]) inked = inked || row != 0;
            EXPECT_TRUE(inked) << "byte " << int(c) << " has no bitmap glyph";
        }
    }
}

} // namespace
