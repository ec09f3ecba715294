/*
 * Asks glibc to release free heap memory; elsewhere does nothing.
 */
#include "core/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantorel {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vantorel
