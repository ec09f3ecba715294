#pragma once

namespace vantorel {

/// Hands the memory freed inside the allocator's heaps back to the system, after a large load
/// let go of far more than it keeps: the allocator otherwise holds it as the process's own.
/// Takes some milliseconds for a large heap; call it off the UI thread.
void returnFreedMemory();

} // namespace vantorel
