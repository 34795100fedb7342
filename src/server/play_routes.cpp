// SPDX-License-Identifier: GPL-3.0-or-later
// The children's side: a class's names by its code, and each child's record
// under a lease of their own. A device plays one child: it is given a
// records file whose first record is that child, and hands back only that
// child's progress, which is checked before it is kept.
#include <algorithm>
#include <string>
#include <vector>

#include "records/history.h"
#include "records/records_bytes.h"
#include "server/http_util.h"
#include "server/records_check.h"
#include "server/routes.h"
#include "server/tokens.h"

namespace server {
namespace {

// The upper bound, in bytes, on the device id accepted when taking a lease.
constexpr size_t DEVICE_LIMIT = 128;

// These messages are shown to a child. Every route answers NO_CLASS with a 404 when the class code
// is unknown.
const char* const NO_CLASS = "There is no class at this address. Ask your teacher for the class address.";
const char* const NO_CHILD = "This name is not in the class any more. Go back to the names.";
const char* const LEASE_LAPSED = "This device is no longer playing this child. Go back to the names.";

// Holds the handlers for the children's routes. The shared context gives them the store and the
// clock. Each handler first resolves the class from the first URL capture and returns at once if
// play_class has already sent the 404.
struct Play {
    ServerContext& context;

    // Sends the 404 itself, so callers only need to return on an empty result.
    std::optional<ClassRow> play_class(const httplib::Request& req, httplib::Response& res) {
        auto k = context.store.class_by_code(req.matches[1]);
        if (!k) send_error(res, 404, "no_class", NO_CLASS);
        return k;
    }

    // The child id comes from the second URL capture. The route pattern allows only 1 to 15
    // digits, so the value fits in an int64_t.
    static int64_t child_of(const httplib::Request& req) {
        int64_t id = 0;
        parse_number(req.matches[2], id);
        return id;
    }

    // The lease token travels in a request header. A request without it gives an empty string.
    static std::string lease_of(const httplib::Request& req) { return req.get_header_value("Tallybrook-Lease"); }

    // Lists the class's children, each with id and names, so a device can offer the names to pick
    // from. No lease is needed for this.
    void names(const httplib::Request& req, httplib::Response& res) {
        const auto k = play_class(req, res);
        if (!k) return;
        Json children = Json::array();
        for (const ChildRow& c : context.store.children(k->id))
            children.push_back({{"child", c.child}, {"first", c.first}, {"last", c.last}});
        send_json(res, 200, {{"class", k->name}, {"children", children}});
    }

    void take_lease(const httplib::Request& req, httplib::Response& res) {
        const auto k = play_class(req, res);
        if (!k) return;
        const auto body = json_body(req);
        // A missing or non-JSON body counts as an empty device id and is refused with 400.
        const std::string device = body ? text_member(*body, "device") : "";
        if (device.empty() || device.size() > DEVICE_LIMIT)
            return send_error(res, 400, "no_device", "The request needs the device's id.");
        // A new random token is offered with each request. The store decides whether the child is
        // free. On success the reply carries grant.token, the record's version and LEASE_SECONDS
        // as the lease's lifetime.
        const auto grant = context.store.take_lease(k->id, child_of(req), device, random_token(24), context.now());
        if (grant.result == LeaseResult::no_child) return send_error(res, 404, "no_child", NO_CHILD);
        if (grant.result == LeaseResult::busy)
            return send_error(res, 409, "playing_elsewhere",
                              "This name is playing on another device. Finish there first, or ask the teacher.");
        send_json(res, 200, {{"lease", grant.token}, {"version", grant.version}, {"expires_in", LEASE_SECONDS}});
    }

    void release(const httplib::Request& req, httplib::Response& res) {
        const auto k = play_class(req, res);
        if (!k) return;
        // Answers 204 whatever the store did with the lease, so releasing an unknown lease looks
        // the same to the device as releasing a held one.
        context.store.release_lease(k->id, child_of(req), lease_of(req));
        res.status = 204;
    }

    void records(const httplib::Request& req, httplib::Response& res) {
        const auto k = play_class(req, res);
        if (!k) return;
        // The record is returned only while the lease is valid at context.now(); otherwise the
        // reply is 423.
        const auto record = context.store.leased_record(k->id, child_of(req), lease_of(req), context.now());
        if (!record) return send_error(res, 423, "lease_lapsed", LEASE_LAPSED);
        // The version is sent so that the device can name it as its base when it saves.
        res.set_header("Tallybrook-Version", std::to_string(record->version));
        res.set_header("Cache-Control", "no-store");
        // The child's stored record becomes the first place of a new file built by device_file,
        // which is what the device plays from.
        res.set_content(device_file(record_from_bytes(record->bytes)), "application/octet-stream");
    }

