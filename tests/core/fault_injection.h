#pragma once

// Makes the next matching system call of a note write fail, for the lifetime of the object,
// as a failing disk would: the C library's write, fsync, close and rename are replaced in the
// test program by versions that pass through unless armed. Only calls on the hidden temporary
// file of a save are touched, so Qt and the test itself are never affected.

namespace kelvara::test {

enum class FaultyCall { Write, ShortWrite, Fsync, Close, Rename };

class InjectedFault {
public:
    InjectedFault(FaultyCall call, int error);
    ~InjectedFault();
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;

    // How many times the fault was delivered.
    int hits() const;
};

} // namespace kelvara::test
