#pragma once
// The library's view of an open file: reads through a buffer of its own at
// explicit offsets, and a seek that lands inside what was read last moves
// within it instead of reading again. The library seeks to every object it
// loads; in a file of millions of small objects, neighbours share a block,
// and the library's own file stream would read one block per object.
#include <mupdf/fitz.h>

namespace extract {

// A stream over the open file `fd`, which stays the caller's: it must stay
// open until the stream is dropped, and is not closed with it. Throws like
// the library when out of memory.
fz_stream* OpenFileStream(fz_context* ctx, int fd);

}  // namespace extract
