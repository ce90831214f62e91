#pragma once

#include <QString>
#include <exception>
#include <string>
#include <utility>

namespace kelvara {

// Base of every error the program raises itself. `text()` is the form shown in toasts and
// appended to log lines.
class Error : public std::exception {
public:
    explicit Error(QString message);
    const char* what() const noexcept override { return utf8_.c_str(); }
    const QString& message() const { return message_; }
    virtual QString text() const { return message_; }

private:
    QString message_;
    std::string utf8_;
};

// The program's own failures: "Exception: " followed by the message.
class AppException : public Error {
public:
    using Error::Error;
    QString text() const override { return QStringLiteral("Exception: ") + message(); }
};

// A value of the wrong JSON type where a string was required.
class TypeError : public Error {
public:
    using Error::Error;
};

// A file-system operation that failed; the message is the platform's description.
// `systemError` is the errno behind it, 0 when there is none.
class FileSystemError : public Error {
public:
    explicit FileSystemError(QString message, int systemError = 0)
        : Error(std::move(message)), systemError_(systemError) {}
    int systemError() const { return systemError_; }

private:
    int systemError_ = 0;
};

// An entry that is no regular file (a FIFO, a socket, a device, a folder): nothing is read
// from it, since reading one can wait for ever or never end.
class NotRegularFileError : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// Text that could not be decoded (JSON, UTF-8). The message never quotes the input.
class FormatError : public Error {
public:
    using Error::Error;
    QString text() const override { return QStringLiteral("FormatException: ") + message(); }
};

// An argument the callee refuses, such as a password that cannot form an AES key.
class InvalidArgument : public Error {
public:
    using Error::Error;
    QString text() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// The text form of any caught failure, as log lines and toasts show it.
QString errorText(const std::exception& e);
QString errorText(const std::exception_ptr& e);

} // namespace kelvara
