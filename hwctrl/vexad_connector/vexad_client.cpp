/* One exchange with the status daemon. All clients of all processes share one client socket
 * path, so a lock file serialises them from binding to the end of the reply. The reply is taken
 * only from the daemon's socket path and from a root (or same-user) sender, within a time
 * limit, so that a stuck daemon cannot hold the lock for ever. */
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "hwctrl/vexad_connector.h"
#include "tarnsdk/error.h"
#include "unique_fd.h"

namespace {

// Five tries with a 50 ms wait between tries: four waits, about 200 ms in all, before the lock
// counts as busy.
constexpr int kLockTries = 5;
constexpr long kLockWaitNanoseconds = 50L * 1000 * 1000;
// The resumption count is shared by all waits of one lock attempt, so signals can stretch the
// total wait only five times.
constexpr int kSleepResumptions = 5;
constexpr int kReplyTimeoutMs = 5000;

// The address is zeroed and at most sizeof(sun_path) - 1 bytes are copied, so sun_path always ends
// in NUL; a longer path is cut short.
sockaddr_un address_of(const char *path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    return address;
}

/* Sleeps the retry wait; a wait cut short by a signal resumes while resumptions remain. */
void retry_wait(int &resumptions) {
    timespec wait{0, kLockWaitNanoseconds};
    timespec left{};
    // When a signal interrupts the sleep, nanosleep stores the unslept time in `left` and the loop
    // sleeps just that; once five resumptions are used, an interrupted wait simply ends early.
    while (nanosleep(&wait, &left) != 0 && errno == EINTR && resumptions < kSleepResumptions) {
        ++resumptions;
        wait = left;
    }
}

bool take_lock(int fd) {
    int resumptions = 0;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (attempt > 0) {
            retry_wait(resumptions);
        }
        // F_TLOCK does not block: it fails at once while another process holds the lock, which is
        // why take_lock does its own waiting.
        if (lockf(fd, F_TLOCK, 0) == 0) {
            return true;
        }
    }
    return false;
}

/* Milliseconds left until `deadline` on the monotonic clock, at least 0. */
int remaining_ms(const timespec &deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole-second and nanosecond differences are added separately, so a negative nanosecond part
    // is handled: deadline 10.2 s, now 9.9 s gives 1000 - 700 = 300 ms; a deadline already passed
    // gives 0, which makes poll return at once.
    long long ms =
        (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000LL;
    return ms > 0 ? static_cast<int>(ms) : 0;
}

enum class Datagram { Reply, Foreign, Malformed, Failed };

/* Receives one datagram and judges its sender and size. */
Datagram receive_one(int fd, VEXAD_CONNECTOR_MSG_OUT &out) {
    // One byte more than a reply; with MSG_TRUNC, recvmsg returns the datagram's full length even
    // past the buffer, so 100- or 600-byte datagrams both reach the size check.
    char buffer[sizeof(VEXAD_CONNECTOR_MSG_OUT) + 1];
    sockaddr_un sender{};
    // Aligned for cmsghdr and sized for exactly one credentials message.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{buffer, sizeof(buffer)};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof(sender);
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got = recvmsg(fd, &message, MSG_TRUNC | MSG_CMSG_CLOEXEC);
    if (got < 0) {
        return Datagram::Failed;
    }
    // Copied out: the control data need not be aligned for the record on every architecture.
    std::optional<ucred> credentials;
    // Credentials arrive only because exchange set SO_PASSCRED; without them `credentials` stays
    // empty and every datagram is taken as foreign.
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
            credentials.emplace();
            std::memcpy(&*credentials, CMSG_DATA(c), sizeof(ucred));
        }
    }
    // Path bytes are the address length less the header before sun_path; an unnamed sender gives 0
    // and so never counts as the daemon.
    std::size_t pathLength = message.msg_namelen > offsetof(sockaddr_un, sun_path)
                                 ? message.msg_namelen - offsetof(sockaddr_un, sun_path)
                                 : 0;
    // The prefix test alone would accept a longer path starting with the server path, so the
    // lengths must also match exactly.
    bool fromServer =
        pathLength > 0 && strncmp(sender.sun_path, VEXAD_CONNECTOR_SERVER_PATH, pathLength) == 0 &&
        std::strlen(VEXAD_CONNECTOR_SERVER_PATH) == strnlen(sender.sun_path, pathLength);
    // Only root or this process's own effective uid is accepted as the sender.
    bool trusted =
        credentials.has_value() && (credentials->uid == 0 || credentials->uid == geteuid());
    if (!fromServer || !trusted) {
        syslog(LOG_ERR,
               "%s:%d dropped a datagram from a foreign sender for vexad connector client.",
               __FILE_NAME__, __LINE__);
        return Datagram::Foreign;
    }
    // Only exactly sizeof(out) bytes is a reply: the 100- and 600-byte datagrams come back as
    // Malformed.
    if (got != static_cast<ssize_t>(sizeof(out))) {
        syslog(LOG_ERR, "%s:%d vexad connector reply of %zd bytes for vexad connector client.",
               __FILE_NAME__, __LINE__, got);
        return Datagram::Malformed;
    }
    std::memcpy(&out, buffer, sizeof(out));
    return Datagram::Reply;
}

