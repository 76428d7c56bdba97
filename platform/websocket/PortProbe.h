#pragma once
// Whether a TCP port of this machine's loopback addresses is already taken.

namespace plat {

// True when something already listens on the port at 127.0.0.1 or at ::1 (a bind to it
// fails with "address in use"). Port 0 is never taken.
bool LoopbackPortTaken(int port);

} // namespace plat
