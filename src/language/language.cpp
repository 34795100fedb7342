// SPDX-License-Identifier: GPL-3.0-or-later
// The language chosen, and the catalogs' words for it.
#include "language/language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "language/catalogs.h"

namespace {

using language_data::Catalog;
using language_data::CatalogEntry;

// Null while English or no language is chosen. The lookups then find nothing, and each tr function
// gives back the English pointer it was passed.
const Catalog* catalog = nullptr;   // nullptr: English
std::string chosen;

// Linear search for an exact match on the catalog's code. Returns nullptr when no compiled catalog
// has it.
const Catalog* find_catalog(const std::string& code) {
    for (unsigned i = 0; i < language_data::catalog_count; ++i)
        if (code == language_data::catalogs[i].code) return &language_data::catalogs[i];
    return nullptr;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "C", "POSIX", "" -> "".
std::string locale_language(const std::string& locale) {
    // With neither '.' nor '@' present, find_first_of gives npos and the whole string is kept.
    std::string code = locale.substr(0, locale.find_first_of(".@"));
    if (code == "C" || code == "POSIX") return "";
    return code;
}

// The code itself, or its main language, if a catalog (or English) has it.
bool resolve(const std::string& code, std::string* found) {
    const std::string language = locale_language(code);
    if (language.empty()) return false;
    // The part before the first '_': "pt_BR" -> "pt". A code without '_' is its own main language.
    const std::string main = language.substr(0, language.find('_'));
    // English is tested before any catalog, so "en_GB" always resolves to "" for English.
    if (main == "en") {
        *found = "";
        return true;
    }
    // The full code wins over its main language: "pt_BR" picks a pt_BR catalog before a pt one.
    if (find_catalog(language)) {
        *found = language;
        return true;
    }
    if (find_catalog(main)) {
        *found = main;
        return true;
    }
    return false;
}

// Binary search by strcmp, so each catalog's entries must be sorted by key in strcmp order.
const CatalogEntry* lookup(const char* key) {
    if (catalog == nullptr) return nullptr;
    unsigned low = 0, high = catalog->count;
    while (low < high) {
        // Written this way rather than (low + high) / 2 so the sum cannot overflow.
        const unsigned mid = low + (high - low) / 2;
        const int order = std::strcmp(catalog->entries[mid].key, key);
        if (order == 0) return &catalog->entries[mid];
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

} // namespace

// Resolves the code, then sets the chosen code and the catalog pointer together, so tr and its
// siblings never see one without the other. A code that resolves to nothing, or to English, leaves
// the catalog null.
std::string choose_language(const std::string& code) {
    std::string found;
    if (!resolve(code, &found)) found = "";
    chosen = found;
    catalog = found.empty() ? nullptr : find_catalog(found);
    return chosen;
}

std::string language_from_environment() {
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    std::string locale = env("LC_ALL");
    if (locale.empty()) locale = env("LC_MESSAGES");
    if (locale.empty()) locale = env("LANG");
    // As gettext does: LANGUAGE's list counts only when the locale is not C.
    if (!locale_language(locale).empty()) {
        const std::string list = env("LANGUAGE");
        // Each ':'-separated item is tried in order, and the first that resolves wins. With
        // "xx:pt_BR", "xx" fails and "pt_BR" is tried next. An empty item fails in resolve.
        for (size_t start = 0; start <= list.size();) {
            // When no ':' is left, find gives npos and min turns it into the list's end, so the
            // last item is still read.
            const size_t end = std::min(list.find(':', start), list.size());
            std::string found;
            if (resolve(list.substr(start, end - start), &found)) return found;
            start = end + 1;
        }
    }
    std::string found;
    return resolve(locale, &found) ? found : "";
}

const std::string& current_language() { return chosen; }

bool language_known(const std::string& code) {
    std::string found;
    return resolve(code, &found);
}

// Built once. The array is static, so slots not written stay null. The loop writes at most up to
// slot 14, which leaves slot 15 null and ends the list.
const char* const* shipped_languages() {
    static const char* codes[16] = {"en"};
    static bool listed = false;
    if (!listed) {
        unsigned n = 1;
        for (unsigned i = 0; i < language_data::catalog_count && n + 1 < 16; ++i)
            if (std::strcmp(language_data::catalogs[i].code, "qps") != 0) codes[n++] = language_data::catalogs[i].code;
        listed = true;
    }
    return codes;
}

const char* language_voice() {
    // espeak-ng names its voices by the language's code, in small letters
    // with a hyphen ("pt_BR" -> "pt-br"); the pseudo-language speaks English.
    static std::string voice;
    // The returned pointer stays valid only until the next call, since each call rewrites the same
    // string.
    voice.clear();
    if (chosen == "qps") return "";
    for (char c : chosen) voice += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return voice.c_str();
}

const char* tr(const char* english) {
    const CatalogEntry* e = lookup(english);
    return e && e->forms[0] ? e->forms[0] : english;
}

const char* tr_context(const char* context, const char* english) {
    if (catalog == nullptr) return english;
    std::string key = context;
    // The key is the context, the 0x04 byte, then the English: the gettext form for a text with a
    // context.
    key += '\x04';
    key += english;
    const CatalogEntry* e = lookup(key.c_str());
    return e && e->forms[0] ? e->forms[0] : english;
}

const char* tr_plural(const char* one, const char* many, unsigned long n) {
    const CatalogEntry* e = lookup(one);
    if (e == nullptr) return n == 1 ? one : many;
    unsigned long form = catalog->plural(n);
    // A plural index beyond the catalog's forms, or a form the entry lacks, falls back to form 0.
    if (form >= catalog->plural_count || form >= language_data::MAX_PLURAL_FORMS || e->forms[form] == nullptr) form = 0;
    return e->forms[form];
}
