/*
 * Asks glibc's malloc_trim to release free heap, keeping no spare padding.
 */
#include "platform/process/FreedMemory.h"

#include <malloc.h>

namespace plat {

void ReleaseFreedMemory() {
    ::malloc_trim(0);
}

} // namespace plat
