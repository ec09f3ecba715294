#pragma once

#include <stdexcept>

namespace vantorel {

/// A saved workspace, layout or tab request that is not in the expected form; the message is
/// the sentence that names the problem.
class WorkspaceFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace vantorel
