/*
 * Builds a fresh emulated appliance for each test, holding lighttpd, curl and the handler
 * programs, and drives it by running serve.sh inside it. That script sources an optional prestart
 * script, starts lighttpd, polls index.html until the server answers, and then execs the command
 * it was given: one curl for post and get, or a generated script of several curls for post_all.
 * The output of curl -i is split into HttpReply values holding the status, body, parsed JSON and
 * the run's syslog. SetUp has to run before install_handler or any request, because it writes the
 * server config, the serve script and the session file the requests rely on.
 */
#include "web_server_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

// Asks the kernel for a free loopback port by binding to port 0 and reading back the port it
// picked. The socket is closed before returning, so lighttpd binds the port itself later.
int free_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool ok = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    // The socket is closed before the result is checked, so neither the success path nor the
    // failure path keeps it open.
    close(fd);
    if (!ok) {
        throw std::runtime_error("no free port");
    }
    return ntohs(address.sin_port);
}

// Because cgi.assign maps the empty extension to an empty handler, every file under /cgi-bin/ is
// run as an executable program.
std::string server_config(int port) {
    return "server.document-root = \"/var/www\"\n"
           "server.bind = \"127.0.0.1\"\n"
           "server.port = " +
           std::to_string(port) +
           "\n"
           "server.modules = ( \"mod_cgi\", \"mod_setenv\" )\n"
           // CGI programs get a clean environment: the bus of the appliance, and what sanitizer
           // builds need beside the emulated kernel.
           "setenv.add-environment = (\n"
           "    \"DBUS_SESSION_BUS_ADDRESS\" => \"unix:path=/tmp/web/bus\",\n"
           "    \"ASAN_OPTIONS\" => \"verify_asan_link_order=0\" )\n"
           "server.errorlog = \"/tmp/lighttpd.error.log\"\n"
           "server.pid-file = \"/tmp/lighttpd.pid\"\n"
           "server.max-request-size = 128\n"
           "server.upload-dirs = ( \"/tmp\" )\n"
           "mimetype.assign = ( \".html\" => \"text/html\" )\n"
           "$HTTP[\"url\"] =~ \"^/cgi-bin/\" { cgi.assign = ( \"\" => \"\" ) }\n";
}

/* Starts the server, waits until it answers, then runs the command given to it. */
std::string serve_script(int port) {
    // Each failure has its own exit status: 89 when the prestart script fails, 90 when lighttpd
    // does not start, and 91 after 200 polls of 20 ms with no answer. The prestart script is
    // sourced with "." so the variables it exports are still set in the command that exec runs.
    return "#!/bin/sh\n"
           "[ -f /tmp/web/prestart.sh ] && { . /tmp/web/prestart.sh || exit 89; }\n"
           "/usr/sbin/lighttpd -f /etc/lighttpd/tarn.conf || exit 90\n"
           "i=0\n"
           "while ! /usr/bin/curl -s -f -o /dev/null http://127.0.0.1:" +
           std::to_string(port) +
           "/index.html; do\n"
           "  i=$((i + 1)); [ $i -gt 200 ] && exit 91; usleep 20000\n"
           "done\n"
           "exec \"$@\"\n";
}

// Must match what post_all prints between requests: "echo" ends the previous reply's line and
// "echo --tarn-next-reply--" adds the marker and its newline.
constexpr const char *kReplySeparator = "\n--tarn-next-reply--\n";

// Status stays 0 and the body stays empty when the text does not start with an HTTP status line.
// The status is the three characters after the first space, so "HTTP/1.1 403 Forbidden" gives 403.
HttpReply parse_reply(const tarnsim::RunResult &run, std::string text) {
    HttpReply reply;
    reply.syslog = run.syslog;
    // A CGI answer may follow an interim "100 Continue".
    while (text.rfind("HTTP/1.1 100", 0) == 0) {
        const std::size_t end = text.find("\r\n\r\n");
        text = end == std::string::npos ? std::string() : text.substr(end + 4);
    }
    if (text.rfind("HTTP/", 0) != 0) {
        return reply;
    }
    reply.status = std::stoi(text.substr(text.find(' ') + 1, 3));
    const std::size_t end = text.find("\r\n\r\n");
    reply.body = end == std::string::npos ? std::string() : text.substr(end + 4);
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(reply.body.data(), reply.body.data() + reply.body.size(), &reply.json,
                       &errors)) {
        // A failed parse may leave a partly filled value, so it is reset to null, which is what
        // the tests check against.
        reply.json = Json::Value();
    }
    return reply;
}

} // namespace

