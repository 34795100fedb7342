// SPDX-License-Identifier: GPL-3.0-or-later
// The message catalogs as the build compiles them in (tools/catalog_to_cpp
// makes them from po/*.po): for each language its entries, sorted by key,
// and its plural rule.
#pragma once

#include <cstddef>

namespace language_data {

constexpr std::size_t MAX_PLURAL_FORMS = 4;

struct CatalogEntry {
    const char* key;                           // "context\x04english", or the English alone
    const char* forms[MAX_PLURAL_FORMS];       // in the program's character set
};

struct Catalog {
    const char* code;                          // "es", "pt_BR", "qps" (the pseudo-language)
    const CatalogEntry* entries;
    unsigned count;
    unsigned plural_count;
    unsigned long (*plural)(unsigned long n);  // which form for n
};

extern const Catalog catalogs[];
extern const unsigned catalog_count;

} // namespace language_data
