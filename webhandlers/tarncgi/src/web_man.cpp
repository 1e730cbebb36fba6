/*
 * Keeps the state of the process's single CGI request in one static object. LoadRequest parses the
 * query string, and for a POST the body, only once, and every later call returns that stored
 * result. Answers go to stdout either as one WriteAnswer or as WriteHeader followed by WriteBody,
 * and the answered flag lets only the first response through.
 */
#include "tarncgi/web_man.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tarncgi/cgi_request.h"

namespace {

struct RequestState {
    bool loaded = false;
    bool usable = false;
    bool answered = false;
    tarncgi::CgiRequest request;
    bool rawBodyDue = false; /* WriteHeader wrote the header; WriteBody may follow */
    std::string error;
};

RequestState &state() {
    // This function-local static is built on first use and lives until exit, which the pointers
    // returned by In rely on.
    static RequestState instance;
    return instance;
}

std::string_view env(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

bool read_exactly(std::string &body, std::size_t length) {
    body.resize(length);
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so it loops, and reaching end of input before
    // length bytes counts as failure.
    while (done < length) {
        const ssize_t got = read(STDIN_FILENO, body.data() + done, length - done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void discard_input(std::size_t length) {
    char buffer[8192];
    while (length > 0) {
        const ssize_t got = read(STDIN_FILENO, buffer, std::min(length, sizeof(buffer)));
        if (got <= 0) {
            return;
        }
        length -= static_cast<std::size_t>(got);
    }
}

bool load_body(RequestState &s) {
    const std::string_view lengthText = env("CONTENT_LENGTH");
    std::size_t length = 0;
    // A missing CONTENT_LENGTH means there is no body. When it is present, the whole text must
    // parse as a decimal, so "12x" is refused.
    if (!lengthText.empty()) {
        const auto parsed =
            std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (parsed.ec != std::errc() || parsed.ptr != lengthText.data() + lengthText.size()) {
            s.error = "bad content length";
            return false;
        }
    }
    if (length == 0) {
        return true;
    }
    if (length > tarncgi::kMaxBodyBytes) {
        // Read it anyway, in pieces: the server hands over the whole body before it takes the
        // answer.
        discard_input(length);
        s.error = "request body too large";
        return false;
    }
    // This is a prefix match, so "application/x-www-form-urlencoded; charset=UTF-8" is accepted as
    // well.
    if (env("CONTENT_TYPE").substr(0, 33) != "application/x-www-form-urlencoded") {
        s.error = "unsupported content type";
        return false;
    }
    std::string body;
    if (!read_exactly(body, length)) {
        s.error = "short request body";
        return false;
    }
    // Body fields join the query's fields already stored in the request.
    if (!s.request.add_form_text(body)) {
        s.error = s.request.error();
        return false;
    }
    return true;
}

bool load(RequestState &s) {
    const std::string_view method = env("REQUEST_METHOD");
    if (method != "GET" && method != "POST") {
        s.error = "unsupported method";
        return false;
    }
    // The query string is parsed for a POST too, under the same size limit as a body.
    if (env("QUERY_STRING").size() > tarncgi::kMaxBodyBytes) {
        s.error = "query too large";
        return false;
    }
    if (!s.request.add_form_text(env("QUERY_STRING"))) {
        s.error = s.request.error();
        return false;
    }
    // A GET never reads the body.
    return method == "GET" || load_body(s);
}

void write_all(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string json_text(const Json::Value &value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

constexpr const char *kJsonType = "text/plain; charset=\"UTF-8\"";

} // namespace

bool WebMan::LoadRequest() {
    RequestState &s = state();
    if (!s.loaded) {
        s.loaded = true;
        s.usable = load(s);
    }
    return s.usable;
}

const std::string &WebMan::RequestError() {
    return state().error;
}

const char *WebMan::In(const char *name, const char *dflt) {
    RequestState &s = state();
    // When the request is unusable, every name yields dflt.
    if (name == nullptr || !LoadRequest()) {
        return dflt;
    }
    const std::optional<std::string_view> value = s.request.get(name);
    if (!value) {
        return dflt;
    }
    // Values are stored whole in the request, which lives as long as the process: point there.
    return value->data();
}

void WebMan::WriteHeader(const char *contentType) {
    RequestState &s = state();
    if (s.answered) {
        return;
    }
    s.answered = true;
    s.rawBodyDue = true;
    // A blank line after the Content-Type line ends the header, and a null type falls back to the
    // JSON text type.
    write_all(std::string("Content-Type: ") + (contentType != nullptr ? contentType : kJsonType) +
              "\r\n\r\n");
}

void WebMan::WriteBody(Json::Value &body) {
    RequestState &s = state();
    // Only the single WriteBody after WriteHeader writes anything; any other call does nothing.
    if (!s.rawBodyDue) {
        return;
    }
    s.rawBodyDue = false;
    write_all(json_text(body));
    std::fflush(stdout);
}

void WebMan::WriteAnswer(const char *status, const Json::Value &body) {
    RequestState &s = state();
    if (s.answered) {
        return;
    }
    s.answered = true;
    std::string header;
    if (status != nullptr) {
        // This is the CGI "Status:" header; without it, the web server sends 200.
        header = std::string("Status: ") + status + "\r\n";
    }
    write_all(header + "Content-Type: " + kJsonType + "\r\n\r\n" + json_text(body));
    std::fflush(stdout);
}

bool WebMan::Answered() {
    return state().answered;
}
