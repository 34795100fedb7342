// SPDX-License-Identifier: GPL-3.0-or-later
// The progress report written out: plain text, CSV and an HTML page.
#include <cstdio>
#include <ctime>
#include <vector>

#include "records/activity_table.h"

#include "report/report.h"

namespace {

std::string saved_time(std::time_t saved) {
    std::tm local{};
    char text[32] = "unknown";
    if (localtime_r(&saved, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string day_of(std::time_t when) {
    std::tm local{};
    char text[16] = "";
    if (when != 0 && localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string number_or_dash(int percent) { return percent < 0 ? "-" : std::to_string(percent) + "%"; }

// --- Plain text ----------------------------------------------------------------

// `text` on lines of at most `width` characters after `indent`, broken
// between sentences where they fit and between words where they do not.
std::string wrapped(const std::string& text, const std::string& indent, size_t width) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(". ", pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string sentence = text.substr(pos, end - pos);
        pos = end + 1;
        if (sentence.size() <= width) {
            pieces.push_back(sentence);
            continue;
        }
        size_t word_pos = 0;
        while (word_pos < sentence.size()) {
            size_t word_end = sentence.find(' ', word_pos);
            if (word_end == std::string::npos) word_end = sentence.size();
            pieces.push_back(sentence.substr(word_pos, word_end - word_pos));
            word_pos = word_end + 1;
        }
    }
    std::string out, line;
    for (const std::string& piece : pieces) {
        if (!line.empty() && line.size() + 1 + piece.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + piece;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

std::string text_report(const std::vector<RecordsReport>& files) {
    std::string out = "Progress report\n===============\n";
    for (const RecordsReport& file : files) {
        out += "\nRecords file: " + file.path + "\n";
        if (!file.readable) {
            out += "  Could not be read: " + file.problem + ".\n";
            continue;
        }
        out += "Last saved:   " + saved_time(file.saved) + "\n";
        if (file.students.empty()) out += "  No students in this file.\n";
        for (const StudentProgress& student : file.students) {
            out += "\n" + student.name + "\n";
            char line[96];
            std::snprintf(line, sizeof line, "  %-16s %7s %6s %6s %8s\n", "Activity", "Level", "Right", "Tried",
                          "Right %");
            out += line;
            for (const ActivityProgress& a : student.activities) {
                const std::string level = std::to_string(a.level) + " of " + std::to_string(a.top_level);
                std::string note = a.finished ? "  finished" : "";
                if (!a.played) note += "  not played";
                else if (a.last_played != 0) note += "  last played " + day_of(a.last_played);
                std::snprintf(line, sizeof line, "  %-16s %7s %6ld %6ld %8s", a.label, level.c_str(), a.right, a.tried,
                              number_or_dash(a.percent).c_str());
                // What the level asks, after the numbers and before the notes.
                out += line + (a.meaning[0] != '\0' ? "  " + std::string(a.meaning) : "") + note + "\n";
            }
            out += wrapped(summary_words(student), "  ", 74);
        }
    }
    return out;
}

// --- CSV -------------------------------------------------------------------------

std::string csv_report(const std::vector<RecordsReport>& files) {
    const char* const header[] = {"File",     "Last saved", "Student", "Activity", "Level",
                                  "Top level", "Finished",  "Right",   "Tried",    "Percent right",
                                  "Last played", "Level means"};
    std::string out;
    for (const char* name : header) out += (out.empty() ? "" : ",") + csv_field(name);
    out += "\r\n";
    for (const RecordsReport& file : files) {
        if (!file.readable) continue;
        for (const StudentProgress& student : file.students) {
            for (const ActivityProgress& a : student.activities) {
                out += csv_field(file.path) + "," + csv_field(saved_time(file.saved)) + "," +
                       csv_field(student.name) + "," + csv_field(a.label) + "," + std::to_string(a.level) + "," +
                       std::to_string(a.top_level) + "," + (a.finished ? "yes" : "no") + "," +
                       std::to_string(a.right) + "," + std::to_string(a.tried) + "," +
                       (a.percent < 0 ? "" : std::to_string(a.percent)) + "," + day_of(a.last_played) + "," +
                       csv_field(a.meaning) + "\r\n";
            }
        }
    }
    return out;
}

// --- HTML ------------------------------------------------------------------------

struct BandLook {
    ShareBand band;
    const char* colour;
    const char* words;
};

const BandLook band_looks[] = {
    {ShareBand::good, "#2e7d32", "74% or more right: the share that moves a child up a level"},
    {ShareBand::fair, "#d89200", "50% to 73% right"},
    {ShareBand::low, "#c62828", "under 50% right"},
    {ShareBand::none, "#9e9e9e", "no sets played yet"},
};

const char* band_colour(ShareBand band) {
    for (const BandLook& look : band_looks)
        if (look.band == band) return look.colour;
    return "#9e9e9e";
}

const char page_style[] =
    "body{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;color:#222;max-width:180mm;margin:0 auto;"
    "padding:0 4mm 8mm;font-size:11pt;line-height:1.35}\n"
    "h1{font-size:18pt;margin:6mm 0 2mm}h2{font-size:13pt;margin:6mm 0 1mm}h3{font-size:14pt;margin:0 0 2mm}\n"
    ".saved{margin:0 0 2mm;color:#444}.problem{color:#b71c1c;font-weight:bold}\n"
    "section.child{border-top:1px solid #bbb;padding-top:4mm;margin-top:5mm;"
    "break-inside:avoid;page-break-inside:avoid}\n"
    ".summary{margin:0 0 3mm}\n"
    "svg.chart{display:block;width:100%;height:auto;break-inside:avoid;page-break-inside:avoid}\n"
    "table{border-collapse:collapse;margin:3mm 0;font-size:9pt;break-inside:avoid;page-break-inside:avoid}\n"
    "th,td{border:1px solid #ccc;padding:0.8mm 1.8mm;text-align:right}th:first-child,td:first-child{text-align:left}\n"
    "th{background:#f0f0f0}\n"
    ".legend{font-size:9.5pt;color:#333;margin:2mm 0 0;padding:0;list-style:none}\n"
    ".legend li{margin:0.6mm 0}.legend svg{vertical-align:middle;margin-right:2mm}\n"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"

    "@media print{body{max-width:none;padding:0}section.child{border-top:none;margin-top:0;padding-top:0}"
    "section.child+section.child,section.file+section.file,section.class+section.file"
    "{break-before:page;page-break-before:always}}\n"
    "td{white-space:nowrap}table.class{width:100%;font-size:9pt}table.class td{white-space:normal}table.class td,table.class th{text-align:center}"
    "table.class td:first-child{text-align:left}.none{color:#888}svg.levels{vertical-align:middle}\n";

constexpr int CHART_WIDTH = 720;
constexpr int ROW_HEIGHT = 30;
constexpr int LABEL_RIGHT = 158;
constexpr int TRACK_LEFT = 168;
constexpr int TRACK_WIDTH = 300;
constexpr int BAR_HEIGHT = 18;

std::string chart(const StudentProgress& student) {
    const int height = ACTIVITY_ROWS * ROW_HEIGHT + 6;
    std::string out = "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 " + std::to_string(CHART_WIDTH) + " " +
                      std::to_string(height) + "\" width=\"" + std::to_string(CHART_WIDTH) + "\" height=\"" +
                      std::to_string(height) + "\" xmlns=\"http://www.w3.org/2000/svg\" font-size=\"14\">\n";
    out += "<title>Levels of " + html_escape(student.name) + " against the top levels</title>\n";
    for (int row = 0; row < ACTIVITY_ROWS; ++row) {
        const ActivityProgress& a = student.activities[row];
        const int top = 4 + row * ROW_HEIGHT;
        const int text_y = top + BAR_HEIGHT - 4;
        const int bar = a.top_level > 0 ? TRACK_WIDTH * a.level / a.top_level : 0;
        out += "<text x=\"" + std::to_string(LABEL_RIGHT) + "\" y=\"" + std::to_string(text_y) +
               "\" text-anchor=\"end\">" + html_escape(a.label) + "</text>";
        out += "<rect x=\"" + std::to_string(TRACK_LEFT) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
               std::to_string(TRACK_WIDTH) + "\" height=\"" + std::to_string(BAR_HEIGHT) +
               "\" fill=\"#eeeeee\" stroke=\"#888888\"/>";
        if (a.played && bar > 0)
            out += "<rect class=\"bar\" x=\"" + std::to_string(TRACK_LEFT) + "\" y=\"" + std::to_string(top) +
                   "\" width=\"" + std::to_string(bar) + "\" height=\"" + std::to_string(BAR_HEIGHT) + "\" fill=\"" +
                   band_colour(a.band) + "\"/>";
        // One step of the track per level.
        for (int level = 1; level < a.top_level; ++level) {
            const int x = TRACK_LEFT + TRACK_WIDTH * level / a.top_level;
            out += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(top) + "\" x2=\"" +
                   std::to_string(x) + "\" y2=\"" + std::to_string(top + BAR_HEIGHT) +
                   "\" stroke=\"#ffffff\" stroke-width=\"2\"/>";
        }
        // The level's meaning is too long for the chart's line: it is the
        // words' tooltip here, and in full in the table below.
        std::string words = "not played";
        std::string tooltip;
        if (a.played) {
            words = "level " + std::to_string(a.level) + " of " + std::to_string(a.top_level);
            if (a.meaning[0] != '\0')
                tooltip = "<title>" + html_escape(std::string(a.label) + ", " + words + ": " + a.meaning) + "</title>";
            if (a.finished) words += ", finished";
            words += a.percent < 0 ? ", no sets yet" : ", " + std::to_string(a.percent) + "% right";
        }
        out += "<text x=\"" + std::to_string(TRACK_LEFT + TRACK_WIDTH + 10) + "\" y=\"" + std::to_string(text_y) +
               "\">" + tooltip + html_escape(words) + "</text>\n";
    }
    return out + "</svg>\n";
}

std::string legend() {
    std::string out = "<ul class=\"legend\">\n<li>Each bar is the level reached, out of the activity's top level; "
                      "one step of the bar is one level.</li>\n";
    for (const BandLook& look : band_looks) {
        out += "<li><svg width=\"22\" height=\"12\" viewBox=\"0 0 22 12\" xmlns=\"http://www.w3.org/2000/svg\">"
               "<rect width=\"22\" height=\"12\" fill=\"";
        out += look.colour;
        out += "\"/></svg>" + html_escape(look.words) + "</li>\n";
    }
    out += "<li>The records keep the totals of each activity, not each set by itself, so the colour shows "
           "the share of right answers over every set played in that activity.</li>\n"
           "<li>&ldquo;Finished&rdquo; means the set at the top level was passed.</li>\n</ul>\n";
    return out;
}

// The levels over time as a small line, one step to the right per set, the
// top level at the top; with no history, the totals stand alone.
std::string level_line(const ActivityProgress& a) {
    if (a.levels.size() < 2) return a.played ? "<span class=\"none\">no history</span>" : "";
    constexpr int WIDTH = 90, HEIGHT = 18;
    const int top = a.top_level > 1 ? a.top_level : 2;
    const int steps = static_cast<int>(a.levels.size()) - 1;
    std::string points;
    for (size_t i = 0; i < a.levels.size(); ++i) {
        const int x = 2 + (WIDTH - 4) * static_cast<int>(i) / steps;
        const int y = HEIGHT - 2 - (HEIGHT - 4) * (a.levels[i] - 1) / (top - 1);
        points += (i == 0 ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    }
    const std::string first = std::to_string(a.levels.front()), last = std::to_string(a.levels.back());
    return "<svg class=\"levels\" role=\"img\" width=\"" + std::to_string(WIDTH) + "\" height=\"" +
           std::to_string(HEIGHT) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) +
           "\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + std::to_string(steps) +
           (steps == 1 ? " set" : " sets") + ": level " + first + " to " + last + "</title>"
           "<rect width=\"" + std::to_string(WIDTH) + "\" height=\"" + std::to_string(HEIGHT) +
           "\" fill=\"#f6f6f6\"/><polyline points=\"" + points +
           "\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\"/></svg>";
}

std::string table(const StudentProgress& student) {
    std::string out = "<table>\n<tr><th>Activity</th><th>Level</th><th>Top level</th><th>Level means</th><th>Right</th>"
                      "<th>Tried</th><th>Right %</th><th>Finished</th><th>Last played</th>"
                      "<th>Levels over time</th></tr>\n";
    for (const ActivityProgress& a : student.activities) {
        out += "<tr><td>" + html_escape(a.label) + "</td><td>" + std::to_string(a.level) + "</td><td>" +
               std::to_string(a.top_level) + "</td><td>" + html_escape(a.meaning) + "</td><td>" +
               std::to_string(a.right) + "</td><td>" +
               std::to_string(a.tried) + "</td><td>" + number_or_dash(a.percent) + "</td><td>" +
               (a.finished ? "yes" : "") + "</td><td>" +
               (a.played ? day_of(a.last_played) : std::string("not played")) + "</td><td>" + level_line(a) +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}

// A text as a CSS string inside the page's <style>: quotes, backslashes and
// anything that could end the style element are written as escapes.
std::string css_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%X ", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The group a report is of: the names of its records files.
std::string group_name(const std::vector<RecordsReport>& files) {
    std::string names;
    for (const RecordsReport& file : files) {
        const size_t slash = file.path.rfind('/');
        names += (names.empty() ? "" : ", ") + (slash == std::string::npos ? file.path : file.path.substr(slash + 1));
    }
    return names;
}

// The class at a glance: a row per child, a column per activity, each cell
// the level and the share right on the colour of its band.
std::string class_page(const std::vector<RecordsReport>& files) {
    std::string out = "<section class=\"class\">\n<h2>The class</h2>\n<table class=\"class\">\n<tr><th>Child</th>";
    for (int row = 0; row < ACTIVITY_ROWS; ++row) out += "<th>" + html_escape(activity_labels[row]) + "</th>";
    out += "</tr>\n";
    for (const RecordsReport& file : files) {
        for (const StudentProgress& student : file.students) {
            out += "<tr><td>" + html_escape(student.name) + "</td>";
            for (const ActivityProgress& a : student.activities) {
                if (!a.played) {
                    out += "<td class=\"none\">not played</td>";
                    continue;
                }
                out += std::string("<td title=\"") + html_escape(a.label) + ", level " + std::to_string(a.level) +
                       " of " + std::to_string(a.top_level) + ": " + html_escape(a.meaning) +
                       "\" style=\"border-left:4px solid " + band_colour(a.band) + "\">" +
                       std::to_string(a.level) + " of " + std::to_string(a.top_level) + "<br>" +
                       (a.percent < 0 ? "no sets" : std::to_string(a.percent) + "% right") + "</td>";
            }
            out += "</tr>\n";
        }
    }
    return out + "</table>\n<p class=\"saved\">Each cell: the level reached of the top level, and the share "
                 "right over every set of that activity.</p>\n</section>\n";
}

std::string html_report(const std::vector<RecordsReport>& files) {
    const std::string group = group_name(files);
    const std::string today = day_of(std::time(nullptr));
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Progress report</title>\n<style>\n";
    out += page_style;
    // Every printed page is headed with the group and the day of the report.
    out += "@page{margin:16mm 14mm 14mm;@top-left{content:" + css_string("Progress report: " + group) +
           ";font-size:9pt;color:#555}@top-right{content:" + css_string(today) + ";font-size:9pt;color:#555}}\n";
    out += "</style>\n</head>\n<body>\n<h1>Progress report</h1>\n<p class=\"saved\">" + html_escape(group) +
           ", made " + today + "</p>\n";
    int readable = 0;
    for (const RecordsReport& file : files) readable += file.readable ? 1 : 0;
    if (readable >= 2) out += class_page(files);
    for (const RecordsReport& file : files) {
        out += "<section class=\"file\">\n<h2>Records file: " + html_escape(file.path) + "</h2>\n";
        if (!file.readable) {
            out += "<p class=\"problem\">Could not be read: " + html_escape(file.problem) + ".</p>\n</section>\n";
            continue;
        }
        out += "<p class=\"saved\">Last saved: " + saved_time(file.saved) + "</p>\n";
        if (file.students.empty()) out += "<p>No students in this file.</p>\n";
        for (const StudentProgress& student : file.students) {
            out += "<section class=\"child\">\n<h3>" + html_escape(student.name) + "</h3>\n";
            out += "<p class=\"summary\">" + html_escape(summary_words(student)) + "</p>\n";
            out += chart(student) + table(student) + legend() + "</section>\n";
        }
        out += "</section>\n";
    }
    return out + "</body>\n</html>\n";
}

}  // namespace

std::string html_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string csv_field(const std::string& text) {
    std::string field = text;
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@' ||
                           field[0] == '\t' || field[0] == '\r'))
        field.insert(0, 1, '\'');
    if (field.find_first_of(",\"\r\n") == std::string::npos && field == text) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string format_report(const std::vector<RecordsReport>& files, ReportFormat format) {
    switch (format) {
    case ReportFormat::csv: return csv_report(files);
    case ReportFormat::html: return html_report(files);
    case ReportFormat::text: break;
    }
    return text_report(files);
}
