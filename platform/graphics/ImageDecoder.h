#pragma once
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// Decoders from encoded bytes to a premultiplied ARGB cairo image surface; each answers null when the bytes are
// not a well-formed image of its kind (never throws, never aborts).
class ImageDecoder {
public:
    static cairo_surface_t* decode(const std::string& bytes);  // by the bytes' signature
    static cairo_surface_t* decodePng(const std::string& bytes);
    static cairo_surface_t* decodeJpeg(const std::string& bytes);
    static cairo_surface_t* decodeGif(const std::string& bytes);

    // The size a PNG's header chunk declares (the first 24 bytes are enough); false when the bytes do not start
    // a PNG or the size is not acceptable.
    static bool pngHeaderSize(const std::string& bytes, int& width, int& height);

    // PNG encoding of an image surface; empty on failure.
    static std::string encodePng(cairo_surface_t* surface);

    // Largest width or height accepted, against decompression bombs.
    static constexpr int kMaxDimension = 16384;
    // Largest number of pixels accepted (64 MB of decoded pixels). The size an image declares is checked
    // before any pixel memory is allocated: a few bytes claiming a huge picture cost nothing.
    static constexpr long long kMaxPixels = 4096LL * 4096LL;
};

}  // namespace platform
