// Feeds a hostile caller's byte stream to the local interpreter. Besides the
// sanitizers' checks: the cursor stays inside the window, and the status rows
// below the window are never written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/double/test_platform.h"
#include "term/interpreter.h"
#include "term/local_video.h"

namespace {

constexpr int kWindowBottom = 23;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    gw::TestPlatform platform;
    gw::LocalVideo video(platform);
    gw::LocalScreen screen(video);
    // The first byte picks the adapter and whether AVATAR is honoured.
    screen.ResetLocalScreen((data[0] & 1) != 0, (data[0] & 2) == 0);
    const std::string status(2 * gw::kScreenColumns, '\xB1');
    video.WriteDirect(status, kWindowBottom + 1, 1, 0x1B);
    const gw::ScreenMemory before = video.Memory();

    for (size_t i = 1; i < size; ++i) {
        screen.InterpretByte(data[i]);
        Require(screen.CursorRow() >= 1 && screen.CursorRow() <= kWindowBottom);
        Require(screen.CursorColumn() >= 1 && screen.CursorColumn() <= gw::kScreenColumns);
        Require(screen.MusicTextLength() <= gw::LocalScreen::kMusicTextLimit);
    }
    const size_t statusOffset = static_cast<size_t>(kWindowBottom) * gw::kScreenColumns * 2;
    for (size_t b = statusOffset; b < before.size(); ++b) Require(video.Memory()[b] == before[b]);
    return 0;
}