void WebServerTest::SetUp() {
    // require_root can mark the test skipped, and then nothing is set up. Subclasses check
    // IsSkipped after calling this SetUp for the same reason.
    tarnsim::require_root();
    if (IsSkipped()) {
        return;
    }
    port = free_loopback_port();
    const std::filesystem::path build = tarnsim::build_dir();
    // The programs find the project's shared libraries at their build path.
    root.add_bind(build / "lib", (build / "lib").string(), true);
    root.add_bind("/usr/sbin/lighttpd", "/usr/sbin/lighttpd", true);
    root.add_bind("/usr/bin/curl", "/usr/bin/curl", true);
    root.write("/etc/lighttpd/tarn.conf", server_config(port));
    root.write("/tmp/web/serve.sh", serve_script(port), 0755);
    root.write("/var/www/index.html", "<html><body>up</body></html>\n");
    root.mkdir("/var/www/cgi-bin");
    // The session file is named after kToken, and post and get send the same token in the tarn_sid
    // cookie, so requests made with withSession act as the admin session.
    root.write("/var/run/tarncgi/session/" + std::string(kToken),
               "user=admin\nadmin=yes\nexpires=4102444800\n", 0600);
}

void WebServerTest::install_handler(const std::string &name) {
    root.install(tarnsim::build_dir() / "bin" / name, "/var/www/cgi-bin/" + name);
}

HttpReply WebServerTest::curl(const std::vector<std::string> &args) {
    // serve.sh comes first so that the server is up before curl runs. The -i option keeps the
    // headers in the output, which parse_reply needs for the status.
    std::vector<std::string> argv = {"/tmp/web/serve.sh", "/usr/bin/curl", "-s", "-i"};
    argv.insert(argv.end(), args.begin(), args.end());
    const tarnsim::RunResult run = root.run(argv);
    return parse_reply(run, run.out);
}

HttpReply WebServerTest::post(const std::string &handler, const std::string &form,
                              bool withSession) {
    // The form goes through a file with --data-binary so curl sends it byte for byte; "-d @file"
    // would strip newlines from the file.
    root.write("/tmp/web/body", form);
    std::vector<std::string> args = {"--data-binary", "@/tmp/web/body"};
    if (withSession) {
        args.insert(args.end(), {"-b", std::string("tarn_sid=") + kToken});
    }
    args.push_back("http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/" + handler);
    return curl(args);
}

HttpReply WebServerTest::get(const std::string &handler, const std::string &query,
                             bool withSession) {
    std::vector<std::string> args;
    if (withSession) {
        args.insert(args.end(), {"-b", std::string("tarn_sid=") + kToken});
    }
    args.push_back("http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/" + handler + "?" +
                   query);
    return curl(args);
}

// Every request runs inside one run of serve.sh, so they all reach the same server and whatever
// services the prestart script started. Each form gets its own numbered body file.
std::vector<HttpReply> WebServerTest::post_all(const std::string &handler,
                                               const std::vector<std::string> &forms) {
    std::string script;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string body = "/tmp/web/body" + std::to_string(i);
        root.write(body, forms[i]);
        // "echo; echo X" prints the separator "\nX\n".
        script += std::string(i > 0 ? "echo; echo --tarn-next-reply--\n" : "") +
                  "/usr/bin/curl -s -i --data-binary @" + body + " -b tarn_sid=" + kToken +
                  " http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/" + handler + "\n";
    }
    root.write("/tmp/web/sequence.sh", script, 0755);
    const tarnsim::RunResult run =
        root.run({"/tmp/web/serve.sh", "/bin/sh", "/tmp/web/sequence.sh"});
    std::vector<HttpReply> replies;
    std::string rest = run.out;
    // If the output holds fewer separators than forms, the remaining replies are parsed from empty
    // text and come back with status 0.
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::size_t end = rest.find(kReplySeparator);
        replies.push_back(parse_reply(run, rest.substr(0, end)));
        rest = end == std::string::npos ? std::string()
                                        : rest.substr(end + std::strlen(kReplySeparator));
    }
    return replies;
}
