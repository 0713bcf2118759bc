// The OpenEXR header check run before the OpenEXR library sees a file. It
// walks the file as the format lays it out (magic number, version and flags,
// then each header's name / type / size / value attributes up to the empty
// name, a multi-part file's headers up to the empty header, then the chunk
// offset tables) and refuses, with PictureError naming the file and the
// reason, anything the library would size an allocation from without the
// file holding the data:
//  - every attribute's value fits in the rest of the file, and the typed
//    attributes the library reads by their content (channel list, preview,
//    string vector, fixed-size values) take exactly their declared size, so
//    that the library's walk and this one stay in step;
//  - channel lists are well formed and of at most kExrMaxChannels channels;
//    the data window is within the picture limits; tile sizes, compression
//    and line order are known values;
//  - the chunk offset tables, one block's decoded bytes and the whole
//    picture's decoded bytes can come from the file at the compression's
//    largest expansion.
// Read: single-part scanline and tiled files, and multi-part files whose
// parts are all scanline or tiled images (the library reads the first).
// Refused: deep data, other part types, unknown versions and flags, ID
// manifest attributes (the library misreads their size).
// Attributes of types the library does not know are fine when they fit.
// Any thread may call it; it only reads the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/codecs/kc_internal.h"

namespace kestrum::codecs::detail {

inline constexpr uint32_t kExrMaxChannels = 1024;

// Throws PictureError("cannot read <path>: <reason>") unless the file behind
// `in` passes the checks above. Leaves the file position anywhere.
void CheckExrHeader(const std::string& path, const InFile& in);

}  // namespace kestrum::codecs::detail
