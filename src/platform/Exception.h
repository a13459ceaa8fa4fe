#pragma once
// The platform's base exception class and the kinds the engine raises. Messages are UTF-8.
#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number of the expected form.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be created or written.
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// The application's standard display of an exception that reached the top of a thread:
// a message box with the exception's message, the application's title and the error icon.
void ShowException(const std::exception& e);

} // namespace platform
