/* A stand-in for the status daemon on the real server socket path, answering each request in
 * a chosen way from its own thread. */
#ifndef HWCTRL_TEST_FAKE_VEXAD_H
#define HWCTRL_TEST_FAKE_VEXAD_H

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "hwctrl/vexad_connector.h"
#include "unique_fd.h"

namespace vexadtest {

enum class Answer {
    Status,       /* the status record with the given byte 34 */
    Silent,       /* never answers */
    Short,        /* 100 bytes */
    Long,         /* 600 bytes */
    ServerError,  /* iConnectReturn 1 */
    WrongNumber,  /* answers another request number */
    ShortRecord,  /* a status record of 20 bytes */
    ForeignFirst, /* another socket sends a forged reply first, then the real one follows */
    ForeignOnly,  /* only the other socket answers */
};

class FakeVexad {
  public:
    FakeVexad(Answer answer, unsigned char statusByte34 = 0);
    ~FakeVexad();
    FakeVexad(const FakeVexad &) = delete;
    FakeVexad &operator=(const FakeVexad &) = delete;

    /* Requests received so far (waits briefly for one in flight). */
    std::vector<VEXAD_CONNECTOR_MSG_IN> requests();
    /* Sizes of the datagrams received. */
    std::vector<long> sizes();

  private:
    void serve();
    void answer(const VEXAD_CONNECTOR_MSG_IN &request);

    Answer answer_;
    unsigned char statusByte34_;
    tarnsdk::UniqueFd fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<VEXAD_CONNECTOR_MSG_IN> requests_;
    std::vector<long> sizes_;
    std::thread thread_;
};

} // namespace vexadtest

#endif
