/*
 * Runs one administration request. The constructor loads the request, and Process authenticates,
 * dispatches on "action" to the overridable load and apply handlers, and ends with an error answer
 * if no handler wrote one. Form errors are recorded and later turned into the JSON error body. One
 * lazily opened lock file serves both ExLock and ShLock.
 */
#include "tarncgi/server_form_handler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "tarncgi/admin_session.h"

namespace {

constexpr const char *kFrameworkLock = "/var/run/tarncgi/form.lock";

Json::Value error_body(const char *section, const char *key) {
    Json::Value body(Json::objectValue);
    body["success"] = false;
    body["errinfo"]["sec"] = section;
    body["errinfo"]["key"] = key;
    return body;
}

} // namespace

ServerFormHandler::ServerFormHandler(const char * /*name*/) {
    // Reading the request here means that later LoadRequest calls only return the stored result.
    WebMan::LoadRequest();
}

ServerFormHandler::~ServerFormHandler() {
    // Closing the descriptor also releases any flock held on it.
    if (frameworkLockFd_ >= 0) {
        close(frameworkLockFd_);
    }
}

bool ServerFormHandler::Authenticate() {
    const char *cookie = std::getenv("HTTP_COOKIE");
    // The session is checked before the request itself, so a caller without a session gets 403
    // even when the request is malformed.
    if (!tarncgi::admin_session_valid(cookie != nullptr ? cookie : "", tarncgi::kSessionDir,
                                      std::time(nullptr))) {
        WebMan::WriteAnswer("403 Forbidden", error_body("error", "error_noprivilege"));
        return false;
    }
    if (!WebMan::LoadRequest()) {
        syslog(LOG_ERR, "%s:%d Bad request: %s", __FILE_NAME__, __LINE__,
               WebMan::RequestError().c_str());
        WebMan::WriteAnswer("400 Bad Request", error_body("error", "error_badrequest"));
        return false;
    }
    return true;
}

int ServerFormHandler::Process() {
    if (!Authenticate()) {
        return -1;
    }
    const std::string action = WebMan::In("action", "");
    if (action == "load") {
        HandleLoadAction();
    } else if (action == "apply") {
        HandleApplyAction();
    } else {
        // An unknown or missing action is recorded here and answered by ReportError below.
        SetFormErrInfo("common", "error_system", __LINE__);
    }
    // Every request gets an answer, even when a handler forgot to give one.
    if (!WebMan::Answered()) {
        ReportError();
    }
    return 0;
}

void ServerFormHandler::HandleLoadAction() {}

void ServerFormHandler::HandleApplyAction() {}

bool ServerFormHandler::ExLock() {
    return LockFramework(LOCK_EX);
}

bool ServerFormHandler::ShLock() {
    return LockFramework(LOCK_SH);
}

bool ServerFormHandler::LockFramework(int operation) {
    if (frameworkLockFd_ < 0) {
        // The descriptor is opened once and kept, so a second call makes flock switch the same
        // lock between shared and exclusive. O_NOFOLLOW refuses a link at the lock path.
        frameworkLockFd_ = open(kFrameworkLock, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    return frameworkLockFd_ >= 0 && flock(frameworkLockFd_, operation) == 0;
}

void ServerFormHandler::SetFormErrInfo(const char *section, const char *key, int line) {
    hasFormErr_ = true;
    errSection_ = section != nullptr ? section : "";
    errKey_ = key != nullptr ? key : "";
    errLine_ = line;
}

void ServerFormHandler::ReportError() {
    // Without a recorded form error, the answer falls back to common/error_system with no line.
    Json::Value body = hasFormErr_ ? error_body(errSection_.c_str(), errKey_.c_str())
                                   : error_body("common", "error_system");
    if (hasFormErr_) {
        body["errinfo"]["line"] = errLine_;
    }
    WebMan::WriteAnswer(nullptr, body);
}

void ServerFormHandler::ReportSuccess(const Json::Value &data) {
    Json::Value body(Json::objectValue);
    body["success"] = true;
    body["data"] = data;
    WebMan::WriteAnswer(nullptr, body);
}