    void save(const httplib::Request& req, httplib::Response& res) {
        const auto k = play_class(req, res);
        if (!k) return;
        // Size and shape are checked before anything is decoded, so table_from_bytes below gets a
        // file of the expected size.
        if (!records_body_ok(req, res)) return;
        // base is the version the device received with its records. A missing or non-numeric
        // header refuses the save.
        int64_t base = 0;
        if (!parse_number(req.get_header_value("Tallybrook-Base-Version"), base))
            return send_error(res, 400, "no_base", "The save needs the version it was based on.");
        // Only the first record is this child's; the file's other places are
        // the device's own (a name typed at its sign-in) and are not kept.
        const StudentRecord saved = table_from_bytes(req.body).records[0];
        // The store receives the base version, the lease and a check to run on the stored and the
        // new bytes. The check's message comes back as answer.refused.
        const auto answer = context.store.save_record(
            k->id, child_of(req), lease_of(req), base, record_bytes(saved),
            [](const std::string& stored, const std::string& bytes) {
                // Both byte strings are turned back into records for device_change_problem. A
                // non-empty message refuses the save.
                return device_change_problem(record_from_bytes(stored), record_from_bytes(bytes));
            },
            context.now());
        switch (answer.result) {
        case SaveResult::saved: return send_json(res, 200, {{"version", answer.version}});
        // A stale answer carries the server's current version.
        case SaveResult::stale:
            return send_json(res, 409, {{"error", "This child's records were changed by the teacher or on another "
                                                  "device since this device took them."},
                                        {"code", "stale"},
                                        {"version", answer.version}});
        case SaveResult::refused:
            return send_error(res, 422, "refused", "The school server did not keep this save. " + answer.refused);
        case SaveResult::lease: return send_error(res, 423, "lease_lapsed", LEASE_LAPSED);
        case SaveResult::no_child: return send_error(res, 404, "no_child", NO_CHILD);
        }
    }

    // The history's lines of this child's own record (the first place of the
    // device's file), each as the program writes one; notes, lines of the
    // file's other places and anything else are left out.
    void history(const httplib::Request& req, httplib::Response& res) {
        const auto k = play_class(req, res);
        if (!k) return;
        std::vector<std::string> lines;
        size_t start = 0;
        const std::string& text = req.body;
        // Splits the body on LF. The last line may have no LF.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            HistoryLine parsed;
            // Keeps only lines shorter than HISTORY_LINE_BYTES that parse and belong to record 1,
            // each given back its newline. All other lines are dropped without an error.
            if (line.size() < HISTORY_LINE_BYTES && parse_history_line(line, parsed) && parsed.record == 1)
                lines.push_back(line + "\n");
        }
        // The selection goes to the store even when it is empty. A false answer is reported as a
        // lapsed lease.
        if (!context.store.add_history(k->id, child_of(req), lease_of(req), lines, context.now()))
            return send_error(res, 423, "lease_lapsed", LEASE_LAPSED);
        res.status = 204;
    }
};

} // namespace

// A guard shared by uploads of records files. It checks a byte limit first (413), then requires
// the decoded size to equal TABLE_SIZE and is_records_file to accept the bytes (400). On failure
// the response has already been sent.
bool records_body_ok(const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > RECORDS_LIMIT) {
        send_error(res, 413, "too_large", "A records file is smaller than this.");
        return false;
    }
    const std::vector<uint8_t> bytes(req.body.begin(), req.body.end());
    if (decoded_size(bytes) != TABLE_SIZE || !is_records_file(bytes)) {
        send_error(res, 400, "not_records", "This is not a records file.");
        return false;
    }
    return true;
}

void add_play_routes(httplib::Server& http, ServerContext& context) {
    // One shared Play is captured by every route's lambda, so all handlers use the same context.
    auto play = std::make_shared<Play>(Play{context});
    // Class codes are 1 to 64 letters, digits, underscores or dashes. This is the first capture,
    // matches[1].
    const std::string code = "/api/play/([A-Za-z0-9_-]{1,64})";
    // The child id is the second capture, matches[2].
    const std::string child = code + "/children/([0-9]{1,15})";
    using Req = httplib::Request;
    using Res = httplib::Response;
    http.Get(code, [play](const Req& req, Res& res) { play->names(req, res); });
    http.Post(child + "/lease", [play](const Req& req, Res& res) { play->take_lease(req, res); });
    http.Delete(child + "/lease", [play](const Req& req, Res& res) { play->release(req, res); });
    http.Get(child + "/records", [play](const Req& req, Res& res) { play->records(req, res); });
    http.Put(child + "/records", [play](const Req& req, Res& res) { play->save(req, res); });
    http.Post(child + "/history", [play](const Req& req, Res& res) { play->history(req, res); });
}

} // namespace server
