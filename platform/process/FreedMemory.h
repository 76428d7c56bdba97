#pragma once
// The heap's freed memory handed back to the system.

namespace plat {

// Returns the pages of the heap that hold nothing any more, so that what is still resident
// is what the process uses. Its cost grows with what is handed back: about 11 ms for 41 MB here.
void ReleaseFreedMemory();

} // namespace plat
