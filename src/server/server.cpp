// SPDX-License-Identifier: GPL-3.0-or-later
// The school server's HTTP side. The HTTP library's header is included here
// and in no other file of the program, so a change elsewhere never rebuilds
// against it.
#include "server/server.h"

#include <sodium.h>

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "records/records_bytes.h"
#include "report/report.h"
#include "server/json.h"
#include "server/names.h"
#include "server/server_files.h"

namespace server {
namespace {

constexpr size_t BODY_LIMIT = 64 * 1024;
constexpr size_t RECORDS_LIMIT = 4096;
constexpr int FAILURE_LIMIT = 5;
constexpr int64_t FAILURE_WINDOW = 15 * 60;
constexpr size_t DEVICE_LIMIT = 128;
constexpr size_t CLASS_NAME_LIMIT = 60;
constexpr size_t TEACHER_NAME_LIMIT = 64;
constexpr size_t PASSWORD_LIMIT = 1024;

const char* const WRONG_PASSWORD = "Wrong name or password.";

std::string base64url(const unsigned char* bytes, size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string random_token(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return base64url(raw.data(), raw.size());
}

// Tokens are kept only as their hash: a copy of the database opens no session.
std::string token_hash(const std::string& purpose, const std::string& token) {
    unsigned char out[32];
    const std::string in = purpose + ":" + token;
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(in.data()), in.size(), nullptr, 0);
    return base64url(out, sizeof out);
}

bool same_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void send_json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& text) {
    send_json(res, status, "{\"error\":" + json_string(text) + "}");
}

bool parse_number(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 15) return false;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

// A class name: any characters of UTF-8 text but control characters.
bool valid_text(const std::string& text, size_t limit) {
    if (text.empty() || text.size() > limit) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return is_utf8(text);
}

std::string child_json(const ChildRow& c, bool with_group) {
    std::string out = "{\"child\":" + std::to_string(c.child) + ",\"first\":" + json_string(c.first) +
                      ",\"last\":" + json_string(c.last);
    if (with_group) out += ",\"group\":" + std::to_string(c.group);
    return out + ",\"slot\":" + std::to_string(c.slot) + "}";
}

std::string cookie_value(const httplib::Request& req, const std::string& name) {
    const std::string cookies = req.get_header_value("Cookie");
    size_t i = 0;
    while (i < cookies.size()) {
        size_t end = cookies.find(';', i);
        if (end == std::string::npos) end = cookies.size();
        std::string part = cookies.substr(i, end - i);
        const size_t start = part.find_first_not_of(' ');
        part = start == std::string::npos ? "" : part.substr(start);
        if (part.compare(0, name.size() + 1, name + "=") == 0) return part.substr(name.size() + 1);
        i = end + 1;
    }
    return "";
}

const char* content_type_of(const std::string& name) {
    const auto ends = [&](const char* ext) {
        const size_t n = std::strlen(ext);
        return name.size() >= n && name.compare(name.size() - n, n, ext) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".wasm")) return "application/wasm";
    if (ends(".webmanifest")) return "application/manifest+json";
    if (ends(".json")) return "application/json";
    if (ends(".png")) return "image/png";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".ico")) return "image/x-icon";
    if (ends(".txt")) return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool read_whole_file(const std::string& path, std::string& out) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The HTTP library listens with a queue of five connections waiting to be
// accepted; a class whose thirty tablets start at once would overflow it and
// wait a second for the retry. The queue is made long enough for a school.
class HttpServer : public httplib::Server {
public:
    bool widen_backlog() { return ::listen(svr_sock_, 1024) == 0; }
};

} // namespace

PasswordCost interactive_password_cost() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

bool start_crypto() { return sodium_init() >= 0; }

std::string hash_password(const std::string& password, PasswordCost cost) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), cost.ops, cost.memory) != 0) return "";
    return out;
}

struct SchoolServer::Impl {
    Store& store;
    ServerOptions options;
    HttpServer http;
    std::string dummy_hash;        // checked for unknown names, so they take as long
    std::mutex dummy_mutex;
    std::mutex report_mutex;

