/* Base class of the web administration handlers: one object per request, built in main. The
 * framework checks the administrator session, dispatches load and apply requests, and writes
 * the JSON answers. */
#ifndef TARNCGI_SERVER_FORM_HANDLER_H
#define TARNCGI_SERVER_FORM_HANDLER_H

#include <json/json.h>

#include <string>

#include "tarncgi/web_man.h"

class ServerFormHandler {
  public:
    explicit ServerFormHandler(const char *name);
    ServerFormHandler(const ServerFormHandler &) = delete;
    ServerFormHandler &operator=(const ServerFormHandler &) = delete;

    /* Authenticates, then calls HandleLoadAction() for "action=load" and HandleApplyAction() for
     * "action=apply"; anything else is answered with an error. 0 when the request was served. */
    virtual int Process();
    virtual void HandleLoadAction();
    virtual void HandleApplyAction();
    virtual ~ServerFormHandler();
    virtual bool ExLock();
    virtual bool ShLock();
    /* True for a well-formed request of a live administrator session. Otherwise the refusal is
     * answered here and the caller writes nothing more. */
    virtual bool Authenticate();

    /* Records a form error: a message key of the web interface and a source line. */
    void SetFormErrInfo(const char *section, const char *key, int line);
    bool HasFormErr() const { return hasFormErr_; }
    void ReportError();
    void ReportSuccess(const Json::Value &data);

  private:
    bool LockFramework(int operation);

    bool hasFormErr_ = false;
    std::string errSection_;
    std::string errKey_;
    int errLine_ = 0;
    int frameworkLockFd_ = -1;
};

#endif
