/*
 * Keeps one System V semaphore per key as a lock. Get creates it at value 1 or opens the existing
 * one, and Enter and Release each call Get again before taking or giving back one unit with
 * SEM_UNDO, so the kernel returns a process's unit if it exits while holding it.
 */
#include "tarnwireless/semaphore.h"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "tarnsdk/error.h"

namespace tarnwireless::semaphore {

Semaphore::Semaphore(unsigned int key) : key_(key) {}

int Semaphore::Get(int *semid) {
    if (semid == nullptr) {
        return -1;
    }
    // IPC_EXCL leaves setting the value 1 to the creator; later callers hit EEXIST and open the
    // semaphore without a reset.
    int id = semget(static_cast<key_t>(key_), 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        if (semctl(id, 0, SETVAL, 1) != 0) {
            return -1;
        }
        *semid = id;
        return 0;
    }
    if (errno != EEXIST) {
        return -1;
    }
    id = semget(static_cast<key_t>(key_), 1, 0666);
    if (id < 0) {
        return -1;
    }
    *semid = id;
    return 0;
}

int Semaphore::Operate(short delta) {
    int semid = -1;
    if (Get(&semid) != 0) {
        return -1;
    }
    struct sembuf op {};
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = SEM_UNDO;
    while (semop(semid, &op, 1) != 0) {
        if (errno == EINTR) {
            continue;
        }
        TLIBC_LOG_ERR("semop fail semid %d errno %d", semid, errno);
        return -1;
    }
    return 0;
}

int Semaphore::Enter() {
    return Operate(-1);
}

int Semaphore::Release() {
    return Operate(1);
}

} // namespace tarnwireless::semaphore