    Impl(Store& s, ServerOptions o) : store(s), options(std::move(o)) {
        if (!options.clock) options.clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
        if (!options.failure_pause)
            options.failure_pause = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
        const int threads = std::max(2, options.threads);
        http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        http.set_payload_max_length(BODY_LIMIT);
        // Headers and body go out as they are written, not held back for
        // the client's acknowledgement.
        http.set_tcp_nodelay(true);
        http.set_keep_alive_timeout(5);
        http.set_read_timeout(10);
        http.set_write_timeout(10);
        http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"X-Frame-Options", "DENY"}});
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string why = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                why = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "tallybrook-server: %s\n", why.c_str());
            send_error(res, 503, "The server cannot reach its records just now. Try again in a moment.");
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            switch (res.status) {
            case 404: send_error(res, 404, "Not found."); break;
            case 413: send_error(res, 413, "The request is too large."); break;
            case 400: send_error(res, 400, "The request is malformed."); break;
            default: send_error(res, res.status, "The request cannot be served."); break;
            }
        });
        routes();
    }

    int64_t now() { return options.clock(); }

    // --- the children's side -------------------------------------------------

    std::optional<ClassRow> play_class(const httplib::Request& req, httplib::Response& res) {
        auto k = store.class_by_code(req.matches[1]);
        if (!k) send_error(res, 404, "There is no class at this address. Ask your teacher for the class address.");
        return k;
    }

    int group_of(const httplib::Request& req, size_t at) {
        int64_t g = 0;
        parse_number(req.matches[at], g);
        return static_cast<int>(g);
    }

    void routes() {
        const std::string code = "/api/play/([A-Za-z0-9_-]{1,64})";
        const std::string group = code + "/groups/([0-9]{1,6})";

        http.Get(code, [this](const httplib::Request& req, httplib::Response& res) {
            auto k = play_class(req, res);
            if (!k) return;
            std::string body = "{\"class\":" + json_string(k->name) + ",\"children\":[";
            bool first = true;
            for (const ChildRow& c : store.children(k->id)) {
                body += (first ? "" : ",") + child_json(c, true);
                first = false;
            }
            send_json(res, 200, body + "]}");
        });

        http.Post(group + "/lease", [this](const httplib::Request& req, httplib::Response& res) {
            auto k = play_class(req, res);
            if (!k) return;
            const auto body = parse_flat_object(req.body);
            if (!body || !body->count("device") || body->at("device").empty() ||
                body->at("device").size() > DEVICE_LIMIT)
                return send_error(res, 400, "The request needs the device's id.");
            const auto grant = store.take_lease(k->id, group_of(req, 2), body->at("device"), random_token(24), now());
            if (grant.result == LeaseResult::no_group) return send_error(res, 404, "There is no such group.");
            if (grant.result == LeaseResult::busy)
                return send_error(res, 409, "This group is playing on another device.");
            send_json(res, 200, "{\"lease\":" + json_string(grant.token) + ",\"version\":" +
                                    std::to_string(grant.version) + ",\"expires_in\":" +
                                    std::to_string(LEASE_SECONDS) + "}");
        });

        http.Delete(group + "/lease", [this](const httplib::Request& req, httplib::Response& res) {
            auto k = play_class(req, res);
            if (!k) return;
            store.release_lease(k->id, group_of(req, 2), req.get_header_value("Tallybrook-Lease"));
            res.status = 204;
        });

        http.Get(group + "/records", [this](const httplib::Request& req, httplib::Response& res) {
            auto k = play_class(req, res);
            if (!k) return;
            const int g = group_of(req, 2);
            if (!store.lease_is_live(k->id, g, req.get_header_value("Tallybrook-Lease"), now()))
                return send_error(res, 423, "lease");
            const auto records = store.records(k->id, g);
            if (!records) return send_error(res, 404, "There is no such group.");
            res.set_header("Tallybrook-Version", std::to_string(records->version));
            res.set_header("Cache-Control", "no-store");
            res.set_content(records->bytes, "application/octet-stream");
        });

        http.Put(group + "/records", [this](const httplib::Request& req, httplib::Response& res) {
            auto k = play_class(req, res);
            if (!k) return;
            if (!records_body_ok(req, res)) return;
            int64_t base = 0;
            if (!parse_number(req.get_header_value("Tallybrook-Base-Version"), base))
                return send_error(res, 400, "The save needs the version it was based on.");
            const auto answer = store.save_records(k->id, group_of(req, 2), req.get_header_value("Tallybrook-Lease"),
                                                   base, req.body, now());
            switch (answer.result) {
            case SaveResult::saved: return send_json(res, 200, "{\"version\":" + std::to_string(answer.version) + "}");
            case SaveResult::stale:
                return send_json(res, 409, "{\"error\":\"stale\",\"version\":" + std::to_string(answer.version) + "}");
            case SaveResult::lease: return send_error(res, 423, "lease");
            case SaveResult::no_group: return send_error(res, 404, "There is no such group.");
            }
        });

        http.Post(group + "/history", [this](const httplib::Request& req, httplib::Response& res) {
            auto k = play_class(req, res);
            if (!k) return;
            if (!store.add_history(k->id, group_of(req, 2), req.get_header_value("Tallybrook-Lease"), req.body, now()))
                return send_error(res, 423, "lease");
            res.status = 204;
        });

        teacher_routes();

        // The web page: the files of the site directory and of its folders
        // one deep, by name (no name starts with a dot, so none climbs out),
        // compressed when the browser takes it and the build made a
        // compressed copy.
        http.Get("/((?:[A-Za-z0-9_-][A-Za-z0-9._-]{0,100}/)?[A-Za-z0-9_-][A-Za-z0-9._-]{0,100})?",
                 [this](const httplib::Request& req, httplib::Response& res) {
            std::string name = req.matches[1];
            if (name.empty()) name = "index.html";
            const std::string path = options.site_dir + "/" + name;
            std::string bytes;
            const std::string accepted = req.get_header_value("Accept-Encoding");
            if (accepted.find("br") != std::string::npos && read_whole_file(path + ".br", bytes)) {
                res.set_header("Content-Encoding", "br");
                res.set_header("Vary", "Accept-Encoding");
            } else if (accepted.find("gzip") != std::string::npos && read_whole_file(path + ".gz", bytes)) {
                res.set_header("Content-Encoding", "gzip");
                res.set_header("Vary", "Accept-Encoding");
            } else if (!read_whole_file(path, bytes)) {
                return send_error(res, 404, "Not found.");
            }
            // The page and its service worker are looked at each time, so a
            // new version reaches the classroom.
            if (name == "index.html" || name == "sw.js" || name == "teacher.html")
                res.set_header("Cache-Control", "no-cache");
            if (res.has_header("Content-Encoding")) {
                // Given as a provider of known length, which the HTTP
                // library sends as it is rather than compressing it again.
                auto data = std::make_shared<std::string>(std::move(bytes));
                res.set_content_provider(data->size(), content_type_of(name),
                                         [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                             sink.write(data->data() + offset, length);
                                             return true;
                                         });
            } else {
                res.set_content(bytes, content_type_of(name));
            }
        });
    }

    bool records_body_ok(const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > RECORDS_LIMIT) {
            send_error(res, 413, "A records file is smaller than this.");
            return false;
        }
        const std::vector<uint8_t> bytes(req.body.begin(), req.body.end());
        if (decoded_size(bytes) != TABLE_SIZE || !is_records_file(bytes)) {
            send_error(res, 400, "This is not a records file.");
            return false;
        }
        return true;
    }

    // --- the teacher's side --------------------------------------------------

    std::string csrf_for(const std::string& session_token) { return token_hash("csrf", session_token); }

    std::optional<TeacherRow> teacher(const httplib::Request& req, httplib::Response& res, bool changes) {
        const std::string token = cookie_value(req, "tb_session");
        std::optional<TeacherRow> t;
        if (!token.empty()) t = store.session_teacher(token_hash("session", token), now());
        if (!t) {
            send_error(res, 401, "Please sign in.");
            return std::nullopt;
        }
        if (changes && !same_text(req.get_header_value("X-CSRF-Token"), csrf_for(token))) {
            send_error(res, 403, "This page is out of date. Reload it and try again.");
            return std::nullopt;
        }
        return t;
    }

    std::string address_of(const httplib::Request& req) {
        // Behind the reverse proxy on this machine, the proxy says who asked.
        if (req.remote_addr == "127.0.0.1" || req.remote_addr == "::1") {
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            if (!forwarded.empty()) {
                const size_t comma = forwarded.rfind(',');
                std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
                last.erase(0, last.find_first_not_of(' '));
                if (!last.empty()) return last.substr(0, 64);
            }
        }
        return req.remote_addr;
    }

    bool check_password(const std::string& password, const std::string& stored) {
        return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        const auto body = parse_flat_object(req.body);
        if (!body || !body->count("name") || !body->count("password"))
            return send_error(res, 400, "The sign-in needs a name and a password.");
        const std::string& name = body->at("name");
        const std::string& password = body->at("password");
        if (name.size() > TEACHER_NAME_LIMIT || password.size() > PASSWORD_LIMIT)
            return send_error(res, 401, WRONG_PASSWORD);
        const std::string address = address_of(req);
        const int64_t t = now();
        const auto failures = store.recent_failures(name, address, t - FAILURE_WINDOW);
        if (failures.by_name >= FAILURE_LIMIT || failures.by_address >= FAILURE_LIMIT) {
            const int64_t wait = std::max<int64_t>(1, failures.oldest + FAILURE_WINDOW - t);
            res.set_header("Retry-After", std::to_string(wait));
            return send_error(res, 429, "Too many wrong passwords. Try again in " +
                                            std::to_string((wait + 59) / 60) + " minutes.");
        }
        const auto stored = store.teacher_password(name);
        bool right;
        if (stored) {
            right = check_password(password, stored->second);
        } else {
            {
                std::lock_guard<std::mutex> lock(dummy_mutex);
                if (dummy_hash.empty()) dummy_hash = hash_password(random_token(16), options.password_cost);
            }
            check_password(password, dummy_hash);
            right = false;
        }
        if (!right) {
            store.add_failure(name, address, t);
            options.failure_pause();
            return send_error(res, 401, WRONG_PASSWORD);
        }
        store.clear_failures(name);
        const std::string token = random_token(32);
        store.add_session(token_hash("session", token), stored->first.id, t);
        std::string cookie = "tb_session=" + token + "; HttpOnly; SameSite=Strict; Path=/; Max-Age=" +
                             std::to_string(SESSION_SECONDS);
        if (options.secure_cookies || req.get_header_value("X-Forwarded-Proto") == "https") cookie += "; Secure";
        res.set_header("Set-Cookie", cookie);
        send_json(res, 200, "{\"name\":" + json_string(stored->first.name) + ",\"csrf\":" +
                                json_string(csrf_for(token)) + "}");
    }

    int64_t class_id_of(const httplib::Request& req) {
        int64_t id = 0;
        parse_number(req.matches[1], id);
        return id;
    }

    void not_found_class(httplib::Response& res) { send_error(res, 404, "There is no such class."); }

    std::string class_json(const ClassRow& k) {
        std::string out = "{\"id\":" + std::to_string(k.id) + ",\"name\":" + json_string(k.name) +
                          ",\"code\":" + json_string(k.code) + ",\"groups\":[";
        const int64_t t = now();
        for (size_t i = 0; i < k.groups.size(); ++i) {
            const GroupRow& g = k.groups[i];
            out += (i ? ",{" : "{") + std::string("\"group\":") + std::to_string(g.group) +
                   ",\"version\":" + std::to_string(g.version) + ",\"lease\":";
            if (g.lease)
                out += "{\"device\":" + json_string(g.lease->device) +
                       ",\"expires_in\":" + std::to_string(std::max<int64_t>(0, g.lease->expires - t)) + "}";
            else
                out += "null";
            out += ",\"children\":[";
            for (size_t c = 0; c < g.children.size(); ++c) out += (c ? "," : "") + child_json(g.children[c], false);
            out += "]}";
        }
        return out + "]}";
    }

    // The names of a records file, as the roster keeps them.
    static std::vector<std::pair<std::string, std::string>> file_names(const std::string& bytes) {
        StudentTable table{};
        decode_table(std::vector<uint8_t>(bytes.begin(), bytes.end()), table);
        std::vector<std::pair<std::string, std::string>> names;
        for (const StudentRecord& r : table.records) {
            if (record_is_empty(r))
                names.emplace_back("", "");
            else
                names.emplace_back(pc_text_to_utf8(r.first_name, NAME_SIZE), pc_text_to_utf8(r.last_name, NAME_SIZE));
        }
        return names;
    }

    void teacher_routes() {
        using Req = httplib::Request;
        using Res = httplib::Response;
        const std::string klass = "/api/teacher/classes/([0-9]{1,15})";
        const std::string group = klass + "/groups/([0-9]{1,6})";

        http.Post("/api/teacher/login", [this](const Req& req, Res& res) { login(req, res); });

        http.Post("/api/teacher/logout", [this](const Req& req, Res& res) {
            if (!teacher(req, res, true)) return;
            store.drop_session(token_hash("session", cookie_value(req, "tb_session")));
            res.set_header("Set-Cookie", "tb_session=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0");
            res.status = 204;
        });

        http.Get("/api/teacher/session", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            send_json(res, 200, "{\"name\":" + json_string(t->name) + ",\"csrf\":" +
                                    json_string(csrf_for(cookie_value(req, "tb_session"))) + "}");
        });

        http.Get("/api/teacher/classes", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            std::string body = "[";
            for (const ClassRow& k : store.classes(t->id))
                body += std::string(body.size() > 1 ? "," : "") + "{\"id\":" + std::to_string(k.id) +
                        ",\"name\":" + json_string(k.name) + ",\"code\":" + json_string(k.code) +
                        ",\"children\":" + std::to_string(k.children) + "}";
            send_json(res, 200, body + "]");
        });

        http.Post("/api/teacher/classes", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            const auto body = parse_flat_object(req.body);
            if (!body || !body->count("name")) return send_error(res, 400, "The class needs a name.");
            std::string name = body->at("name");
            if (!valid_text(name, CLASS_NAME_LIMIT))
                return send_error(res, 400, "A class name is 1 to 60 characters of text.");
            unsigned char raw[16];
            randombytes_buf(raw, sizeof raw);
            const auto made = store.add_class(t->id, name, base64url(raw, sizeof raw), now());
            send_json(res, 201, "{\"id\":" + std::to_string(made.first) + ",\"code\":" + json_string(made.second) + "}");
        });

        http.Get(klass, [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            const auto k = store.class_detail(t->id, class_id_of(req), now());
            if (!k) return not_found_class(res);
            send_json(res, 200, class_json(*k));
        });

        http.Delete(klass, [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            if (!store.delete_class(t->id, class_id_of(req))) return not_found_class(res);
            res.status = 204;
        });

        http.Post(klass + "/roster", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            const std::vector<RosterLine> lines = read_roster(req.body);
            std::vector<NewChild> names;
            std::string changed, refused;
            for (const RosterLine& l : lines) {
                if (!l.refused.empty()) {
                    refused += std::string(refused.empty() ? "" : ",") + "{\"line\":" + std::to_string(l.line) +
                               ",\"text\":" + json_string(l.text) + ",\"why\":" + json_string(l.refused) + "}";
                    continue;
                }
                if (!l.changed.empty())
                    changed += std::string(changed.empty() ? "" : ",") + "{\"line\":" + std::to_string(l.line) +
                               ",\"from\":" + json_string(l.from) + ",\"to\":" + json_string(l.to) +
                               ",\"why\":" + json_string(l.changed) + "}";
                names.push_back({l.first.pc, l.last.pc});
            }
            const auto added = store.add_children(t->id, class_id_of(req), names, now());
            if (!added) return not_found_class(res);
            std::string body = "{\"added\":[";
            for (size_t i = 0; i < added->size(); ++i) body += (i ? "," : "") + child_json((*added)[i], true);
            send_json(res, 200, body + "],\"changed\":[" + changed + "],\"refused\":[" + refused + "]}");
        });

        http.Post(klass + "/children", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            const auto body = parse_flat_object(req.body);
            if (!body || !body->count("first")) return send_error(res, 400, "The child needs a first name.");
            const CheckedName first = check_name(body->at("first"), true);
            const CheckedName last = check_name(body->count("last") ? body->at("last") : "", false);
            if (!first.ok) return send_error(res, 400, "The first name cannot be used: " + first.refused + ".");
            if (!last.ok) return send_error(res, 400, "The last name cannot be used: " + last.refused + ".");
            const auto added = store.add_children(t->id, class_id_of(req), {{first.pc, last.pc}}, now());
            if (!added) return not_found_class(res);
            send_json(res, 201, child_json(added->at(0), true));
        });

        http.Delete(klass + "/children/([0-9]{1,15})", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            int64_t child = 0;
            parse_number(req.matches[2], child);
            if (!store.delete_child(t->id, class_id_of(req), child, now()))
                return send_error(res, 404, "There is no such child in this class.");
            res.status = 204;
        });

        http.Post(group + "/release", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            if (!store.drop_lease(t->id, class_id_of(req), group_of(req, 2)))
                return send_error(res, 404, "There is no such group.");
            res.status = 204;
        });

        http.Get(group + "/records", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            if (!store.class_detail(t->id, class_id_of(req), now())) return not_found_class(res);
            const auto records = store.records(class_id_of(req), group_of(req, 2));
            if (!records) return send_error(res, 404, "There is no such group.");
            res.set_header("Content-Disposition", "attachment; filename=\"TLYBRECS.DAT\"");
            res.set_header("Tallybrook-Version", std::to_string(records->version));
            res.set_header("Cache-Control", "no-store");
            res.set_content(records->bytes, "application/octet-stream");
        });

        http.Put(group + "/records", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, true);
            if (!t) return;
            if (!records_body_ok(req, res)) return;
            const auto version =
                store.upload_records(t->id, class_id_of(req), group_of(req, 2), req.body, file_names(req.body), now());
            if (!version) return send_error(res, 404, "There is no such group.");
            send_json(res, 200, "{\"version\":" + std::to_string(*version) + "}");
        });

        http.Get(klass + "/records.tar", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            const auto k = store.class_detail(t->id, class_id_of(req), now());
            if (!k) return not_found_class(res);
            std::vector<ArchiveFile> files;
            for (const GroupRow& g : k->groups) {
                const auto records = store.records(k->id, g.group);
                if (records)
                    files.push_back({"group-" + std::to_string(g.group) + "/TLYBRECS.DAT", records->bytes, records->saved});
            }
            res.set_header("Content-Disposition", "attachment; filename=\"records.tar\"");
            res.set_header("Cache-Control", "no-store");
            res.set_content(ustar_archive(files), "application/x-tar");
        });

        http.Get(klass + "/report", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            const auto k = store.class_detail(t->id, class_id_of(req), now());
            if (!k) return not_found_class(res);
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
                return send_error(res, 400, "The report is html, csv or text.");
            }
            std::vector<RecordsReport> reports;
            for (const GroupRow& g : k->groups) {
                const auto records = store.records(k->id, g.group);
                if (!records) continue;
                const std::string history = store.history(k->id, g.group);
                std::lock_guard<std::mutex> lock(report_mutex);
                reports.push_back(records_report_from_bytes(
                    k->name + ", group " + std::to_string(g.group),
                    std::vector<uint8_t>(records->bytes.begin(), records->bytes.end()),
                    static_cast<std::time_t>(records->saved), history));
            }
            std::string text;
            {
                std::lock_guard<std::mutex> lock(report_mutex);
                text = format_report(reports, f);
            }
            res.set_header("Cache-Control", "no-store");
            if (f == ReportFormat::csv) res.set_header("Content-Disposition", "attachment; filename=\"report.csv\"");
            res.set_content(text, type);
        });

        http.Get(klass + "/qr.svg", [this](const Req& req, Res& res) {
            const auto t = teacher(req, res, false);
            if (!t) return;
            const auto k = store.class_detail(t->id, class_id_of(req), now());
            if (!k) return not_found_class(res);
            const bool https = options.secure_cookies || req.get_header_value("X-Forwarded-Proto") == "https";
            std::string host = req.get_header_value("Host");
            if (host.empty() || host.find_first_of("\"<>'& ") != std::string::npos) host = "localhost";
            const std::string address = (https ? "https://" : "http://") + host + "/?class=" + k->code;
            const std::string svg = qr_svg(address);
            if (svg.empty()) return send_error(res, 500, "The code could not be made.");
            res.set_header("Cache-Control", "no-store");
            res.set_content(svg, "image/svg+xml");
        });
    }
};

SchoolServer::SchoolServer(Store& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}

SchoolServer::~SchoolServer() = default;

int SchoolServer::bind(const std::string& host, int port) {
    const int bound = port == 0 ? impl_->http.bind_to_any_port(host) : impl_->http.bind_to_port(host, port) ? port : -1;
    if (bound > 0) impl_->http.widen_backlog();
    return bound;
}

bool SchoolServer::run() { return impl_->http.listen_after_bind(); }

void SchoolServer::stop() { impl_->http.stop(); }

} // namespace server
