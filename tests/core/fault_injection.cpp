#include "fault_injection.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Armed {
    std::atomic<bool> on{false};
    kelvara::test::FaultyCall call{};
    int error = 0;
    std::atomic<int> hits{0};
};
Armed armed;
std::atomic<int> modeAtFirstWrite{-1};
std::atomic<int> lastTemporaryFd{-1};

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool isSaveTemporary(const char* path) {
    return path != nullptr && std::strstr(path, ".kelvara-save-") != nullptr;
}

bool fdIsSaveTemporary(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return isSaveTemporary(target);
}

bool strikes(kelvara::test::FaultyCall call, int fd) {
    return armed.on && armed.call == call && fdIsSaveTemporary(fd);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    using kelvara::test::FaultyCall;
    if (lastTemporaryFd.exchange(fd) != fd && fdIsSaveTemporary(fd)) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            modeAtFirstWrite = static_cast<int>(st.st_mode & 07777);
    }
    if (strikes(FaultyCall::ShortWrite, fd) && count > 1) {
        // Half goes through, then the device is full: the caller must notice the short count.
        armed.call = FaultyCall::Write;
        ++armed.hits;
        return next(fd, buf, count / 2);
    }
    if (strikes(FaultyCall::Write, fd)) {
        ++armed.hits;
        errno = armed.error;
        return -1;
    }
    return next(fd, buf, count);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (strikes(kelvara::test::FaultyCall::Fsync, fd)) {
        ++armed.hits;
        errno = armed.error;
        return -1;
    }
    return next(fd);
}

int close(int fd) {
    static const auto next = real<int (*)(int)>("close");
    if (strikes(kelvara::test::FaultyCall::Close, fd)) {
        ++armed.hits;
        // The descriptor is gone all the same, as after a real failed close.
        next(fd);
        errno = armed.error;
        return -1;
    }
    return next(fd);
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    if (armed.on && armed.call == kelvara::test::FaultyCall::Rename && isSaveTemporary(from)) {
        ++armed.hits;
        errno = armed.error;
        return -1;
    }
    return next(from, to);
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
    static const auto next =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    using kelvara::test::FaultyCall;
    if (armed.on && armed.call == FaultyCall::MoveEntry && !isSaveTemporary(from)) {
        ++armed.hits;
        errno = armed.error;
        return -1;
    }
    if (armed.on && isSaveTemporary(from)) {
        if (armed.call == FaultyCall::RenameNoReplace) {
            ++armed.hits;
            errno = armed.error;
            return -1;
        }
        if (armed.call == FaultyCall::NoReplaceUnsupported || armed.call == FaultyCall::Link) {
            ++armed.hits;
            errno = EINVAL;
            return -1;
        }
    }
    return next(fromFd, from, toFd, to, flags);
}

int link(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("link");
    if (armed.on && armed.call == kelvara::test::FaultyCall::Link && isSaveTemporary(from)) {
        ++armed.hits;
        errno = armed.error;
        return -1;
    }
    return next(from, to);
}

int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    const std::size_t n = std::strlen(path);
    // Once: the removal that undoes the move must still work, as it would on a real disk.
    if (armed.on && armed.call == kelvara::test::FaultyCall::UnlinkOld && armed.hits == 0 &&
        n > 4 && std::strcmp(path + n - 4, ".txt") == 0) {
        ++armed.hits;
        errno = armed.error;
        return -1;
    }
    return next(path);
}

} // extern "C"

namespace kelvara::test {

InjectedFault::InjectedFault(FaultyCall call, int error) {
    armed.call = call;
    armed.error = error;
    armed.hits = 0;
    armed.on = true;
}

InjectedFault::~InjectedFault() {
    armed.on = false;
}

int InjectedFault::hits() const {
    return armed.hits;
}

int temporaryModeAtFirstWrite() {
    return modeAtFirstWrite;
}

} // namespace kelvara::test
