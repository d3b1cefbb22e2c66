/*
 * Maps an MPEG audio layer number to the FFmpeg codec that decodes it.
 */
#include "platform/sound/packetdecoder.h"

namespace sound {

AVCodecID codecForLayer(int layer)
{
    // Any layer other than 1 or 2, such as 3 or 0, gets MP3.
    return layer == 1 ? AV_CODEC_ID_MP1 : layer == 2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3;
}

}  // namespace sound
