// Raw deflate (no zlib or gzip frame) for the arrays of the page of `vexcld view`, which a
// browser inflates with DecompressionStream("deflate-raw"): greedy LZ77 over a 32 KiB window,
// each block with Huffman codes of its own.
#ifndef VEXCLD_TOOLS_DEFLATE_H
#define VEXCLD_TOOLS_DEFLATE_H

#include <string>
#include <string_view>

namespace vexcld::tool {

std::string DeflateRaw(std::string_view bytes);

}  // namespace vexcld::tool

#endif
