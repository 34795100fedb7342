// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the message catalogs (gettext's PO files, one per language) into
// tables compiled into the program, so that every build (the desktop, the
// headless program, the web page) finds its words the same way and without
// the system's locales.
//
//   catalog_to_cpp OUT.cpp TEMPLATE.pot [LANG=FILE.po]...
//
// Each translation is converted from UTF-8 to the program's character set
// (the PC character set); a letter that set lacks is an error, with its
// place. Untranslated and fuzzy entries are left out (the program then
// shows the English). The pseudo-language "qps", made from the template,
// accents every letter the character set can accent, lengthens each text by
// about 40 % and marks both its ends, so that a run in it shows any text
// that did not come from a catalog and any text too long for its place.
#include <gettext-po.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../src/platform/pc_charset_table.h"

namespace {

struct Entry {
    std::string key;                  // context, "\x04", msgid (the lookup key)
    std::vector<std::string> forms;   // one, or one per plural form
};

struct Language {
    std::string code;
    std::string plural = "0";         // the Plural-Forms expression, in C
    int plural_count = 1;
    std::vector<Entry> entries;
};

bool failed = false;

// As src/language/catalogs.h holds them.
constexpr size_t MAX_PLURAL_FORMS = 4;

void xerror(int severity, po_message_t, const char* filename, size_t lineno, size_t, int, const char* text) {
    std::fprintf(stderr, "%s:%zu: %s\n", filename ? filename : "?", lineno == static_cast<size_t>(-1) ? 0 : lineno,
                 text);
    if (severity >= PO_SEVERITY_ERROR) failed = true;
    if (severity == PO_SEVERITY_FATAL_ERROR) std::exit(1);
}

void xerror2(int severity, po_message_t m1, const char* f1, size_t l1, size_t c1, int ml1, const char* t1,
             po_message_t, const char*, size_t, size_t, int, const char* t2) {
    xerror(severity, m1, f1, l1, c1, ml1, (std::string(t1) + " " + t2).c_str());
}

const po_xerror_handler handler = {xerror, xerror2};

// UTF-8 to the PC character set; false (and *bad the code point) for a
// letter it lacks.
bool to_program_text(const std::string& utf8, std::string* out, uint32_t* bad) {
    out->clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        if (cp < 0x80) {
            *out += static_cast<char>(cp);
            continue;
        }
        int byte = -1;
        for (int b = 0; b < 128; ++b)
            if (pc_charset::pc_charset_high[b] == cp) byte = 128 + b;
        if (byte < 0) {
            *bad = cp;
            return false;
        }
        *out += static_cast<char>(byte);
    }
    return true;
}

// "nplurals=2; plural=(n != 1);" -> 2 and "(n != 1)".
void read_plural_forms(const char* header, Language& language, const std::string& file) {
    char* field = header ? po_header_field(header, "Plural-Forms") : nullptr;
    if (!field) return;
    const std::string forms = field;
    std::free(field);
    const size_t n = forms.find("nplurals=");
    const size_t p = forms.find("plural=", n == std::string::npos ? 0 : n + 9);
    if (n == std::string::npos || p == std::string::npos) {
        std::fprintf(stderr, "%s: Plural-Forms not understood: %s\n", file.c_str(), forms.c_str());
        failed = true;
        return;
    }
    language.plural_count = std::atoi(forms.c_str() + n + 9);
    std::string expression = forms.substr(p + 7);
    while (!expression.empty() && (expression.back() == ';' || expression.back() == ' ' || expression.back() == '\n'))
        expression.pop_back();
    // Only what a plural rule is made of: n, numbers, operators, brackets.
    for (char c : expression)
        if (!std::strchr("n0123456789 ()?:!=<>&|%+-*/", c)) {
            std::fprintf(stderr, "%s: Plural-Forms expression has '%c': %s\n", file.c_str(), c, expression.c_str());
            failed = true;
            return;
        }
    language.plural = expression;
}

std::string key_of(po_message_t m) {
    const char* context = po_message_msgctxt(m);
    return context ? std::string(context) + '\x04' + po_message_msgid(m) : std::string(po_message_msgid(m));
}

Language read_catalog(const std::string& code, const std::string& file) {
    Language language;
    language.code = code;
    po_file_t po = po_file_read(file.c_str(), &handler);
    if (!po) {
        failed = true;
        return language;
    }
    read_plural_forms(po_file_domain_header(po, nullptr), language, file);
    po_message_iterator_t it = po_message_iterator(po, nullptr);
    while (po_message_t m = po_next_message(it)) {
        if (po_message_is_obsolete(m) || po_message_is_fuzzy(m) || po_message_msgid(m)[0] == '\0') continue;
        Entry entry;
        entry.key = key_of(m);
        std::vector<std::string> utf8;
        if (po_message_msgid_plural(m)) {
            for (int i = 0; const char* form = po_message_msgstr_plural(m, i); ++i) utf8.push_back(form);
        } else {
            utf8.push_back(po_message_msgstr(m));
        }
        if (std::any_of(utf8.begin(), utf8.end(), [](const std::string& s) { return s.empty(); })) continue;
        for (const std::string& s : utf8) {
            std::string text;
            uint32_t bad = 0;
            if (!to_program_text(s, &text, &bad)) {
                std::fprintf(stderr, "%s: \"%s\": U+%04X is not in the program's character set\n", file.c_str(),
                             s.c_str(), bad);
                failed = true;
            }
            entry.forms.push_back(text);
        }
        if (entry.forms.size() > MAX_PLURAL_FORMS) {
            std::fprintf(stderr, "%s: more than %zu plural forms\n", file.c_str(), MAX_PLURAL_FORMS);
            failed = true;
        }
        language.entries.push_back(entry);
    }
    po_message_iterator_free(it);
    po_file_free(po);
    return language;
}

