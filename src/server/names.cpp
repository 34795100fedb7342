// SPDX-License-Identifier: GPL-3.0-or-later
// Names cut and checked as the sign-in keeps them, and class lists read.
#include "server/names.h"

#include <cstdint>

#include "platform/keyboard_bytes.h"
#include "records/student_table.h"

namespace server {
namespace {

// The code points of UTF-8 text; false when the bytes are not UTF-8.
bool decode_utf8(const std::string& text, std::vector<uint32_t>& out) {
    // Walks the bytes one sequence at a time. The lead byte's high bits give how many continuation
    // bytes follow (0 to 3), and its low bits start the code point. Example: 0xC3 0xA9 gives cp =
    // 3 and extra = 1; the continuation adds 0x29, so cp = (3 << 6) | 0x29 = 0xE9.
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        int extra;
        if (b < 0x80) { cp = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
        else return false;
        // A sequence cut off by the end of the string fails here, before any byte past the end is
        // read. For example, with extra = 2 at i = size - 2, i + 2 equals size.
        if (i + static_cast<size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            // Every continuation byte must match 10xxxxxx. A lead byte found in the middle of a
            // sequence refuses the whole text.
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are not text.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        // out is appended to and never cleared, so callers pass an empty vector.
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Encodes one code point back to UTF-8, only to quote a refused character in a message. The
// thresholds match the decoder's overlong checks, so each code point gets its shortest form.
std::string utf8_of(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The characters trimmed from the ends of a decoded name: space, tab and U+00A0. Other whitespace
// stays.
bool is_space(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0xA0; }

// A byte-level trim used on raw CSV fields. It strips only ASCII space and tab, so a U+00A0 at the
// edge of a field survives here and is dropped later by check_name.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Lowercases ASCII only, which is enough to match the header words "first" and "last".
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// Decodes into a throwaway vector only to learn whether the text is valid.
bool is_utf8(const std::string& text) {
    std::vector<uint32_t> unused;
    return decode_utf8(text, unused);
}

CheckedName check_name(const std::string& text, bool required) {
    CheckedName name;
    std::vector<uint32_t> cps;
    // Invalid UTF-8 is refused before any trimming, so pc and utf8 stay empty.
    if (!decode_utf8(text, cps)) {
        name.refused = "it is not UTF-8 text";
        return name;
    }
    // Trims on code points rather than bytes, so a U+00A0 at either end is removed.
    size_t a = 0, b = cps.size();
    while (a < b && is_space(cps[a])) ++a;
    while (b > a && is_space(cps[b - 1])) --b;
    for (size_t i = a; i < b; ++i) {
        const uint32_t cp = cps[i];
        // C0 controls, DEL and the C1 range are refused here with their own message, before any
        // mapping is tried.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            name.refused = "it holds a control character";
            return name;
        }
        // The mapped byte, not the code point, is what gets stored, one byte per character. So the
        // length of name.pc counts characters.
        const int byte = pc::detail::pc_charset_byte(cp);
        // The bytes below the space are keys the entry reads as commands.
        if (byte < 0x20 || byte == 0x7F) {
            name.refused = "the program cannot show the character \"" + utf8_of(cp) + "\"";
            return name;
        }
        name.pc += static_cast<char>(byte);
    }
    // The cut is counted in PC bytes, after mapping. A 20-character name keeps its first 17
    // characters.
    if (name.pc.size() > static_cast<size_t>(NAME_CHARACTERS)) {
        name.pc.resize(NAME_CHARACTERS);
        while (!name.pc.empty() && name.pc.back() == ' ') name.pc.pop_back();
        name.changed = "cut to 17 characters";
    }
    // The empty check comes after trimming and cutting, so a name made only of spaces counts as
    // empty. When required is false, an empty name is accepted with ok set and empty pc and utf8.
    if (name.pc.empty() && required) {
        name.refused = "the name is empty";
        return name;
    }
    // utf8 is rebuilt from the PC bytes rather than copied from the input, so it shows exactly
    // what will be stored.
    name.utf8 = pc_text_to_utf8(name.pc.data(), static_cast<int>(name.pc.size()));
    name.ok = true;
    return name;
}

// Parses the input in one pass. Each turn of the outer loop reads one record, which may span
// several physical lines when a quoted field holds line breaks, and yields at most one RosterLine.
std::vector<RosterLine> read_roster(const std::string& input) {
    std::string csv = input;
    if (csv.compare(0, 3, "\xEF\xBB\xBF") == 0) csv.erase(0, 3);

    std::vector<RosterLine> lines;
    size_t i = 0;
    // line_no counts physical lines, so each RosterLine reports the line where its record began.
    int line_no = 1;
    bool first_record = true;
    while (i < csv.size()) {
        const int start_line = line_no;
        const size_t start = i;
        // Starts with one empty field, so a line without commas still has fields[0].
        std::vector<std::string> fields(1);
        bool open_quote = false;
        // One record: fields up to an unquoted line end.
        while (i < csv.size()) {
            const char c = csv[i];
            if (open_quote) {
                // Inside quotes, a doubled quote is a literal quote and a single quote closes the
                // field. Text after the closing quote, up to the next comma, is appended to the
                // same field.
                if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                    fields.back() += '"';
                    i += 2;
                } else if (c == '"') {
                    open_quote = false;
                    ++i;
                } else {
                    // A line break inside quotes belongs to the field but still advances the line
                    // count.
                    if (c == '\n') ++line_no;
                    fields.back() += c;
                    ++i;
                }
                continue;
            }
            // A quote opens a quoted field only when nothing but spaces came before it in the
            // field, and those spaces are dropped. Anywhere else a quote is ordinary text.
            if (c == '"' && trimmed(fields.back()).empty()) {
                fields.back().clear();
                open_quote = true;
                ++i;
            } else if (c == ',') {
                fields.emplace_back();
                ++i;
            } else if (c == '\r' || c == '\n') {
                // An unquoted CR or LF ends the record. The break itself is consumed just below.
                break;
            } else {
                fields.back() += c;
                ++i;
            }
        }
        // end marks where the record's text stops, without its line break, for the excerpt kept in
        // line.text.
        size_t end = i;
        // A CR, an LF or a CR LF pair each count as one break. Consuming CR LF together keeps it
        // from producing an extra empty record.
        if (i < csv.size() && csv[i] == '\r') ++i;
        if (i < csv.size() && csv[i] == '\n') ++i;
        ++line_no;

        bool blank = true;
        for (const std::string& f : fields)
            if (!trimmed(f).empty()) blank = false;
        // Blank records are skipped before the header check, so a header that follows empty lines
        // is still found. A blank record with an unclosed quote is kept so that it can be
        // reported.
        if (blank && !open_quote) continue;
        // Only the first non-blank record can be a header. Its first two fields, trimmed and
        // lowercased, must start with "first" and "last", as in "First Name,Last Name".
        const bool header = first_record && fields.size() >= 2 && lower(trimmed(fields[0])).rfind("first", 0) == 0 &&
                            lower(trimmed(fields[1])).rfind("last", 0) == 0;
        first_record = false;
        if (header) continue;

        RosterLine line;
        line.line = start_line;
        // The excerpt is capped at 200 bytes of the raw record.
        line.text = csv.substr(start, std::min<size_t>(end - start, 200));
        if (open_quote) {
            line.refused = "a quote is not closed";
        } else if (fields.size() > 2 && !trimmed(fields[2]).empty()) {
            line.refused = "more than a first and a last name";
        } else {
            line.first = check_name(fields[0], true);
            // The last name is optional: a missing or empty second field gives an ok, empty last
            // name.
            line.last = check_name(fields.size() > 1 ? fields[1] : std::string(), false);
            if (!line.first.ok)
                line.refused = trimmed(fields[0]).empty() ? "no first name" : "first name: " + line.first.refused;
            else if (!line.last.ok)
                line.refused = "last name: " + line.last.refused;
            // from is the trimmed input as given. It is set even for refused lines, so a refusal
            // can show what was read.
            std::string from = trimmed(fields[0]);
            if (fields.size() > 1 && !trimmed(fields[1]).empty()) from += " " + trimmed(fields[1]);
            line.from = from;
            if (line.refused.empty()) {
                // When the last name is empty, it and the separating space are both left out.
                line.to = line.first.utf8 + (line.last.utf8.empty() ? "" : " " + line.last.utf8);
                if (!line.first.changed.empty()) line.changed = "first name " + line.first.changed;
                if (!line.last.changed.empty())
                    line.changed += (line.changed.empty() ? "" : "; ") + std::string("last name ") +
                                    line.last.changed;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace server
