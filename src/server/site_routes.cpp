// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's files: only regular files of the site folder and of its
// folders one deep, by name (no name starts with a dot, so none climbs out),
// and never through a symbolic link, so nothing outside the folder can be
// served whatever is placed in it. Compressed when the browser takes it and
// the build made a compressed copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "server/http_util.h"
#include "server/routes.h"

namespace server {
namespace {

const char* content_type_of(const std::string& name) {
    const auto ends = [&](const char* ext) {
        const size_t n = std::strlen(ext);
        return name.size() >= n && name.compare(name.size() - n, n, ext) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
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

// The bytes of `name` under `site`, when every step of the way is a real
// folder and the file a regular file; false otherwise.
bool read_site_file(const std::string& site, const std::string& name, std::string& out) {
    const int dir = ::open(site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    int at = dir;
    std::string rest = name;
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
        at = ::openat(dir, name.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        rest = name.substr(slash + 1);
    }
    const int fd = at < 0 ? -1 : ::openat(at, rest.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (at >= 0 && at != dir) ::close(at);
    ::close(dir);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    }
    ::close(fd);
    return ok;
}

} // namespace

void add_site_routes(httplib::Server& http, ServerContext& context) {
    const std::string site = context.options.site_dir;
    http.Get("/((?:[A-Za-z0-9_-][A-Za-z0-9._-]{0,100}/)?[A-Za-z0-9_-][A-Za-z0-9._-]{0,100})?",
             [site](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.matches[1];
        if (name.empty()) name = "index.html";
        std::string bytes;
        const std::string accepted = req.get_header_value("Accept-Encoding");
        if (accepted.find("br") != std::string::npos && read_site_file(site, name + ".br", bytes)) {
            res.set_header("Content-Encoding", "br");
            res.set_header("Vary", "Accept-Encoding");
        } else if (accepted.find("gzip") != std::string::npos && read_site_file(site, name + ".gz", bytes)) {
            res.set_header("Content-Encoding", "gzip");
            res.set_header("Vary", "Accept-Encoding");
        } else if (!read_site_file(site, name, bytes)) {
            return send_error(res, 404, "not_found", "Not found.");
        }
        // The page and its service worker are looked at each time, so a
        // new version reaches the classroom.
        if (name == "index.html" || name == "sw.js" || name == "teacher.html")
            res.set_header("Cache-Control", "no-cache");
        if (res.has_header("Content-Encoding")) {
            // Given as a provider of known length, which the HTTP library
            // sends as it is rather than compressing it again.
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

} // namespace server