// The pseudo-language's text for an English one: letters accented where the
// character set has the accented letter, vowels doubled now and then to
// make it about 40 % longer, and marked at both ends. Placeholders ({1}),
// printf conversions (%d) and the words between them stay as they are.
std::string pseudo(const std::string& english) {
    static const std::map<char, std::string> accented = {
        {'a', "\xA0"}, {'e', "\x82"}, {'i', "\xA1"}, {'o', "\xA2"}, {'u', "\xA3"}, {'n', "\xA4"},
        {'c', "\x87"}, {'y', "\x98"}, {'A', "\x8E"}, {'E', "\x90"}, {'O', "\x99"}, {'U', "\x9A"},
        {'N', "\xA5"}, {'C', "\x80"},
    };
    std::string out = "\xAE";   // «
    size_t letters = 0;
    for (size_t i = 0; i < english.size(); ++i) {
        const char c = english[i];
        if (c == '{' && i + 2 < english.size() && english[i + 2] == '}') {
            out += english.substr(i, 3);
            i += 2;
            continue;
        }
        if (c == '%' && i + 1 < english.size()) {
            size_t end = i + 1;
            while (end < english.size() && std::strchr("0123456789.-+ l", english[end])) ++end;
            out += english.substr(i, end - i + 1);
            i = end;
            continue;
        }
        const auto a = accented.find(c);
        out += a != accented.end() ? a->second : std::string(1, c);
        if (std::isalpha(static_cast<unsigned char>(c)) && ++letters % 5 == 0) out += a != accented.end() ? a->second : std::string(1, c);
        if (std::isalpha(static_cast<unsigned char>(c)) && letters % 5 == 2) out += '~';
    }
    out += "\xAF";   // »
    return out;
}

Language pseudo_catalog(const std::string& pot) {
    Language language;
    language.code = "qps";
    language.plural = "(n != 1)";
    language.plural_count = 2;
    po_file_t po = po_file_read(pot.c_str(), &handler);
    if (!po) {
        failed = true;
        return language;
    }
    po_message_iterator_t it = po_message_iterator(po, nullptr);
    while (po_message_t m = po_next_message(it)) {
        if (po_message_is_obsolete(m) || po_message_msgid(m)[0] == '\0') continue;
        Entry entry;
        entry.key = key_of(m);
        entry.forms.push_back(pseudo(po_message_msgid(m)));
        if (po_message_msgid_plural(m)) entry.forms.push_back(pseudo(po_message_msgid_plural(m)));
        language.entries.push_back(entry);
    }
    po_message_iterator_free(it);
    po_file_free(po);
    return language;
}

std::string c_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string identifier(const std::string& code) {
    std::string id;
    for (char c : code) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: catalog_to_cpp OUT.cpp TEMPLATE.pot [LANG=FILE.po]...\n");
        return 2;
    }
    std::vector<Language> languages;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "catalog_to_cpp: %s: not LANG=FILE.po\n", arg.c_str());
            return 2;
        }
        languages.push_back(read_catalog(arg.substr(0, eq), arg.substr(eq + 1)));
    }
    languages.push_back(pseudo_catalog(argv[2]));
    if (failed) return 1;

    std::string out = "// Generated by catalog_to_cpp from the message catalogs (po/). Do not edit.\n"
                      "#include \"language/catalogs.h\"\n\nnamespace language_data {\nnamespace {\n\n";
    for (Language& language : languages) {
        std::sort(language.entries.begin(), language.entries.end(),
                  [](const Entry& a, const Entry& b) { return std::strcmp(a.key.c_str(), b.key.c_str()) < 0; });
        const std::string id = identifier(language.code);
        out += "unsigned long plural_" + id + "(unsigned long n) { return static_cast<unsigned long>(" +
               language.plural + "); }\n";
        out += "const CatalogEntry entries_" + id + "[] = {\n";
        for (const Entry& e : language.entries) {
            out += "    {" + c_string(e.key) + ", {";
            for (size_t f = 0; f < MAX_PLURAL_FORMS; ++f)
                out += (f ? ", " : "") + (f < e.forms.size() ? c_string(e.forms[f]) : std::string("nullptr"));
            out += "}},\n";
        }
        if (language.entries.empty()) out += "    {\"\", {nullptr}},\n";
        out += "};\n\n";
    }
    out += "} // namespace\n\nconst Catalog catalogs[] = {\n";
    for (const Language& language : languages) {
        const std::string id = identifier(language.code);
        out += "    {" + c_string(language.code) + ", entries_" + id + ", " +
               std::to_string(language.entries.size()) + ", " + std::to_string(language.plural_count) + ", plural_" +
               id + "},\n";
    }
    out += "};\nconst unsigned catalog_count = " + std::to_string(languages.size()) + ";\n\n} // namespace language_data\n";

    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "catalog_to_cpp: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
