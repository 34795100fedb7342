// SPDX-License-Identifier: GPL-3.0-or-later
// The history's line format: written and read without any file, so that the
// report and the class server read a history they hold as text.
#include "records/history.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The fields of a line, split at its tabs.
std::vector<std::string> fields_of(const std::string& text) {
    // Each tab ends one field and starts the next, so a text with n tabs gives n+1 fields, and two
    // tabs in a row give an empty field; a set's line needs exactly 7 tabs for its 8 fields.
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Only ASCII digits count, so a sign, a space or an empty text fails; at most 6 digits keeps the
// number below 1000000 for the int; leading zeros pass ("007" is 7); low and high are both
// allowed.
bool whole_number(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6) return false;
    long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

// "2026-03-02T16:05:09+01:00" (or "...Z") to a time; false when it is not one.
bool parse_time(const std::string& text, std::time_t& when) {
    // The 19 characters consumed are those of "2026-03-02T16:05:09", so the zone always starts at
    // index 19.
    int year, month, day, hour, minute, second, consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 || consumed != 19)
        return false;
    long offset = 0;
    const std::string zone = text.substr(19);
    if (zone != "Z") {
        int zone_hours = 0, zone_minutes = 0;
        // The zone must be "+HH:MM" or "-HH:MM", with hours 0 to 23 and minutes 0 to 59.
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
            !whole_number(zone.substr(1, 2), 0, 23, zone_hours) || !whole_number(zone.substr(4, 2), 0, 59, zone_minutes))
            return false;
        // Example: "+01:00" gives (1*60+0)*60*1 = 3600 seconds, so a local 16:05:09 becomes
        // 15:05:09 UTC below.
        offset = (zone_hours * 60L + zone_minutes) * 60L * (zone[0] == '-' ? -1 : 1);
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, not as local time; taking the offset away gives the instant
    // the line was written.
    when = ::timegm(&utc) - offset;
    return true;
}

} // namespace

std::string history_path_for(const std::string& records_path) { return records_path + ".history"; }

std::string history_line_text(const HistoryLine& line) {
    std::tm local{};
    // Kept when localtime_r fails, so the line still has a time field that parse_time accepts.
    char stamp[40] = "1970-01-01T00:00:00+00:00";
    if (localtime_r(&line.when, &local) != nullptr) {
        char zone[8] = "+0000";
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        // %z gives "+0100"; the snprintf below takes "+01" and "00" around a colon, making
        // "+01:00".
        std::strftime(zone, sizeof zone, "%z", &local);
        // ISO 8601 writes the offset with a colon: +01:00.
        std::snprintf(stamp + std::strlen(stamp), sizeof stamp - std::strlen(stamp), "%.3s:%.2s", zone, zone + 3);
    }
    // Copies, so that a tab or line end in a name or an activity becomes a space, and the line
    // keeps its 8 fields on one line.
    std::string name = line.name, activity = line.activity;
    for (std::string* text : {&name, &activity})
        for (char& c : *text)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return std::string(stamp) + "\t" + std::to_string(line.record) + "\t" + name + "\t" + activity + "\t" +
           std::to_string(line.level_before) + "\t" + std::to_string(line.level_after) + "\t" +
           std::to_string(line.right) + "\t" + std::to_string(line.problems) + "\n";
}

bool parse_history_line(const std::string& text, HistoryLine& line) {
    if (text.empty() || text[0] == '#') return false;
    std::string body = text;
    // A line written with "\r\n" is read the same as one written with "\n".
    if (!body.empty() && body.back() == '\r') body.pop_back();
    const std::vector<std::string> fields = fields_of(body);
    if (fields.size() != 8) return false;
    // Fields go into a copy first, so `line` is left as it was when any check fails.
    HistoryLine read;
    read.name = fields[2];
    read.activity = fields[3];
    // Record 1 to 3, levels 0 to 65535, right 0 to 32767, problems 1 to 32767 and never fewer than
    // right; the activity must not be empty, but the name may be.
    if (!parse_time(fields[0], read.when) || !whole_number(fields[1], 1, 3, read.record) ||
        !whole_number(fields[4], 0, 65535, read.level_before) || !whole_number(fields[5], 0, 65535, read.level_after) ||
        !whole_number(fields[6], 0, 32767, read.right) || !whole_number(fields[7], 1, 32767, read.problems) ||
        read.right > read.problems || read.activity.empty())
        return false;
    line = read;
    return true;
}
