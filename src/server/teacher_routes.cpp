// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's side: classes and their rosters, the children's leases, the
// records files for the desktop (three children to a file), the report and
// the class address. Every class is looked up with its teacher, so another
// teacher's class is not found.
#include <set>
#include <string>
#include <vector>

#include <sodium.h>

#include "records/records_bytes.h"
#include "report/report.h"
#include "server/http_util.h"
#include "server/names.h"
#include "server/records_check.h"
#include "server/routes.h"
#include "server/server_files.h"
#include "server/tokens.h"

namespace server {
namespace {

constexpr size_t CLASS_NAME_LIMIT = 60;

// The lease is JSON null unless the row carries a live one; its expiry is sent as seconds left
// rather than as a clock time.
Json child_json(const ChildRow& c, int64_t now) {
    Json lease = nullptr;
    // The count is clamped so it never goes below zero: with expires 1000 and now 1010 the answer
    // is 0, not -10.
    if (c.lease) lease = {{"device", c.lease->device}, {"expires_in", std::max<int64_t>(0, c.lease->expires - now)}};
    return {{"child", c.child}, {"first", c.first},     {"last", c.last},   {"group", c.group},
            {"slot", c.slot},   {"version", c.version}, {"saved", c.saved}, {"lease", lease}};
}

// One Teacher serves every teacher route, and its only member is the shared context, so handlers
// running at once share nothing but that context.
struct Teacher {
    ServerContext& context;

    // The route patterns let only 1 to 15 digits through (1 to 6 for a group), so the number fits
    // an int64_t. `at` is the capture group: 1 is the class, 2 is the child or group.
    static int64_t number_at(const httplib::Request& req, size_t at) {
        int64_t n = 0;
        parse_number(req.matches[at], n);
        return n;
    }
    // A class, group or child that exists but belongs to another teacher gets these same 404
    // answers as one that does not exist, because every store call is scoped by teacher.
    static void no_class(httplib::Response& res) { send_error(res, 404, "no_class", "There is no such class."); }
    static void no_group(httplib::Response& res) { send_error(res, 404, "no_group", "There is no such group."); }
    static void no_child(httplib::Response& res) {
        send_error(res, 404, "no_child", "There is no such child in this class.");
    }

    void classes(const httplib::Request& req, httplib::Response& res) {
        // The last argument is true in each handler here that changes the store and false in each
        // that only reads it. When no teacher comes back, the handler returns and adds nothing of
        // its own to the answer.
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        Json list = Json::array();
        for (const ClassRow& k : context.store.classes(t->id))
            list.push_back({{"id", k.id}, {"name", k.name}, {"code", k.code}, {"children", k.children}});
        send_json(res, 200, list);
    }

    void new_class(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        const auto body = json_body(req);
        // A missing body or a missing name member reads as an empty name, and valid_text judges it
        // like any other name.
        const std::string name = body ? text_member(*body, "name") : "";
        if (!valid_text(name, CLASS_NAME_LIMIT))
            return send_error(res, 400, "bad_name", "A class name is 1 to 60 characters of text.");
        // The class code comes from 16 random bytes from libsodium, written as base64url. Children
        // reach the class through this code, and the class address holds it.
        unsigned char raw[16];
        randombytes_buf(raw, sizeof raw);
        const auto made = context.store.add_class(t->id, name, base64url(raw, sizeof raw), context.now());
        // The header says add_class gives nothing only when the teacher already has CLASS_LIMIT
        // classes, so that is the one refusal reported here.
        if (!made)
            return send_error(res, 409, "too_many_classes",
                              "A teacher keeps at most " + std::to_string(CLASS_LIMIT) +
                                  " classes. Delete one that is over first.");
        send_json(res, 201, {{"id", made->first}, {"code", made->second}});
    }

    void detail(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        const int64_t now = context.now();
        // `now` is read once, so every child's expires_in in this answer is counted from the same
        // moment.
        const auto k = context.store.class_detail(t->id, number_at(req, 1), now);
        if (!k) return no_class(res);
        Json groups = Json::array();
        for (const GroupRow& g : k->groups) {
            Json children = Json::array();
            for (const ChildRow& c : g.children) children.push_back(child_json(c, now));
            groups.push_back({{"group", g.group}, {"children", children}});
        }
        send_json(res, 200, {{"id", k->id}, {"name", k->name}, {"code", k->code}, {"groups", groups}});
    }

