// graphics/images/image_decode.h: PNG, JPEG and GIF file data in memory turned into 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Every decoder delivers width x height pixels 0xAARRGGBB (bytes blue, green, red, alpha), rows top to
// bottom without padding.

// Decoded pictures are refused above this many pixels (1 GiB of pixels would come from a few bytes of
// header): twice the area of the largest texture, 8192 x 8192.
constexpr int64_t kImageMaxPixels = int64_t(8192) * 8192 * 2;

// The one shared PNG decoder. Its pixels are those of the held image until PNG_FreeDecoder; while an
// image is held, PNG_LoadScaled returns it again without looking at the new data.
struct PngDecoder;

// Null with both sizes -1 when the data is not a readable PNG; useScale halves by TextureScaleDivisor.
uint32_t* PNG_LoadScaled(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut, bool useScale);
// Reads only the header; sizes divided by TextureScaleDivisor when useScale. Frees the decoder itself.
bool PNG_GetSize(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut, bool useScale);
void PNG_FreeDecoder();
// The same pixels as PNG_LoadScaled without scaling, from a decoder of its own that says nothing on the
// console, so any thread may call it. The caller frees them with std::free. Null when unreadable.
uint8_t* PNG_DecodeAlone(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut);
// Decodes the data named by the decoder record into its image buffer (ReadPNG_Header: sizes only).
bool ReadPNG(PngDecoder* decoder);
bool ReadPNG_Header(PngDecoder* decoder);

// Box-filter reduction: each destination channel is the floor of the mean of a 2 x 2 source block;
// dst may equal src.
void Image_HalveBox2x2(int32_t dstWidth, int32_t dstHeight, uint32_t* dst, int32_t srcWidth, int32_t srcHeight,
                       const uint32_t* src);

// New pixel arrays from the memory manager, owned by the caller; null for data that cannot be decoded.
uint32_t* JPEG_Decode(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut);
// The first image of the file, placed on its logical screen; the rest of the screen is transparent.
uint32_t* GIF_Decode(const uint8_t* data, size_t size, int32_t* widthOut, int32_t* heightOut);
