/*
 * Stands in for the status daemon. The constructor removes any stale socket file, binds a datagram
 * socket on the server path and starts a thread. The thread polls every 20 ms, logs each request
 * and its true received size under a mutex, and answers those that ask for output. Each answer is
 * a reply to the client path, shaped by the chosen Answer. Tests read copies of the logs while the
 * thread runs. The destructor sets stop_, joins the thread and removes the server path, so two
 * instances must not overlap.
 */
#include "unit_vexad_fake_daemon.h"

#include <cstring>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexadtest {

namespace {

sockaddr_un address_of(const char *path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size-1 bytes keeps the last byte of the zero-initialised path as a
    // terminator, even for a long path.
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    return address;
}

void send_to_client(int fd, const void *data, std::size_t size) {
    sockaddr_un client = address_of(VEXAD_CONNECTOR_CLIENT_PATH);
    sendto(fd, data, size, 0, reinterpret_cast<sockaddr *>(&client), sizeof(client));
}

/* A reply from a socket that is not the daemon's. */
void send_forged(const VEXAD_CONNECTOR_MSG_OUT &reply) {
    // Binding its own path gives the forged datagram a sender address other than the server path.
    // Stale files are removed before binding and again after sending.
    tarnsdk::UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un self = address_of("/tmp/intruder.sock");
    unlink(self.sun_path);
    bind(fd.get(), reinterpret_cast<sockaddr *>(&self), sizeof(self));
    send_to_client(fd.get(), &reply, sizeof(reply));
    unlink(self.sun_path);
}

} // namespace

FakeVexad::FakeVexad(Answer answer, unsigned char statusByte34)
    : answer_(answer), statusByte34_(statusByte34),
      fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un server = address_of(VEXAD_CONNECTOR_SERVER_PATH);
    unlink(server.sun_path);
    // Throwing keeps a test from running against a daemon that could never receive.
    if (!fd_ || bind(fd_.get(), reinterpret_cast<sockaddr *>(&server), sizeof(server)) != 0) {
        throw std::runtime_error("cannot bind the fake status daemon");
    }
    thread_ = std::thread([this] { serve(); });
}

FakeVexad::~FakeVexad() {
    stop_ = true;
    thread_.join();
    unlink(VEXAD_CONNECTOR_SERVER_PATH);
}

std::vector<VEXAD_CONNECTOR_MSG_IN> FakeVexad::requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
}

std::vector<long> FakeVexad::sizes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return sizes_;
}

void FakeVexad::serve() {
    while (!stop_) {
        pollfd ready{fd_.get(), POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) {
            continue;
        }
        VEXAD_CONNECTOR_MSG_IN request{};
        // MSG_TRUNC makes recv return the datagram's full length even when it exceeds the request
        // struct, and that length is what sizes() reports.
        ssize_t got = recv(fd_.get(), &request, sizeof(request), MSG_TRUNC);
        {
            std::lock_guard<std::mutex> hold(mutex_);
            requests_.push_back(request);
            sizes_.push_back(got);
        }
        if (request.blNeedOutput) {
            answer(request);
        }
    }
}

void FakeVexad::answer(const VEXAD_CONNECTOR_MSG_IN &request) {
    unsigned char record[64] = {};
    record[34] = statusByte34_;
    VEXAD_CONNECTOR_MSG_OUT reply{};
    // The reply is built from a 64-byte record with byte 34 set. Short sends only its first 100
    // bytes, Long pads it to 600 bytes, and ShortRecord claims 20 data bytes, leaving byte 34
    // outside the record.
    TARNVexadCopy2MsgOut(request.iConnectNum, &reply, record, sizeof(record));
    char raw[600] = {};
    switch (answer_) {
    case Answer::Status:
        break;
    case Answer::Silent:
        return;
    case Answer::Short:
        send_to_client(fd_.get(), &reply, 100);
        return;
    case Answer::Long:
        std::memcpy(raw, &reply, sizeof(reply));
        send_to_client(fd_.get(), raw, sizeof(raw));
        return;
    case Answer::ServerError:
        reply.iConnectReturn = 1;
        break;
    case Answer::WrongNumber:
        reply.iConnectNum = request.iConnectNum + 1;
        break;
    case Answer::ShortRecord:
        reply.iDataLen = 20;
        break;
    case Answer::ForeignFirst: {
        VEXAD_CONNECTOR_MSG_OUT forged = reply;
        // Inverting the byte gives the forged reply the opposite hibernation status, so using it
        // would show in the result.
        forged.szData[34] = static_cast<char>(~statusByte34_);
        send_forged(forged);
        break;
    }
    case Answer::ForeignOnly:
        send_forged(reply);
        return;
    }
    send_to_client(fd_.get(), &reply, sizeof(reply));
}

} // namespace vexadtest
