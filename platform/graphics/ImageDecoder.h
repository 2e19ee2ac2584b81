#pragma once
#include <memory>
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

    // PNG encoding of a picture handed over in bands of rows, top to bottom (for a picture never whole in
    // memory): the same pixels as encodePng of the whole. Each band is an ARGB32 surface of the picture's width.
    class BandedPngEncoder {
    public:
        BandedPngEncoder(int width, int height);
        ~BandedPngEncoder();
        BandedPngEncoder(const BandedPngEncoder&) = delete;
        BandedPngEncoder& operator=(const BandedPngEncoder&) = delete;
        // `rows` rows of `band` from its row `firstRow` (all its rows when -1), up to the picture's height; false
        // once anything failed.
        bool addBand(cairo_surface_t* band, int firstRow = 0, int rows = -1);
        // The encoded picture once every row came; empty on failure.
        std::string finish();

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    // Largest width or height accepted, against decompression bombs.
    static constexpr int kMaxDimension = 16384;
    // Largest number of pixels accepted (64 MB of decoded pixels). The size an image declares is checked
    // before any pixel memory is allocated: a few bytes claiming a huge picture cost nothing.
    static constexpr long long kMaxPixels = 4096LL * 4096LL;
};

}  // namespace platform
