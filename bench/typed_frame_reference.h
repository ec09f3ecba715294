#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vantorel {

/// The plain reference for reading a stream frame: simdjson's on-demand parser straight into
/// typed values, with nothing checked beyond what it checks itself. Built apart from the rest
/// of the benchmark: the on-demand parser runs only the kernel its translation unit is
/// compiled for, so this one is compiled for the machine that builds it.
class TypedFrameReader
{
public:
    TypedFrameReader(const char* text, std::size_t size);
    ~TypedFrameReader();
    TypedFrameReader(const TypedFrameReader&) = delete;
    TypedFrameReader& operator=(const TypedFrameReader&) = delete;

    /// Reads the frame; gives the number of updates read.
    std::size_t read();
    /// The name of the kernel the on-demand parser runs here.
    static std::string kernel();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vantorel
