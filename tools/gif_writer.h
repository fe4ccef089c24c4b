// Writes the headless screen as an animated GIF with the saver's sixteen
// colours. Frames follow the virtual clock; GIF delays are whole hundredths
// of a second, so each delay is taken from absolute times and the rounding
// never adds up over a long animation.
#ifndef KESTRANE_TOOLS_GIF_WRITER_H
#define KESTRANE_TOOLS_GIF_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

class GifWriter {
public:
    struct Options {
        int scale = 1;         // each output pixel stands for scale x scale screen pixels
        int frameLimit = 0;    // 0: no limit
        int minFrameMs = 20;   // viewers stretch shorter delays; shorter pictures merge into the next
    };

    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Returns an error text, empty on success.
    std::string Open(const std::string& path, int screenWidth, int screenHeight, const Options& options);
    // The screen from `atMs` on (0x00RRGGBB, screenWidth x screenHeight).
    void Show(const uint32_t* screen, uint64_t atMs);
    // Ends the last picture at `atMs` and closes the file.
    std::string Close(uint64_t atMs);

    int FramesWritten() const { return framesWritten_; }
    bool Full() const { return options_.frameLimit > 0 && framesWritten_ >= options_.frameLimit; }

private:
    void Reduce(const uint32_t* screen, std::vector<uint8_t>* out) const;
    void Emit(uint64_t endMs);

    GifFileType* gif_ = nullptr;
    Options options_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pending_;  // the picture waiting for its end time
    uint64_t pendingStartMs_ = 0;
    bool havePending_ = false;
    std::vector<uint8_t> written_;  // the picture a viewer shows now
    std::vector<uint8_t> scratch_;
    int framesWritten_ = 0;
    std::string error_;
};

#endif
