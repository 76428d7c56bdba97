#pragma once
// The byte source and sink that the inflaters of this folder read from and write to.
#include <cstddef>
#include <functional>

namespace plat::zip {

// Puts up to max bytes into buf and returns how many; 0 only at the end of the input.
using ByteSource = std::function<std::size_t(unsigned char* buf, std::size_t max)>;
// Takes the next inflated bytes; throws to stop the inflation.
using ByteSink = std::function<void(const unsigned char* data, std::size_t size)>;

} // namespace plat::zip