    void delete_class(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        if (!context.store.delete_class(t->id, number_at(req, 1))) return no_class(res);
        res.status = 204;
    }

    // A class list: every line is added, matched to a child the class has
    // (the same name, in either case), cut or refused, and the answer says
    // which.
    void roster(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        // read_roster gives one RosterLine for each line of the body. A line is either refused
        // with a reason, or kept, and a kept line may have been changed.
        const std::vector<RosterLine> lines = read_roster(req.body);
        std::vector<NewChild> names;
        // `taken` runs parallel to `names`: names[i] came from *taken[i]. The store reports
        // matched and full entries by their index in `names`, and this is how they are mapped back
        // to line numbers. The pointers point into `lines`, which is not resized after this point.
        std::vector<const RosterLine*> taken;
        Json changed = Json::array(), refused = Json::array();
        for (const RosterLine& l : lines) {
            if (!l.refused.empty()) {
                refused.push_back({{"line", l.line}, {"text", l.text}, {"why", l.refused}});
                continue;
            }
            // A changed line is still sent to the store, so it shows up both in `changed` and in
            // added, matched or refused.
            if (!l.changed.empty())
                changed.push_back({{"line", l.line}, {"from", l.from}, {"to", l.to}, {"why", l.changed}});
            names.push_back({l.first.pc, l.last.pc});
            taken.push_back(&l);
        }
        const auto result = context.store.add_children(t->id, number_at(req, 1), names, context.now());
        if (!result) return no_class(res);
        // The clock is read after the store call, so lease times are counted from when the answer
        // is built.
        const int64_t now = context.now();
        Json added = Json::array(), matched = Json::array();
        // A matched child whose id was added in this same call must have come from an earlier line
        // of this list. For example, "Ann Lee" listed twice: the first line adds child 7, the
        // second is matched to 7 and is reported as "in this list more than once". A match to any
        // other child was already in the class.
        std::set<int64_t> new_ids;
        for (const ChildRow& c : result->added) {
            added.push_back(child_json(c, now));
            new_ids.insert(c.child);
        }
        for (const auto& [index, c] : result->matched)
            matched.push_back({{"line", taken[index]->line},
                               {"child", child_json(c, now)},
                               {"why", new_ids.count(c.child) ? "is in this list more than once"
                                                               : "is in the class already"}});
        // Lines the store could not fit because of CHILD_LIMIT are refused alongside the lines
        // read_roster refused, each with its own reason.
        for (const size_t index : result->full)
            refused.push_back({{"line", taken[index]->line},
                               {"text", taken[index]->text},
                               {"why", "the class has " + std::to_string(CHILD_LIMIT) + " children already"}});
        send_json(res, 200, {{"added", added}, {"matched", matched}, {"changed", changed}, {"refused", refused}});
    }

    void add_child(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        const auto body = json_body(req);
        // Only the first name has to be present. An absent last name reads as "", which check_name
        // is given like any other value.
        if (!body || !body->contains("first"))
            return send_error(res, 400, "no_name", "The child needs a first name.");
        const CheckedName first = check_name(text_member(*body, "first"), true);
        const CheckedName last = check_name(text_member(*body, "last"), false);
        if (!first.ok) return send_error(res, 400, "bad_name", "The first name cannot be used: " + first.refused + ".");
        if (!last.ok) return send_error(res, 400, "bad_name", "The last name cannot be used: " + last.refused + ".");
        // Exactly one name goes in. A match means the class already has this name, and is checked
        // first. No match and nothing added means the name landed in `full`, that is, the class is
        // full.
        const auto result = context.store.add_children(t->id, number_at(req, 1), {{first.pc, last.pc}}, context.now());
        if (!result) return no_class(res);
        if (!result->matched.empty())
            return send_error(res, 409, "same_name",
                              first.utf8 + (last.utf8.empty() ? "" : " " + last.utf8) + " is in the class already.");
        if (result->added.empty())
            return send_error(res, 409, "class_full",
                              "The class has " + std::to_string(CHILD_LIMIT) + " children already.");
        // With a single name and no match, `added` holds exactly one child.
        send_json(res, 201, child_json(result->added.front(), context.now()));
    }

    void delete_child(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        if (!context.store.delete_child(t->id, number_at(req, 1), number_at(req, 2))) return no_child(res);
        res.status = 204;
    }

