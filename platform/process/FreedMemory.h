#pragma once
// The heap's freed memory handed back to the system.

namespace plat {

// Returns the pages of the heap that hold nothing any more, so that what is still resident
// is what the process uses. Costs a few milliseconds per hundred megabytes.
void ReleaseFreedMemory();

} // namespace plat
