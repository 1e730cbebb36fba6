/* Request and response of the one CGI request this process serves. */
#ifndef TARNCGI_WEB_MAN_H
#define TARNCGI_WEB_MAN_H

#include <json/json.h>

#include <string>

namespace tarncgi {
class CgiRequest;
}

class WebMan {
  public:
    /* Value of a request parameter, or dflt (which may be null) when it is absent. */
    static const char *In(const char *name, const char *dflt);
    /* Raw response: the header with its content type, then a JSON body. Only the first response
     * of the process is written; later ones are dropped. */
    static void WriteHeader(const char *contentType);
    static void WriteBody(Json::Value &body);

    /* Framework side: reads the request from the CGI environment once. False when the request
     * is unusable (method, size, encoding); the reason is kept. */
    static bool LoadRequest();
    static const std::string &RequestError();
    /* Writes a whole response with an HTTP status ("403 Forbidden"; null for 200). */
    static void WriteAnswer(const char *status, const Json::Value &body);
    static bool Answered();
};

#endif
