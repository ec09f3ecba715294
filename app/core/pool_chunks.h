#pragma once

#include "core/function_ref.h"

#include <cstddef>

namespace vantorel {

/// Calls `read(first, end)` for each chunk of `chunk` places from 0 to `count`: on the calling
/// thread and on up to `helpers` of the global pool's threads, taken only while they are free
/// (so a busy pool means fewer helpers, never a wait for one). Chunks come in no set order
/// across threads. Once a chunk throws, the chunks after it are left, and when every thread is
/// done the exception of the first chunk that threw is rethrown: `read` goes through its
/// chunk in order, so that is the first place that went wrong.
void forEachChunk(std::size_t count, std::size_t chunk, int helpers, FunctionRef<void(std::size_t first, std::size_t end)> read);

} // namespace vantorel
