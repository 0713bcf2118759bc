// Shared pieces of the libFuzzer targets: each target hands its input to the
// program's own picture entry (ZTAppImageIO_LoadFromFileW) through a file of
// the right extension in a scratch folder of its own.
//
// The targets run with a memory budget of kFuzzBudget so that a picture the
// budget lets through fits in the fuzzer's memory limit; what a decoder or a
// library allocates beyond that shows up as an out-of-memory finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/zt_texture.h"

namespace kestrum::fuzz {

inline constexpr uint64_t kFuzzBudget = uint64_t(32) << 20;

// Sets the budget and creates the scratch folder (once).
void Setup();

// Writes the bytes to <scratch>/input<extension> and returns its name.
std::string WriteInput(const uint8_t* data, size_t size, const char* extension);

// A name in the scratch folder.
std::string ScratchName(const char* name);

// Loads the file through ZTAppImageIO__LoadHeightMapW at the resolution;
// a refusal (PictureError) is an expected outcome. Returns the texture or
// null; the caller releases it.
_ZTAPP_TEXTURE2D* LoadQuietly(const std::string& path, uint32_t resolution);

// Picture format of a file's first bytes: ".png", ".jpg", ".tif" or ".bmp"
// (the fallback).
const char* SniffExtension(const uint8_t* data, size_t size);

// Recomputes the CRC of every whole chunk after the PNG signature, so that
// mutations reach the chunk parsers instead of stopping at the checksum.
void FixPngChecksums(uint8_t* data, size_t size);

}  // namespace kestrum::fuzz