    void release(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        // The teacher can end a device's lease, freeing the child's record for another device
        // without waiting out LEASE_SECONDS.
        if (!context.store.drop_lease(t->id, number_at(req, 1), number_at(req, 2))) return no_child(res);
        res.status = 204;
    }

    void download(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        // The group number has at most 6 digits under its route pattern, so the cast to int keeps
        // its value.
        const auto group = context.store.group_records(t->id, number_at(req, 1), static_cast<int>(number_at(req, 2)));
        if (!group) return no_group(res);
        std::vector<std::pair<int, StudentRecord>> records;
        // Each stored place is turned back into a StudentRecord, and group_file lays the records
        // out as the desktop's records file under its fixed name.
        for (const auto& [slot, bytes] : group->records) records.emplace_back(slot, record_from_bytes(bytes));
        res.set_header("Content-Disposition", "attachment; filename=\"TLYBRECS.DAT\"");
        // no-store keeps the children's records out of browser and proxy caches.
        res.set_header("Cache-Control", "no-store");
        res.set_content(group_file(records), "application/octet-stream");
    }

    // A records file from the desktop becomes the group's children: each
    // record is checked as a device's would be, and a refused file changes
    // nothing.
    void upload(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, true);
        if (!t) return;
        // When the body is not acceptable, records_body_ok writes the answer itself.
        if (!records_body_ok(req, res)) return;
        const StudentTable table = table_from_bytes(req.body);
        std::vector<std::string> records;
        std::vector<std::pair<std::string, std::string>> names;
        for (int slot = 0; slot < STUDENT_COUNT; ++slot) {
            const StudentRecord& r = table.records[slot];
            // An empty place is passed as "" with empty names; the header's upload_group takes ""
            // as an empty place.
            if (record_is_empty(r)) {
                records.emplace_back();
                names.emplace_back();
                continue;
            }
            // Records are labelled from 1, so slot 0 is "record 1". The first refused record ends
            // the request before the store is touched, which leaves the whole file either taken or
            // not taken.
            const std::string why = record_values_problem(r, "record " + std::to_string(slot + 1));
            if (!why.empty()) return send_error(res, 422, "refused", "The file was not taken. " + why);
            records.push_back(record_bytes(r));
            // Names are stored as UTF-8, converted from the record's fixed-width (NAME_SIZE)
            // PC-character-set fields.
            names.emplace_back(pc_text_to_utf8(r.first_name, NAME_SIZE), pc_text_to_utf8(r.last_name, NAME_SIZE));
        }
        if (!context.store.upload_group(t->id, number_at(req, 1), static_cast<int>(number_at(req, 2)), records, names,
                                        context.now()))
            return no_group(res);
        res.status = 204;
    }

    void archive(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        const auto k = context.store.class_detail(t->id, number_at(req, 1), context.now());
        if (!k) return no_class(res);
        std::vector<ArchiveFile> files;
        for (const GroupRow& g : k->groups) {
            const auto group = context.store.group_records(t->id, k->id, g.group);
            // A group that gives no records is left out of the archive instead of failing the
            // whole download.
            if (!group) continue;
            std::vector<std::pair<int, StudentRecord>> records;
            for (const auto& [slot, bytes] : group->records) records.emplace_back(slot, record_from_bytes(bytes));
            // Each group becomes "group-N/TLYBRECS.DAT" inside the tar, passed along with the
            // group's saved time.
            files.push_back({"group-" + std::to_string(g.group) + "/TLYBRECS.DAT", group_file(records), group->saved});
        }
        res.set_header("Content-Disposition", "attachment; filename=\"records.tar\"");
        res.set_header("Cache-Control", "no-store");
        res.set_content(ustar_archive(files), "application/x-tar");
    }

