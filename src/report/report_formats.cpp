// SPDX-License-Identifier: GPL-3.0-or-later
// The progress report written out: plain text, CSV and an HTML page.
#include <cstdio>
#include <ctime>
#include <vector>

#include "records/activity_table.h"

#include "report/report.h"

namespace {

// Days and months in words of their own, whatever the machine's language:
// "Sat 14 Mar 2026" is read the same way everywhere, where 03/14 is not.
const char* const day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by tm_mon (0 to 11), as day_names is by tm_wday (0 to 6). Only a time that has passed
// local_time reaches them, so the index is always in range.
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A time of 0 means the history does not say, so it counts as unknown rather than 1 Jan 1970. A
// broken-down time whose weekday or month falls outside the two name tables is refused, because
// callers use both fields as indexes without checking them again.
bool local_time(std::time_t when, std::tm& local) {
    return when != 0 && localtime_r(&when, &local) != nullptr && local.tm_wday >= 0 && local.tm_wday < 7 &&
           local.tm_mon >= 0 && local.tm_mon < 12;
}

// "14 Mar", or "14 Mar 2026" with the year.
std::string short_day(const std::tm& local, bool year) {
    // tm_mday is written without a leading zero, so the result is "9 Mar" and not "09 Mar".
    // tm_year counts from 1900: 126 becomes 2026.
    std::string text = std::to_string(local.tm_mday) + " " + month_names[local.tm_mon];
    return year ? text + " " + std::to_string(local.tm_year + 1900) : text;
}

// "Sat 14 Mar 2026"; "" when unknown.
std::string day_text(std::time_t when) {
    std::tm local{};
    // An unknown or unconvertible time gives "", so callers can append it without checking.
    if (!local_time(when, local)) return "";
    return std::string(day_names[local.tm_wday]) + " " + short_day(local, true);
}

// "Sat 14 Mar 2026, 09:26", and the zone's name after it ("09:26 UTC") when
// the reader may be in another.
std::string time_text(std::time_t when, bool name_zone) {
    std::tm local{};
    // The text report prints "unknown" where day_text would print nothing.
    if (!local_time(when, local)) return "unknown";
    char clock[24];
    // A 24-byte buffer holds "HH:MM", a space and a short zone abbreviation such as "UTC" or
    // "CET".
    std::strftime(clock, sizeof clock, name_zone ? "%H:%M %Z" : "%H:%M", &local);
    // day_text converts `when` a second time, with the same result as `local` above.
    return day_text(when) + ", " + clock;
}

// The times of the CSV, as spreadsheets read them.
std::string csv_time(std::time_t saved) {
    std::tm local{};
    char text[32] = "unknown";
    // Only a failed conversion leaves "unknown". The saved time is formatted whatever its value,
    // and this ISO-like form sorts and parses as a date in spreadsheets.
    if (localtime_r(&saved, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string csv_day(std::time_t when) {
    std::tm local{};
    char text[16] = "";
    // Unlike csv_time, an unknown day (0) or a failed conversion leaves the cell empty instead of
    // writing a word into a date column.
    if (when != 0 && localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A percent of -1 (no set yet) prints "-". Any other value gets a sign: 83 prints "83%".
std::string number_or_dash(int percent) { return percent < 0 ? "-" : std::to_string(percent) + "%"; }

// --- Plain text ----------------------------------------------------------------

// `text` on lines of at most `width` characters after `indent`, broken
// between sentences where they fit and between words where they do not.
std::string wrapped(const std::string& text, const std::string& indent, size_t width) {
    // First the text is cut into pieces: whole sentences where they fit in `width`, otherwise
    // single words. The pieces are then packed greedily onto lines.
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        // A sentence ends at ". ", and its full stop stays with it. The last sentence runs to the
        // end of the text, with or without a full stop.
        size_t end = text.find(". ", pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string sentence = text.substr(pos, end - pos);
        // This skips the space after the full stop. After the last sentence it steps past the end,
        // which ends the loop.
        pos = end + 1;
        // A sentence of exactly `width` characters still counts as fitting.
        if (sentence.size() <= width) {
            pieces.push_back(sentence);
            continue;
        }
        size_t word_pos = 0;
        while (word_pos < sentence.size()) {
            size_t word_end = sentence.find(' ', word_pos);
            if (word_end == std::string::npos) word_end = sentence.size();
            // A word longer than `width` still becomes a single piece, so its line runs past
            // `width`.
            pieces.push_back(sentence.substr(word_pos, word_end - word_pos));
            word_pos = word_end + 1;
        }
    }
    std::string out, line;
    for (const std::string& piece : pieces) {
        // A new line starts only when the current line is not empty. So a piece wider than `width`
        // sits alone on its own line instead of leaving an empty line before it. With a width of
        // 74, a 60-character sentence and a 20-character one need 60 + 1 + 20 = 81 characters, so
        // the second starts a new line.
        if (!line.empty() && line.size() + 1 + piece.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + piece;
    }
    // The last partly filled line is flushed here. Empty text gives "".
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

// For each file, the text report gives a heading and then either the reason the file could not be
// read, or each student's table followed by the student's wrapped summary.
std::string text_report(const std::vector<RecordsReport>& files, bool name_zone) {
    std::string out = "Progress report\n===============\n";
    for (const RecordsReport& file : files) {
        out += "\nRecords file: " + file.path + "\n";
        if (!file.readable) {
            out += "  Could not be read: " + file.problem + ".\n";
            continue;
        }
        out += "Last saved:   " + time_text(file.saved, name_zone) + "\n";
        if (file.students.empty()) out += "  No students in this file.\n";
        for (const StudentProgress& student : file.students) {
            out += "\n" + student.name + "\n";
            char line[96];
            // The header uses the same column widths as each row below (16, 7, 6, 6 and 8), so the
            // columns line up.
            std::snprintf(line, sizeof line, "  %-16s %7s %6s %6s %8s\n", "Activity", "Level", "Right", "Tried",
                          "Right %");
            out += line;
            for (const ActivityProgress& a : student.activities) {
                // Written as "3 of 5".
                const std::string level = std::to_string(a.level) + " of " + std::to_string(a.top_level);
                std::string note = a.finished ? "  finished" : "";
                if (!a.played) note += "  not played";
                else if (a.last_played != 0) note += "  last played " + day_text(a.last_played);
                std::snprintf(line, sizeof line, "  %-16s %7s %6ld %6ld %8s", a.label, level.c_str(), a.right, a.tried,
                              number_or_dash(a.percent).c_str());
                // What the level asks, after the numbers and before the notes.
                out += line + (a.meaning[0] != '\0' ? "  " + std::string(a.meaning) : "") + note + "\n";
            }
            // The two-space indent plus 74 characters keeps the summary within 76 columns.
            out += wrapped(summary_words(student), "  ", 74);
        }
    }
    return out;
}

// --- CSV -------------------------------------------------------------------------

std::string csv_report(const std::vector<RecordsReport>& files) {
    // Twelve headings, one for each field written per activity row below. Both lists must change
    // together.
    const char* const header[] = {"File",     "Last saved", "Student", "Activity", "Level",
                                  "Top level", "Finished",  "Right",   "Tried",    "Percent right",
                                  "Last played", "Level means"};
    std::string out;
    // No comma comes before the first heading.
    for (const char* name : header) out += (out.empty() ? "" : ",") + csv_field(name);
    // Rows end in CRLF, as RFC 4180 writes them.
    out += "\r\n";
    for (const RecordsReport& file : files) {
        // Unreadable files leave no rows in the CSV. The text and HTML reports name the problem
        // instead.
        if (!file.readable) continue;
        for (const StudentProgress& student : file.students) {
            for (const ActivityProgress& a : student.activities) {
                // Numbers and yes/no go unquoted, as they hold no separator. An empty percent
                // means no set yet, and an empty last-played cell means the day is unknown.
                out += csv_field(file.path) + "," + csv_field(csv_time(file.saved)) + "," +
                       csv_field(student.name) + "," + csv_field(a.label) + "," + std::to_string(a.level) + "," +
                       std::to_string(a.top_level) + "," + (a.finished ? "yes" : "no") + "," +
                       std::to_string(a.right) + "," + std::to_string(a.tried) + "," +
                       (a.percent < 0 ? "" : std::to_string(a.percent)) + "," + csv_day(a.last_played) + "," +
                       csv_field(a.meaning) + "\r\n";
            }
        }
    }
    return out;
}

// --- HTML ------------------------------------------------------------------------

struct BandLook {
    // Ties each band to its colour on the page and to its words in the legend.
    ShareBand band;
    const char* colour;
    const char* words;
};

// The order of this table is the order of the legend, from the best band down.
const BandLook band_looks[] = {
    {ShareBand::good, "#2e7d32", "74% or more right: the share that moves a child up a level"},
    {ShareBand::fair, "#d89200", "50% to 73% right"},
    {ShareBand::low, "#c62828", "under 50% right"},
    {ShareBand::none, "#9e9e9e", "no sets played yet"},
};

const char* band_colour(ShareBand band) {
    for (const BandLook& look : band_looks)
        if (look.band == band) return look.colour;
    // A band missing from the table gets the same grey as `none`.
    return "#9e9e9e";
}

// The page fits its window from a phone's width up, with nothing to scroll
// sideways: the chart's bars and the table's level words give way first,
// and under 40em each activity of the table, and each child of the class
// table, is a card of its own. On paper, every child has a page.
const char page_style[] =
    "body{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;color:#222;max-width:180mm;margin:0 auto;"
    "padding:0 4mm 8mm;font-size:11pt;line-height:1.35;overflow-wrap:break-word}\n"
    "h1{font-size:18pt;margin:6mm 0 2mm}h2{font-size:13pt;margin:6mm 0 1mm}h3{font-size:14pt;margin:0 0 2mm}\n"
    ".saved{margin:0 0 2mm;color:#444}.problem{color:#b71c1c;font-weight:bold}\n"
    "section.child{border-top:1px solid #bbb;padding-top:4mm;margin-top:5mm;"
    "break-inside:avoid;page-break-inside:avoid}\n"
    ".summary{margin:0 0 3mm}\n"
    "ul.chart{list-style:none;margin:0 0 3mm;padding:0;break-inside:avoid;page-break-inside:avoid}\n"
    "ul.chart li{display:grid;grid-template-columns:9em minmax(6em,250px) minmax(9em,1fr);column-gap:2.5mm;"
    "align-items:center;margin:0 0 1.5mm}\n"
    "ul.chart .activity{text-align:right}\n"
    "svg.track{display:block;width:100%;height:18px;box-sizing:border-box;border:1px solid #888}\n"
    "table{border-collapse:collapse;margin:3mm 0;font-size:9pt;break-inside:avoid;page-break-inside:avoid}\n"
    "th,td{border:1px solid #ccc;padding:0.8mm 1.8mm;text-align:right}th:first-child,td:first-child{text-align:left}\n"
    "th{background:#f0f0f0}\n"
    "table.activities{width:100%}table.activities td{white-space:nowrap}\n"
    "table.activities td:nth-child(3),table.activities th:nth-child(3){white-space:normal;text-align:left}\n"
    "svg.levels{display:block}.finished{display:block}\n"
    ".legend{font-size:9.5pt;color:#333;margin:2mm 0 0;padding:0;list-style:none}\n"
    ".legend li{margin:0.6mm 0}.legend svg{vertical-align:middle;margin-right:2mm}\n"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    "table.class{width:100%;font-size:9pt}table.class td,table.class th{text-align:center;padding:0.8mm 1mm}"
    "table.class th{font-size:8pt}table.class th:first-child{width:12em}"
    "table.class td:first-child{text-align:left;overflow-wrap:anywhere}table.class td span{display:block;white-space:nowrap}.none{color:#888}\n"
    "@media print{body{max-width:none;padding:0}section.child{border-top:none;margin-top:0;padding-top:0}"
    "section.child+section.child,section.file+section.file,section.class+section.file"
    "{break-before:page;page-break-before:always}}\n"
    "@media screen and (max-width:40em){"
    "ul.chart li{grid-template-columns:auto minmax(0,1fr);grid-template-areas:\"activity words\" \"track track\";"
    "row-gap:0.5mm;margin-bottom:2mm}"
    "ul.chart .activity{grid-area:activity;text-align:left}ul.chart .words{grid-area:words;text-align:right}"
    "ul.chart svg.track{grid-area:track}"
    "table.activities,table.activities tbody,table.activities tr,table.class,table.class tbody,table.class tr"
    "{display:block;width:auto}"
    "table.activities thead,table.class thead{display:none}"
    "table.activities tr,table.class tr{border:1px solid #ccc;margin:0 0 2mm;padding:1mm 2mm}"
    "table.activities td,table.class td{display:block;border:none;padding:0.3mm 0;text-align:left;white-space:normal}"
    "table.activities td:first-child,table.class td:first-child{font-weight:bold}"
    "table.activities td:nth-child(n+4):nth-child(-n+6){display:inline-block;margin-right:4mm}"
    "table.activities td:nth-child(2),table.activities td:nth-child(3){display:inline}"
    "table.activities td:nth-child(2)::before{content:\"Level \"}"
    "table.activities td:nth-child(2)::after{content:\": \"}"
    "table.activities td:nth-child(3)::after{content:\"\\A\";white-space:pre}"
    "table.activities .finished{display:inline}table.activities .finished::before{content:\", \"}"
    "table.activities td:nth-child(4)::before{content:\"Right \"}"
    "table.activities td:nth-child(5)::before{content:\"Tried \"}"
    "table.activities td:nth-child(6)::before{content:\"Right % \"}"
    "table.class td[style]{padding-left:2mm;margin:0.6mm 0}table.class td span{display:inline}"
    "table.class td span+span::before{content:\", \"}}\n";

// The track of a bar: a step a level, 300 units wide whatever its width on
// the page.
constexpr int TRACK_WIDTH = 300;
// In viewBox units. It matches the 18px height that the stylesheet gives svg.track.
constexpr int BAR_HEIGHT = 18;

// Each activity gets a row with its label, a grey track, a bar coloured by band and a white line
// at each level boundary, followed by the level in words.
std::string chart(const StudentProgress& student) {
    std::string out =
        "<ul class=\"chart\" aria-label=\"Levels of " + html_escape(student.name) + " against the top levels\">\n";
    for (const ActivityProgress& a : student.activities) {
        out += "<li><span class=\"activity\">" + html_escape(a.label) + "</span>";
        // With preserveAspectRatio set to none, the 300-unit track stretches to whatever width the
        // grid column gives it.
        out += "<svg class=\"track\" viewBox=\"0 0 " + std::to_string(TRACK_WIDTH) + " " + std::to_string(BAR_HEIGHT) +
               "\" preserveAspectRatio=\"none\" aria-hidden=\"true\" xmlns=\"http://www.w3.org/2000/svg\">"
               "<rect width=\"" + std::to_string(TRACK_WIDTH) + "\" height=\"" + std::to_string(BAR_HEIGHT) +
               "\" fill=\"#eeeeee\"/>";
        // Integer share of the track: level 3 of 5 gives 300 * 3 / 5 = 180 units. A top level of 0
        // gives no bar and avoids dividing by zero.
        const int bar = a.top_level > 0 ? TRACK_WIDTH * a.level / a.top_level : 0;
        // An unplayed activity shows only the grey track, whatever level is stored for it.
        if (a.played && bar > 0)
            out += "<rect class=\"bar\" x=\"0\" y=\"0\" width=\"" + std::to_string(bar) + "\" height=\"" +
                   std::to_string(BAR_HEIGHT) + "\" fill=\"" + band_colour(a.band) + "\"/>";
        // One step of the track per level.
        for (int level = 1; level < a.top_level; ++level) {
            // With a top level of 4, the lines fall at x = 75, 150 and 225. The non-scaling stroke
            // keeps them 2px wide however far the track is stretched.
            const int x = TRACK_WIDTH * level / a.top_level;
            out += "<line x1=\"" + std::to_string(x) + "\" y1=\"0\" x2=\"" + std::to_string(x) + "\" y2=\"" +
                   std::to_string(BAR_HEIGHT) + "\" stroke=\"#ffffff\" stroke-width=\"2\" "
                   "vector-effect=\"non-scaling-stroke\"/>";
        }
        out += "</svg>";
        // The level's meaning is too long for the chart's line: it is the
        // words' tooltip here, and in full in the table below.
        std::string words = "not played";
        std::string tooltip;
        if (a.played) {
            words = "level " + std::to_string(a.level) + " of " + std::to_string(a.top_level);
            if (a.meaning[0] != '\0')
                tooltip = " title=\"" + html_escape(std::string(a.label) + ", " + words + ": " + a.meaning) + "\"";
            if (a.finished) words += ", finished";
            // A played activity can still have a percent of -1 when only the history tells of a
            // set.
            words += a.percent < 0 ? ", no sets yet" : ", " + std::to_string(a.percent) + "% right";
        }
        // The text is escaped here, once, after all its parts are joined.
        out += "<span class=\"words\"" + tooltip + ">" + html_escape(words) + "</span></li>\n";
    }
    return out + "</ul>\n";
}

// The key below each child's chart: one swatch per row of band_looks, in the same colours as the
// bars, and then how to read the colours, the word finished and the levels-over-time line.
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
           "<li>&ldquo;Finished&rdquo; means the set at the top level was passed.</li>\n"
           "<li>Levels over time: the level after each set that the progress history tells of, from the day "
           "of the first set (at the left) to the day of the last (at the right); the numbers beside the "
           "line are the top level and level 1.</li>\n</ul>\n";
    return out;
}

// The levels over time as a small line, one step to the right per set, the
// top level at the top, labelled with the top level and level 1 and with the
// days of the first and the last set; with no history, the totals stand
// alone.
constexpr int TREND_WIDTH = 150, TREND_HEIGHT = 46;
// The plot area sits inside the 150 by 46 box. The 16 units on the left leave room for the level
// numbers, which end at x = 13. The space under y = 29 holds the day labels, which sit on y = 43.
constexpr int PLOT_LEFT = 16, PLOT_RIGHT = 146, PLOT_TOP = 4, PLOT_BOTTOM = 29;

std::string level_line(const ActivityProgress& a) {
    // Two entries are needed, the level before the first set and the level after it, for a line to
    // have two ends.
    if (!a.played) return "<span class=\"none\">not played</span>";
    if (a.levels.size() < 2) return "<span class=\"none\">no history</span>";
    // A top level of at least 2 keeps the divisor (top - 1) from being zero. With a top level of
    // 1, every point sits on the bottom line.
    const int top = a.top_level > 1 ? a.top_level : 2;
    // One step for each set, because the first entry is the level before any set.
    const int steps = static_cast<int>(a.levels.size()) - 1;
    std::string points;
    // These are declared outside the loop so that they keep the last point, where the circle marks
    // the end of the line.
    int x = 0, y = 0;
    for (size_t i = 0; i < a.levels.size(); ++i) {
        // With 3 entries there are 2 steps, so the points fall at x = 16, 81 and 146.
        x = PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * static_cast<int>(i) / steps;
        // Level 1 sits at y = 29 and the top level at y = 4. Level 3 of 5 gives 29 - 25 * 2 / 4 =
        // 17.
        y = PLOT_BOTTOM - (PLOT_BOTTOM - PLOT_TOP) * (a.levels[i] - 1) / (top - 1);
        points += (i == 0 ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    }
    const std::string first = std::to_string(a.levels.front()), last = std::to_string(a.levels.back());
    // "1 set" or "3 sets".
    std::string title = std::to_string(steps) + (steps == 1 ? " set" : " sets");
    // The days, short on the line ("9 Mar"), with the year only where the
    // two differ in it; in full in the tooltip.
    std::tm from{}, to{};
    std::string days;
    auto label = [](int at, const char* anchor, const std::string& text) {
        return "<text x=\"" + std::to_string(at) + "\" y=\"" + std::to_string(TREND_HEIGHT - 3) +
               "\" text-anchor=\"" + anchor + "\">" + text + "</text>";
    };
    // The days appear only when the history gives both of them. Otherwise the tooltip goes
    // straight from the number of sets to the levels.
    if (local_time(a.first_played, from) && local_time(a.last_played, to)) {
        // The year is shown on both labels only when the two days fall in different years.
        const bool years = from.tm_year != to.tm_year;
        const std::string first_day = short_day(from, years), last_day = short_day(to, years);
        // Sets that were all played on one day get a single centred label and "on" in the tooltip.
        if (first_day == last_day) {
            days = label((PLOT_LEFT + PLOT_RIGHT) / 2, "middle", first_day);
            title += " on " + day_text(a.first_played);
        } else {
            days = label(PLOT_LEFT, "start", first_day) + label(PLOT_RIGHT, "end", last_day);
            title += " from " + day_text(a.first_played) + " to " + day_text(a.last_played);
        }
    }
    title += ": level " + first + " to " + last + " of " + std::to_string(a.top_level);
    const std::string width = std::to_string(TREND_WIDTH), height = std::to_string(TREND_HEIGHT);
    // The level numbers end 3 units left of the plot, so they do not touch it.
    const std::string levels_x = std::to_string(PLOT_LEFT - 3);
    std::string out = "<svg class=\"levels\" role=\"img\" width=\"" + width + "\" height=\"" + height +
                      "\" viewBox=\"0 0 " + width + " " + height +
                      "\" xmlns=\"http://www.w3.org/2000/svg\" font-size=\"10\" fill=\"#444\">";
    // The title holds only numbers and the fixed day and month names, so it goes in unescaped.
    out += "<title>" + title + "</title>";
    out += "<rect x=\"" + std::to_string(PLOT_LEFT) + "\" y=\"" + std::to_string(PLOT_TOP) + "\" width=\"" +
           std::to_string(PLOT_RIGHT - PLOT_LEFT) + "\" height=\"" + std::to_string(PLOT_BOTTOM - PLOT_TOP) +
           "\" fill=\"#f2f2f2\"/>";
    // With its baseline at y = 12, the top-level number sits inside the top of the plot.
    out += "<text x=\"" + levels_x + "\" y=\"" + std::to_string(PLOT_TOP + 8) + "\" text-anchor=\"end\">" +
           std::to_string(a.top_level) + "</text>";
    out += "<text x=\"" + levels_x + "\" y=\"" + std::to_string(PLOT_BOTTOM) + "\" text-anchor=\"end\">1</text>";
    out += days;
    out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\"/>";
    // The last set's level, where the line ends.
    out += "<circle cx=\"" + std::to_string(x) + "\" cy=\"" + std::to_string(y) + "\" r=\"2.5\" fill=\"#1565c0\"/>";
    return out + "</svg>";
}

// Each child's table has one row per activity. Its column order (2 level, 3 meaning, 4 to 6
// numbers) is what the nth-child rules in page_style use to lay out narrow screens, so the two
// must change together.
std::string table(const StudentProgress& student) {
    std::string out = "<table class=\"activities\">\n<thead><tr><th>Activity</th><th>Level</th><th>Level means</th>"
                      "<th>Right</th><th>Tried</th><th>Right %</th><th>Levels over time</th></tr></thead>\n<tbody>\n";
    for (const ActivityProgress& a : student.activities) {
        // The finished mark stays inside the level cell, where the stylesheet places it on a line
        // of its own, or inline after a comma on narrow screens. The output of level_line is
        // markup built here and goes in unescaped.
        out += "<tr><td>" + html_escape(a.label) + "</td><td>" + std::to_string(a.level) + " of " +
               std::to_string(a.top_level) + (a.finished ? "<span class=\"finished\">finished</span>" : "") +
               "</td><td>" + html_escape(a.meaning) + "</td><td>" + std::to_string(a.right) + "</td><td>" +
               std::to_string(a.tried) + "</td><td>" + number_or_dash(a.percent) + "</td><td>" + level_line(a) +
               "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n";
}

// A text as a CSS string inside the page's <style>: quotes, backslashes and
// anything that could end the style element are written as escapes.
std::string css_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte at 0x80 or above passes through unchanged, so UTF-8 letters stay as they are.
        // Only ASCII that could break the string or the style element is escaped.
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || byte < 0x20 || byte == 0x7F) {
            char escape[8];
            // A CSS hex escape with a space after it, which ends the escape: '"' becomes "\22 "
            // and '<' becomes "\3C ".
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
        // Only the last path part is kept: "records/a.dat" gives "a.dat". Unreadable files are
        // named too.
        const size_t slash = file.path.rfind('/');
        names += (names.empty() ? "" : ", ") + (slash == std::string::npos ? file.path : file.path.substr(slash + 1));
    }
    return names;
}

// The class table's cards name each cell's activity, as its heading does.
std::string class_card_style() {
    std::string out = "@media screen and (max-width:40em){";
    for (int row = 0; row < ACTIVITY_ROWS; ++row)
        out += "table.class td:nth-child(" + std::to_string(row + 2) + ")::before{content:" +
               css_string(std::string(activity_labels[row]) + ": ") + "}";
    return out + "}\n";
}

// The class at a glance: a row per child, a column per activity, each cell
// the level and the share right on the colour of its band.
std::string class_page(const std::vector<RecordsReport>& files) {
    std::string out =
        "<section class=\"class\">\n<h2>The class</h2>\n<table class=\"class\">\n<thead><tr><th>Child</th>";
    // Headings follow activity_labels by row. The cells below follow each student's activities
    // array by index.
    for (int row = 0; row < ACTIVITY_ROWS; ++row) out += "<th>" + html_escape(activity_labels[row]) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    // An unreadable file has no students, so it adds no row.
    for (const RecordsReport& file : files) {
        for (const StudentProgress& student : file.students) {
            out += "<tr><td>" + html_escape(student.name) + "</td>";
            for (const ActivityProgress& a : student.activities) {
                if (!a.played) {
                    out += "<td class=\"none\">not played</td>";
                    continue;
                }
                // The border colour on the left comes from the same band colours as the bars. The
                // title repeats the level's meaning, escaped because it sits in an attribute.
                out += std::string("<td title=\"") + html_escape(a.label) + ", level " + std::to_string(a.level) +
                       " of " + std::to_string(a.top_level) + ": " + html_escape(a.meaning) +
                       "\" style=\"border-left:4px solid " + band_colour(a.band) + "\">" +
                       "<span>" + std::to_string(a.level) + " of " + std::to_string(a.top_level) + "</span><span>" +
                       (a.percent < 0 ? "no sets" : std::to_string(a.percent) + "%") + "</span></td>";
            }
            out += "</tr>\n";
        }
    }
    return out + "</tbody>\n</table>\n<p class=\"saved\">Each cell: the level reached out of the top level, and the "
                 "share right over every set of that activity, coloured at its left as the bars below are.</p>\n</section>\n";
}

std::string html_report(const std::vector<RecordsReport>& files, bool name_zone) {
    const std::string group = group_name(files);
    // Today's date comes from this machine's clock, in its zone.
    const std::string today = day_text(std::time(nullptr));
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Progress report</title>\n<style>\n";
    out += page_style;
    // This comes after page_style, so its narrow-screen labels are added to those rules.
    out += class_card_style();
    // Every printed page is headed with the group and the day of the report.
    out += "@page{margin:16mm 14mm 14mm;@top-left{content:" + css_string("Progress report: " + group) +
           ";font-size:9pt;color:#555}@top-right{content:" + css_string(today) + ";font-size:9pt;color:#555}}\n";
    out += "</style>\n</head>\n<body>\n<h1>Progress report</h1>\n<p class=\"saved\">" + html_escape(group) +
           ", made " + today + "</p>\n";
    int readable = 0;
    for (const RecordsReport& file : files) readable += file.readable ? 1 : 0;
    // The class table appears only when two or more files could be read.
    if (readable >= 2) out += class_page(files);
    for (const RecordsReport& file : files) {
        // Each file is its own section, so the print rules start every file on a new page.
        out += "<section class=\"file\">\n<h2>Records file: " + html_escape(file.path) + "</h2>\n";
        if (!file.readable) {
            out += "<p class=\"problem\">Could not be read: " + html_escape(file.problem) + ".</p>\n</section>\n";
            continue;
        }
        out += "<p class=\"saved\">Last saved: " + time_text(file.saved, name_zone) + "</p>\n";
        if (file.students.empty()) out += "<p>No students in this file.</p>\n";
        for (const StudentProgress& student : file.students) {
            out += "<section class=\"child\">\n<h3>" + html_escape(student.name) + "</h3>\n";
            out += "<p class=\"summary\">" + html_escape(summary_words(student)) + "</p>\n";
            // The legend is repeated for each child, so each child's printed page carries its own
            // key.
            out += chart(student) + table(student) + legend() + "</section>\n";
        }
        out += "</section>\n";
    }
    return out + "</body>\n</html>\n";
}

}  // namespace

// Quotes are escaped as well as markup characters, because the result also goes inside attribute
// values such as title and aria-label.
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
    // Only the first character is checked, as a spreadsheet does. "-3" becomes "'-3".
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@' ||
                           field[0] == '\t' || field[0] == '\r'))
        field.insert(0, 1, '\'');
    // A field is returned bare only when it holds no separator, quote or line break and no quote
    // mark was added. So "'-3" is always written in quotes, and empty text gives an empty field.
    if (field.find_first_of(",\"\r\n") == std::string::npos && field == text) return field;
    std::string quoted = "\"";
    for (char c : field) {
        // A quote inside a field is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string format_report(const std::vector<RecordsReport>& files, ReportFormat format, bool name_zone) {
    switch (format) {
    case ReportFormat::csv: return csv_report(files);
    case ReportFormat::html: return html_report(files, name_zone);
    // Text breaks out of the switch to the return below it, as does any value outside the three
    // enumerators.
    case ReportFormat::text: break;
    }
    return text_report(files, name_zone);
}
