// SPDX-License-Identifier: GPL-3.0-or-later
// Children's names from a teacher's class list: cut, checked and refused
// with the reason, as the sign-in would keep them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/http_util.h"
#include "server/names.h"

namespace {

// Runs check_name over a table of raw names. Every row's accept flag and refusal reason are
// compared; the stored bytes and change note are compared only for rows that are accepted.
TEST(ServerNames, CheckedAsTheSignInKeepsThem) {
    struct Case {
        const char* given;
        // When false, an empty or all-blank name is accepted rather than refused, as the row with
        // "" and false shows.
        bool required;
        bool ok;
        // The bytes kept for the record field: each accented letter here becomes one byte, so
        // "Zoë" is kept as three bytes.
        std::string pc;          // the field's bytes
        // A note on what was altered, such as a cut; surrounding spaces and tabs are dropped with
        // no note.
        const char* changed;
        const char* refused;
    };
    // Worked cuts: "Alexandrina-Marias" has 18 characters and loses its last "s".
    // "Alexandrina-Mari Smith" is cut at 17 to "Alexandrina-Mari " and the trailing space is then
    // dropped, leaving 16 characters, while the note still says 17.
    const Case cases[] = {
        {"Ann", true, true, "Ann", "", ""},
        {"  Ann Marie\t", true, true, "Ann Marie", "", ""},
        {"Zoë", true, true, "Zo\x89", "", ""},
        {"José", true, true, "Jos\x82", "", ""},
        {"Alexandrina-Maria", true, true, "Alexandrina-Maria", "", ""},   // 17: kept whole
        {"Alexandrina-Marias", true, true, "Alexandrina-Maria", "cut to 17 characters", ""},
        {"Alexandrina-Mari Smith", true, true, "Alexandrina-Mari", "cut to 17 characters", ""},  // no space left at the end
        {"", true, false, "", "", "the name is empty"},
        {"   ", true, false, "", "", "the name is empty"},
        {"", false, true, "", "", ""},
        {"Ann\x01", true, false, "", "", "it holds a control character"},
        {"Ann\x7f", true, false, "", "", "it holds a control character"},
        {"\xe2\x98\x83", true, false, "", "", "the program cannot show the character \"\xe2\x98\x83\""},
        {"\xe2\x98\xba", true, false, "", "", "the program cannot show the character \"\xe2\x98\xba\""},  // byte 1
        {"Ann\xc3", true, false, "", "", "it is not UTF-8 text"},
        {"\xc0\xa0", true, false, "", "", "it is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        const server::CheckedName n = server::check_name(c.given, c.required);
        EXPECT_EQ(n.ok, c.ok) << c.given;
        EXPECT_EQ(n.refused, c.refused) << c.given;
        // A refused name has no meaningful bytes or note, so only accepted rows go on to those
        // checks.
        if (!c.ok) continue;
        EXPECT_EQ(n.pc, c.pc) << c.given;
        EXPECT_EQ(n.changed, c.changed) << c.given;
    }
}

// Feeds read_roster whole CSV texts and compares every line it reports, refusals included, against
// the expected list in order.
TEST(ServerNames, ClassLists) {
    struct Case {
        const char* what;
        std::string csv;
        // Per line kept: "line:first|last" or "line!why" for a refusal; "~why" after a change.
        std::vector<std::string> lines;
    };
    // A refused line is shown as its number and reason only; its names are never printed, so a
    // refusal that kept partial names would still match.
    const auto describe = [](const server::RosterLine& l) {
        std::string out = std::to_string(l.line);
        if (!l.refused.empty()) return out + "!" + l.refused;
        out += ":" + l.first.utf8 + "|" + l.last.utf8;
        if (!l.changed.empty()) out += "~" + l.changed;
        return out;
    };
    // Line numbers count physical lines, blank ones and line breaks inside quotes included. A line
    // whose fields are all blank yields nothing, but ",Lee" is refused. An unclosed quote swallows
    // the rest of the file, so "Cy,Diaz" after it never appears. Each cut name is prefixed with
    // its field, and the notes are joined by "; ". A trailing empty third field, as in "Bo,Park,",
    // is not counted as a third name.
    const std::vector<Case> cases = {
        {"plain, with a header", "first,last\nAnn,Lee\nBo,Park\n", {"2:Ann|Lee", "3:Bo|Park"}},
        {"header in any case, CRLF, no last line end", "First Name,Last Name\r\nAnn,Lee\r\nBo,Park", {"2:Ann|Lee", "3:Bo|Park"}},
        {"a header only on the first line", "Ann,Lee\nfirst,last\n", {"1:Ann|Lee", "2:first|last"}},
        {"byte order mark", "\xEF\xBB\xBF" "first,last\nAnn,Lee\n", {"2:Ann|Lee"}},
        {"empty lines and empty fields", "\nAnn,Lee\n\n,\n  ,  \nBo,\n", {"2:Ann|Lee", "6:Bo|"}},
        {"a first name only", "Cy\n", {"1:Cy|"}},
        {"quotes: comma, doubled quote, line break",
         "\"Lee, Ann\",\"O\"\"Neil\"\n\"Bo\nJo\",Park\nCy,Diaz\n",
         {"1:Lee, Ann|O\"Neil", "2!first name: it holds a control character", "4:Cy|Diaz"}},
        {"quotes around spaces", "  \"Ann\" , Lee \n", {"1:Ann|Lee"}},
        {"a quote never closed", "Ann,Lee\n\"Bo,Park\nCy,Diaz\n", {"1:Ann|Lee", "2!a quote is not closed"}},
        {"long names", "Maximiliano-Alejandro,Fernandez-de-la-Cruz\n",
         {"1:Maximiliano-Aleja|Fernandez-de-la-C~first name cut to 17 characters; last name cut to 17 characters"}},
        {"no first name", ",Lee\n", {"1!no first name"}},
        {"bad characters", "Ann,\xe2\x98\x83\n\xe5\xa4\xaa,Lee\nBo,Pa\x01rk\n",
         {"1!last name: the program cannot show the character \"\xe2\x98\x83\"",
          "2!first name: the program cannot show the character \"\xe5\xa4\xaa\"",
          "3!last name: it holds a control character"}},
        {"not UTF-8 (a Latin-1 file)", "Zo\xeb,Lee\n", {"1!first name: it is not UTF-8 text"}},
        {"more than two names", "Ann,Lee,7b\nBo,Park,\n", {"1!more than a first and a last name", "2:Bo|Park"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // Each RosterLine is flattened to one string so a whole file's result compares in a single
        // EXPECT_EQ.
        for (const server::RosterLine& l : server::read_roster(c.csv)) got.push_back(describe(l));
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

// Every answer is JSON that a page may put anywhere: no '<', '>' or '&'
// stands as itself, bytes from an old file that are not UTF-8 still give
// JSON, and nothing is cached.
TEST(ServerJson, AnswersAndBodies) {
    httplib::Response res;
    // The object mixes markup characters, a byte that is not valid UTF-8, and a number, so
    // escaping, repair and types are all checked in one reply.
    server::send_json(res, 201, {{"name", "<a href=\"x\">&\n"}, {"old", "Zo\xeb"}, {"n", 12}});
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
    // No raw '<', '>' or '&' may remain anywhere in the body, not just in the value shown below.
    EXPECT_EQ(res.body.find_first_of("<>&"), std::string::npos) << res.body;
    EXPECT_NE(res.body.find("\\u003ca href=\\\"x\\\"\\u003e\\u0026\\n"), std::string::npos) << res.body;
    // Parsing the body back proves the escaping loses nothing: the markup string returns
    // unchanged.
    const server::Json back = server::Json::parse(res.body);
    EXPECT_EQ(back["name"], "<a href=\"x\">&\n");
    // The invalid byte is replaced by a three-byte sequence instead of making the dump fail, so
    // the body stays valid JSON.
    EXPECT_EQ(back["old"], "Zo\xef\xbf\xbd");
    EXPECT_EQ(back["n"], 12);

    httplib::Response error;
    // send_error sets the status and puts the sentence under "error" and the machine code under
    // "code", as the parsed comparison below requires.
    server::send_error(error, 423, "lease_lapsed", "This device is no longer playing.");
    EXPECT_EQ(error.status, 423);
    EXPECT_EQ(server::Json::parse(error.body),
              (server::Json{{"error", "This device is no longer playing."}, {"code", "lease_lapsed"}}));

    // A request's body is taken only as one JSON object.
    struct Case {
        const char* body;
        bool object;
    };
    // Only a complete, single JSON object is accepted. Arrays, strings, numbers and null are
    // refused, as are text after the object, unquoted keys, a raw tab inside a string, and bytes
    // that are not UTF-8.
    const Case bodies[] = {
        {R"( {"name" : "A\u00e9\"\\", "n": 12, "nested": {"a": [1]}} )", true},
        {"{}", true},
        {"", false},
        {"{", false},
        {"[]", false},
        {"\"text\"", false},
        {"12", false},
        {"null", false},
        {"{\"a\":\"b\"} x", false},
        {"{a:1}", false},
        {"{\"a\":\"tab\there\"}", false},
        {"{\"a\":\"Zo\xeb\"}", false},
    };
    for (const Case& c : bodies) {
        httplib::Request req;
        req.body = c.body;
        // has_value is the only thing checked here; the parsed contents are checked below.
        EXPECT_EQ(server::json_body(req).has_value(), c.object) << c.body;
    }
    httplib::Request req;
    // Holds a text member with escapes, a number and an array, so text_member can be tried on each
    // kind of value.
    req.body = R"({"name":"A\u00e9\"\\","n":12,"list":["x"]})";
    const auto body = server::json_body(req);
    ASSERT_TRUE(body);
    EXPECT_EQ(server::text_member(*body, "name"), "A\xc3\xa9\"\\");
    // A member that is not text reads as missing.
    EXPECT_EQ(server::text_member(*body, "n"), "");
    EXPECT_EQ(server::text_member(*body, "list"), "");
    EXPECT_EQ(server::text_member(*body, "none"), "");
}

} // namespace