    void report(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        const auto k = context.store.class_detail(t->id, number_at(req, 1), context.now());
        if (!k) return no_class(res);
        // With no format parameter the report is html. An unknown format is refused before any
        // group is read.
        const std::string format = req.has_param("format") ? req.get_param_value("format") : "html";
        ReportFormat f = ReportFormat::html;
        const char* type = "text/html; charset=utf-8";
        if (format == "csv") {
            f = ReportFormat::csv;
            type = "text/csv; charset=utf-8";
        } else if (format == "text") {
            f = ReportFormat::text;
            type = "text/plain; charset=utf-8";
        } else if (format != "html") {
            return send_error(res, 400, "bad_format", "The report is html, csv or text.");
        }
        std::vector<RecordsReport> reports;
        for (const GroupRow& g : k->groups) {
            const auto group = context.store.group_records(t->id, k->id, g.group);
            if (!group) continue;
            std::vector<std::pair<int, StudentRecord>> records;
            std::string history;
            for (const auto& [slot, bytes] : group->records) records.emplace_back(slot, record_from_bytes(bytes));
            for (const ChildRow& c : g.children)
                for (const std::string& line : context.store.history(c.child)) history += history_line_moved(line, 1, c.slot + 1).value_or(line);
            const std::string file = group_file(records);
            // This lock lasts only for the current group, so records_report_from_bytes and
            // format_report are only ever run here with report_mutex held.
            std::lock_guard<std::mutex> lock(context.report_mutex);
            reports.push_back(records_report_from_bytes(k->name + ", group " + std::to_string(g.group),
                                                        std::vector<uint8_t>(file.begin(), file.end()),
                                                        static_cast<std::time_t>(group->saved), history));
        }
        std::string text;
        {
            std::lock_guard<std::mutex> lock(context.report_mutex);
            // Read in a teacher's browser, perhaps in another zone than the
            // server's clock: the times name their zone.
            text = format_report(reports, f, true);
        }
        res.set_header("Cache-Control", "no-store");
        // The report is a page of its own with its style inside it and no
        // script at all: its own policy, as the report file says it.
        res.headers.erase("Content-Security-Policy");
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
        // Only the CSV report comes as a download; html and text are shown in the browser.
        if (f == ReportFormat::csv) res.set_header("Content-Disposition", "attachment; filename=\"report.csv\"");
        res.set_content(text, type);
    }

    void qr(const httplib::Request& req, httplib::Response& res) {
        const auto t = signed_in_teacher(context, req, res, false);
        if (!t) return;
        const auto k = context.store.class_detail(t->id, number_at(req, 1), context.now());
        if (!k) return no_class(res);
        std::string host = req.get_header_value("Host");
        // The Host header ends up in the address inside the SVG. If it is empty, or holds a quote,
        // angle bracket, apostrophe, ampersand or space, "localhost" is used instead, so none of
        // those characters reaches the markup.
        if (host.empty() || host.find_first_of("\"<>'& ") != std::string::npos) host = "localhost";
        const std::string address = (over_https(context, req) ? "https://" : "http://") + host + "/?class=" + k->code;
        const std::string svg = qr_svg(address);
        // qr_svg gives an empty string when it cannot make the code.
        if (svg.empty()) return send_error(res, 500, "no_code", "The code could not be made.");
        res.set_header("Cache-Control", "no-store");
        res.set_content(svg, "image/svg+xml");
    }
};

} // namespace

void add_teacher_routes(httplib::Server& http, ServerContext& context) {
    // Every route lambda captures the same shared Teacher, so it lives as long as the server keeps
    // any of these handlers.
    auto teacher = std::make_shared<Teacher>(Teacher{context});
    using Req = httplib::Request;
    using Res = httplib::Response;
    // Capture group 1 is always the class id. In `child` and `group`, group 2 is the child id or
    // the group number.
    const std::string klass = "/api/teacher/classes/([0-9]{1,15})";
    const std::string child = klass + "/children/([0-9]{1,15})";
    const std::string group = klass + "/groups/([0-9]{1,6})";
    // This turns a member of Teacher into an httplib handler that calls it on the shared object.
    const auto route = [teacher](void (Teacher::*member)(const Req&, Res&)) {
        return [teacher, member](const Req& req, Res& res) { ((*teacher).*member)(req, res); };
    };
    http.Get("/api/teacher/classes", route(&Teacher::classes));
    http.Post("/api/teacher/classes", route(&Teacher::new_class));
    http.Get(klass, route(&Teacher::detail));
    http.Delete(klass, route(&Teacher::delete_class));
    http.Post(klass + "/roster", route(&Teacher::roster));
    http.Post(klass + "/children", route(&Teacher::add_child));
    http.Delete(child, route(&Teacher::delete_child));
    http.Post(child + "/release", route(&Teacher::release));
    http.Get(group + "/records", route(&Teacher::download));
    // The same group path reads with GET and replaces the group's records with PUT.
    http.Put(group + "/records", route(&Teacher::upload));
    http.Get(klass + "/records.tar", route(&Teacher::archive));
    http.Get(klass + "/report", route(&Teacher::report));
    http.Get(klass + "/qr.svg", route(&Teacher::qr));
}

} // namespace server
