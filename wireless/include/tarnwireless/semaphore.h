/* Cross-process lock of one modem's AT channel: a System V semaphore set of one semaphore,
 * keyed by the modem's interface id. SEM_UNDO gives the lock back when a holder dies. */
#ifndef TARNWIRELESS_SEMAPHORE_H
#define TARNWIRELESS_SEMAPHORE_H

namespace tarnwireless::semaphore {

class Semaphore {
  public:
    explicit Semaphore(unsigned int key);

    /* Id of the set (created with value 1 when it did not exist): 0, or -1. */
    int Get(int *semid);
    /* Takes the lock, waiting for it: 0 or -1. */
    int Enter();
    /* Gives it back: 0 or -1. */
    int Release();

  private:
    int Operate(short delta);

    unsigned int key_;
};

} // namespace tarnwireless::semaphore

#endif
