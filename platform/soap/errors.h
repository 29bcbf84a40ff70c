// Errors of the SOAP runtime: conversion of scalar texts, reading XML and writing XML.
// Texts name the element or member, never a member's value.
#pragma once

#include "platform/rtl/exception.h"

namespace soap {

class ESOAPError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A scalar text (date-time, decimal, number) that does not convert.
class ESOAPConvertError : public ESOAPError {
public:
    using ESOAPError::ESOAPError;
};

// A message that cannot be read: not well-formed, not what the registry describes, over a limit.
class ESOAPReadError : public ESOAPError {
public:
    ESOAPReadError(const std::string& message, std::string element, int line)
        : ESOAPError(message), element_(std::move(element)), line_(line) {}
    const std::string& Element() const { return element_; }
    int Line() const { return line_; }

private:
    std::string element_;
    int line_;
};

// An object that cannot be written as valid XML (for example a required member without value).
class ESOAPWriteError : public ESOAPError {
public:
    using ESOAPError::ESOAPError;
};

}  // namespace soap
