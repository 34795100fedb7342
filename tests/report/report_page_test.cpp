// SPDX-License-Identifier: GPL-3.0-or-later
// The report's HTML page in a real browser (headless Chromium): a screenshot
// with the coloured bars drawn, the print preview on A4 and on Letter paper
// with one child per page and no chart or table cut between pages, and the
// page at the widths of a window and a phone. The pictures stay in
// test-output/ to be looked at.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

const char* const browser_flags[] = {
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-pdf-header-footer", "--hide-scrollbars",
};

std::string find_browser() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(path)) return path;
    return "";
}

// Runs the browser on `page` with the flags of what it should make.
test_support::ProcessResult browse(const fs::path& dir, const std::vector<std::string>& flags, const fs::path& page) {
    const fs::path profile = dir / "profile";
    fs::remove_all(profile);
    std::vector<std::string> args = {"timeout", "120", find_browser()};
    args.insert(args.end(), std::begin(browser_flags), std::end(browser_flags));
    args.push_back("--user-data-dir=" + profile.string());
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back("file://" + page.string());
    const test_support::ProcessResult r = test_support::run(args, dir);
    fs::remove_all(profile);
    return r;
}

// A copy of the page printed on the given paper.
fs::path on_paper(const fs::path& page, const std::string& paper) {
    std::string text = test_support::read_text(page);
    text.insert(text.find("</style>"), "@page{size:" + paper + "}\n");
    const fs::path copy = page.parent_path() / ("page-" + paper + ".html");
    std::ofstream(copy, std::ios::binary) << text;
    return copy;
}

std::string tool_output(const fs::path& dir, const std::vector<std::string>& args) {
    const test_support::ProcessResult r = test_support::run(args, dir);
    EXPECT_EQ(r.status, 0) << args.front() << ": " << r.err;
    return r.out;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ReportPage, ShownAndPrintedByABrowser) {
#ifdef __SANITIZE_ADDRESS__
    // What runs here is the browser; the report itself is checked under the
    // sanitizers by the other report tests.
    GTEST_SKIP() << "the browser's part needs no sanitizer run";
#endif
    ASSERT_NE(find_browser(), "") << "Chromium is needed (scripts/setup.sh installs it)";
    const fs::path dir = test_support::fresh_dir("report-page");
    put_records(dir, "TLYBRECS.DAT", played_records().before_graph);
    const test_support::ProcessResult made = report(dir, {"-o", "report.html"});
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path page = dir / "report.html";

    // On the screen: the bars are drawn in their colours.
    const test_support::ProcessResult shown =
        browse(dir, {"--window-size=1000,2800", "--screenshot=" + (dir / "screen.png").string()}, page);
    ASSERT_EQ(shown.status, 0) << shown.err;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "screen.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    size_t green = 0, red = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const uint32_t colour = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
        green += colour == 0x2E7D32;
        red += colour == 0xC62828;
    }
    EXPECT_GT(green, 500u);   // Ann's Add and Zoë's Add and Subtract
    EXPECT_GT(red, 500u);     // Zoë's Tell Time

    // On paper: one page a child, each page with the child's whole chart,
    // table and legend.
    struct Paper {
        const char* name;
        const char* size;   // as the PDF gives it
    };
    const Paper papers[] = {{"A4", "pts (A4)"}, {"letter", "612 x 792 pts (letter)"}};
    const std::string names[] = {ANN, BO, ZOE};
    for (const Paper& paper : papers) {
        SCOPED_TRACE(paper.name);
        const fs::path pdf = dir / (std::string("print-") + paper.name + ".pdf");
        const test_support::ProcessResult printed = browse(dir, {"--print-to-pdf=" + pdf.string()}, on_paper(page, paper.name));
        ASSERT_EQ(printed.status, 0) << printed.err;
        const std::string info = tool_output(dir, {"pdfinfo", pdf.string()});
        EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
        EXPECT_NE(info.find(paper.size), std::string::npos) << info;
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE("page " + std::to_string(n));
            const std::string text = tool_output(
                dir, {"pdftotext", "-layout", "-f", std::to_string(n), "-l", std::to_string(n), pdf.string(), "-"});
            for (int k = 0; k < 3; ++k) EXPECT_EQ(text.find(names[k]) != std::string::npos, k == n - 1) << names[k];
            for (const char* label : {"Counting", "Multiply", "Word Problems -"}) EXPECT_EQ(count_of(text, label), 2u);
            EXPECT_NE(text.find("Finished\xE2\x80\x9D means the set at the top level was passed."), std::string::npos);
        }
        // Pictures of the printed pages, to be looked at.
        tool_output(dir, {"pdftoppm", "-r", "60", "-png", pdf.string(), (dir / (std::string("print-") + paper.name)).string()});
    }
}

