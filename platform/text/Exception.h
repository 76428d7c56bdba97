#pragma once
// The layer's exception class: every operation that "raises" throws one of these.
#include <QString>
#include <exception>
#include <string>

namespace plat {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A file that exists but cannot be opened.
class FileOpenError : public Exception {
public:
    using Exception::Exception;
};

// A file that does not exist where one was required.
class FileNotFoundError : public Exception {
public:
    using Exception::Exception;
};

// A settings write that did not reach the file.
class IniWriteError : public Exception {
public:
    using Exception::Exception;
};

} // namespace plat
