/* A real web server in a fresh emulated appliance: lighttpd on a free loopback port runs the
 * handler programs as CGI programs, and curl inside the appliance sends the requests. */
#ifndef TARN_WEBHANDLERS_WEB_SERVER_FIXTURE_H
#define TARN_WEBHANDLERS_WEB_SERVER_FIXTURE_H

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_root.h"

struct HttpReply {
    int status = 0; /* HTTP status; 0 when no answer came */
    std::string body;
    Json::Value json; /* the body parsed, null when it is not JSON */
    std::vector<tarnsim::SyslogRecord> syslog;
};

class WebServerTest : public testing::Test {
  protected:
    static constexpr const char *kToken = "5f1c0a7e9b2d4c6f8a1e3b5d7c9f0a2b4c6d8e0f";

    void SetUp() override;

    /* Installs a handler program of this build as "/cgi-bin/<name>". */
    void install_handler(const std::string &name);
    /* A POST of the form text to the handler; with the administrator session unless told
     * otherwise. */
    HttpReply post(const std::string &handler, const std::string &form, bool withSession = true);
    HttpReply get(const std::string &handler, const std::string &query, bool withSession = true);
    /* Several POSTs in one run of the server, one after the other (so a later request sees
     * what an earlier one left behind in running services). */
    std::vector<HttpReply> post_all(const std::string &handler,
                                    const std::vector<std::string> &forms);
    /* Any curl command line after the server is up (its arguments, without curl itself). */
    HttpReply curl(const std::vector<std::string> &args);

    tarnsim::SimRoot root;
    int port = 0;
};

#endif