/* Waits for the daemon's reply to request `number`; foreign datagrams are dropped. */
bool receive_reply(int fd, int number, VEXAD_CONNECTOR_MSG_OUT &out) {
    // The deadline is now plus 5 s; it is fixed once, so neither dropped datagrams nor signals
    // extend the total wait.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kReplyTimeoutMs / 1000;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The timeout is recomputed on every pass from the same deadline.
        int polled = poll(&ready, 1, remaining_ms(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the deadline passed; any poll error other than EINTR is reported as a timeout as
        // well.
        if (polled <= 0) {
            syslog(LOG_ERR, "%s:%d no reply in time for vexad connector client.", __FILE_NAME__,
                   __LINE__);
            TLIBC_ERR_SET(TLIBC_ERR_LOCK_TIMEOUT);
            return false;
        }
        switch (receive_one(fd, out)) {
        case Datagram::Reply:
            // A reply to another request number ends the exchange as a format error; it is not
            // skipped.
            if (out.iConnectNum != number) {
                syslog(LOG_ERR,
                       "%s:%d reply to request %d instead of %d for vexad connector "
                       "client.",
                       __FILE_NAME__, __LINE__, out.iConnectNum, number);
                TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
                return false;
            }
            return true;
        case Datagram::Foreign:
            // Foreign datagrams are dropped and the wait goes on until the same deadline.
            continue;
        case Datagram::Malformed:
            TLIBC_ERR_SET(TLIBC_ERR_FORMAT);
            return false;
        case Datagram::Failed:
            TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
            return false;
        }
    }
}

/* Binds the client path, sends, and receives the reply when one is wanted. */
bool exchange(int fd, const VEXAD_CONNECTOR_MSG_IN &in, VEXAD_CONNECTOR_MSG_OUT *out) {
    // Removes a client socket file left by an earlier exchange, so that bind can create it again;
    // this runs only while the lock is held.
    unlink(VEXAD_CONNECTOR_CLIENT_PATH);
    sockaddr_un client = address_of(VEXAD_CONNECTOR_CLIENT_PATH);
    int on = 1;
    // SO_PASSCRED is set before anything is sent, so every reply carries the sender credentials
    // that receive_one needs.
    if (bind(fd, reinterpret_cast<sockaddr *>(&client), sizeof(client)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0) {
        syslog(LOG_ERR, "%s:%d Fail to bind() for vexad connector client.", __FILE_NAME__,
               __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return false;
    }
    sockaddr_un server = address_of(VEXAD_CONNECTOR_SERVER_PATH);
    if (sendto(fd, &in, sizeof(in), 0, reinterpret_cast<sockaddr *>(&server), sizeof(server)) !=
        static_cast<ssize_t>(sizeof(in))) {
        syslog(LOG_ERR, "%s:%d Fail to sendto() for vexad connector client.", __FILE_NAME__,
               __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return false;
    }
    // A reply is awaited only when blNeedOutput is set; otherwise `out` may be null and is never
    // touched.
    if (in.blNeedOutput && !receive_reply(fd, in.iConnectNum, *out)) {
        syslog(LOG_ERR, "%s:%d Fail to recvfrom() for vexad connector client.", __FILE_NAME__,
               __LINE__);
        return false;
    }
    return true;
}

} // namespace

extern "C" int TARNVexadConnectorClient(VEXAD_CONNECTOR_MSG_IN *in, VEXAD_CONNECTOR_MSG_OUT *out) {
    // Rejects a null request, or a null `out` when a reply is wanted, before any socket or lock is
    // made.
    if (in == nullptr || (in->blNeedOutput && out == nullptr)) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        unlink(VEXAD_CONNECTOR_CLIENT_PATH);
        return -1;
    }
    tarnsdk::UniqueFd socketFd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socketFd) {
        syslog(LOG_ERR, "%s:%d Fail to socket() for vexad connector client.", __FILE_NAME__,
               __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
        return -1;
    }
    // Created when missing with mode 0666 as reduced by the umask; every client of every process
    // locks this same file.
    tarnsdk::UniqueFd lockFd(
        open(VEXAD_CONNECTOR_LOCK_PATH, O_RDWR | O_CREAT | O_SYNC | O_CLOEXEC, 0666));
    if (!lockFd) {
        syslog(LOG_ERR, "%s:%d Fail to open() for vexad connector client.", __FILE_NAME__,
               __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_OPEN);
        return -1;
    }
    // From here until the unlock below, this process alone binds and uses the shared client path.
    if (!take_lock(lockFd.get())) {
        syslog(LOG_ERR, "%s:%d Fail to lockf() for vexad connector client.", __FILE_NAME__,
               __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    bool done = exchange(socketFd.get(), *in, out);
    // The socket is closed and its path removed before the lock is released, so the next lock
    // holder never finds this exchange's socket still bound.
    socketFd.reset();
    unlink(VEXAD_CONNECTOR_CLIENT_PATH);
    // Released explicitly; closing lockFd at return would also drop the lock.
    lockf(lockFd.get(), F_ULOCK, 0);
    return done ? 0 : -1;
}