// A class of three records files with a week of history: the class page
// first, then a page a child, every printed page headed with the group and
// the day. The pictures stay in test-output/report-class-page/.
TEST(ReportPage, AClassWithAWeekOfHistoryIsPrintedPageByPage) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the browser's part needs no sanitizer run";
#endif
    ASSERT_NE(find_browser(), "") << "Chromium is needed (scripts/setup.sh installs it)";
    const fs::path dir = test_support::fresh_dir("report-class-page");
    put_class_week(dir);
    const test_support::ProcessResult made =
        report(dir, {"group1.dat", "group2.dat", "group3.dat", "-o", "class.html"});
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path page = dir / "class.html";
    const test_support::ProcessResult shown =
        browse(dir, {"--window-size=1000,2400", "--screenshot=" + (dir / "screen.png").string()}, page);
    ASSERT_EQ(shown.status, 0) << shown.err;

    const fs::path pdf = dir / "print-A4.pdf";
    const test_support::ProcessResult printed = browse(dir, {"--print-to-pdf=" + pdf.string()}, on_paper(page, "A4"));
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::string info = tool_output(dir, {"pdfinfo", pdf.string()});
    EXPECT_NE(info.find("Pages:           9\n"), std::string::npos) << info;   // the class and eight children
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        const std::string text = tool_output(
            dir, {"pdftotext", "-layout", "-f", std::to_string(n), "-l", std::to_string(n), pdf.string(), "-"});
        EXPECT_NE(text.find("Progress report: group1.dat, group2.dat, group3.dat"), std::string::npos) << text;
        if (n == 1) {
            EXPECT_NE(text.find("The class"), std::string::npos) << text;
        }
    }
    tool_output(dir, {"pdftoppm", "-r", "60", "-png", pdf.string(), (dir / "print-A4").string()});
}

// The pages at the widths they are read at, in a real browser driven by
// tests/report/report_widths.py: a window of 800, 950 and 1280 pixels, a
// tablet and a phone, with three weeks of history and the longest names. Nothing scrolls sideways and every line
// of levels over time is inside the window. The pictures stay in
// test-output/report-widths/ to be looked at.
TEST(ReportPage, FitsTheWindowFromAPhoneUp) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the browser's part needs no sanitizer run";
#endif
    ASSERT_NE(find_browser(), "") << "Chromium is needed (scripts/setup.sh installs it)";
    ASSERT_TRUE(fs::exists("/usr/bin/chromedriver")) << "chromedriver is needed (scripts/setup.sh --tests installs it)";
    const fs::path dir = test_support::fresh_dir("report-widths");
    put_class_weeks(dir, 3);
    // One file of three children, and the class of three files.
    const test_support::ProcessResult group = report(dir, {"group1.dat", "-o", "group.html"});
    ASSERT_EQ(group.status, 0) << group.err;
    const test_support::ProcessResult whole = report(dir, {"group1.dat", "group2.dat", "group3.dat", "-o", "class.html"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string page = test_support::read_text(dir / "group.html");
    EXPECT_GE(count_of(page, "<svg class=\"levels\""), 8u);

    const test_support::ProcessResult measured = test_support::run(
        {"timeout", "240", "/usr/bin/python3", std::string(TALLYBROOK_SOURCE_DIR) + "/tests/report/report_widths.py",
         dir.string(), (dir / "group.html").string(), (dir / "class.html").string()},
        dir);
    EXPECT_EQ(measured.status, 0) << measured.out << measured.err;
    EXPECT_EQ(count_of(measured.out, " lines of levels\n"), 10u) << measured.out << measured.err;   // 2 pages, 5 widths
}

}  // namespace
}  // namespace report_test
