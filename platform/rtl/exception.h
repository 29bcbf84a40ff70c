// The runtime's exception classes. Everything the system raises derives from rtl::Exception (and so
// from std::exception); EAbort is the silent abort that cancels an action without a message.
#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const char* Message() const noexcept { return what(); }
};

// Cancels the current action; handlers and the error form let it pass without showing anything.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Raised by the text-to-number and text-to-date conversions.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Throws the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace rtl
