#include "platform/video.h"

#include "platform/internal.h"

namespace platform {

namespace {
Video g_video;
}  // namespace

const Video& video() { return g_video; }

namespace detail {
Video& video_state() { return g_video; }
}  // namespace detail

}  // namespace platform
