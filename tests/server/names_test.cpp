// SPDX-License-Identifier: GPL-3.0-or-later
// Children's names from a teacher's class list: cut, checked and refused
// with the reason, as the sign-in would keep them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/json.h"
#include "server/names.h"

namespace {

TEST(ServerNames, CheckedAsTheSignInKeepsThem) {
    struct Case {
        const char* given;
        bool required;
        bool ok;
        std::string pc;          // the field's bytes
        const char* changed;
        const char* refused;
    };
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
        if (!c.ok) continue;
        EXPECT_EQ(n.pc, c.pc) << c.given;
        EXPECT_EQ(n.changed, c.changed) << c.given;
    }
}

TEST(ServerNames, ClassLists) {
    struct Case {
        const char* what;
        std::string csv;
        // Per line kept: "line:first|last" or "line!why" for a refusal; "~why" after a change.
        std::vector<std::string> lines;
    };
    const auto describe = [](const server::RosterLine& l) {
        std::string out = std::to_string(l.line);
        if (!l.refused.empty()) return out + "!" + l.refused;
        out += ":" + l.first.utf8 + "|" + l.last.utf8;
        if (!l.changed.empty()) out += "~" + l.changed;
        return out;
    };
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
        for (const server::RosterLine& l : server::read_roster(c.csv)) got.push_back(describe(l));
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

TEST(ServerJson, FlatObjectsOnly) {
    auto o = server::parse_flat_object(R"( {"name" : "A\u00e9\"\\", "n": 12, "device":"x"} )");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->at("name"), "A\xc3\xa9\"\\");
    EXPECT_EQ(o->at("n"), "12");
    for (const char* bad : {"", "{", "[]", "{\"a\":{}}", "{\"a\":[1]}", "{\"a\":\"b\"} x", "{\"a\":\"\\ud800\"}",
                            "{\"a\":\"tab\there\"}", "{a:1}"})
        EXPECT_FALSE(server::parse_flat_object(bad)) << bad;
    EXPECT_EQ(server::json_string("<a href=\"x\">&\n"), "\"\\u003ca href=\\\"x\\\"\\u003e\\u0026\\n\"");
    // A byte that is not UTF-8 (a name from an old file) still gives JSON.
    EXPECT_EQ(server::json_string("Zo\xeb"), "\"Zo\xef\xbf\xbd\"");
    EXPECT_FALSE(server::parse_flat_object("{\"a\":\"Zo\xeb\"}"));
}

} // namespace
