#include "platform/video.h"

#include "platform/internal.h"

namespace platform {

namespace detail {
Video g_video;
}  // namespace detail

const Video& video() { return detail::g_video; }

}  // namespace platform
