// A small MPEG-1 Layer I writer for test files: no encoder of this layer is packaged here.
//
// It skips the analysis filter bank and writes sub-band samples directly: band-limited noise
// under a slow envelope, in the four lowest bands of the left channel and in bands 1 to 4 of
// the right, 8 bits a sample at 384 kbit/s in stereo mode. Any Layer I decoder turns that into
// stereo audio that differs on each side and never repeats, which is what a test of lengths,
// seeks and reads needs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QFile>
#include <QString>

namespace testsupport {

class BitWriter {
public:
    void put(uint32_t value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> b) & 1) bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    void padTo(size_t bytes) { bytes_.resize(bytes, 0), used_ = bytes * 8; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// The number of Layer I frames (384 samples each) that hold `seconds` at `rate`.
inline int layer1Frames(int rate, double seconds) { return int(std::ceil(rate * seconds / 384.0)); }

// Writes `path`; rate is 32000, 44100 or 48000. False when the file cannot be written.
inline bool writeLayer1(const QString& path, int rate, double seconds)
{
    constexpr int kBitrate = 384000, kBitrateIndex = 12, kBits = 8, kAllocation = kBits - 1;
    constexpr int kBands = 32, kChannels = 2, kBlock = 12;
    const int rateIndex = rate == 44100 ? 0 : rate == 48000 ? 1 : rate == 32000 ? 2 : -1;
    if (rateIndex < 0) return false;
    auto used = [](int ch, int band) { return ch == 0 ? band < 4 : band >= 1 && band <= 4; };

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    uint32_t noise = 12345;
    auto next = [&] {
        noise = noise * 1664525u + 1013904223u;
        return double(int32_t(noise)) / 2147483648.0;
    };
    const int slotsRest = 12 * kBitrate % rate;
    int rest = 0;
    const int frames = layer1Frames(rate, seconds);
    for (int frame = 0; frame < frames; ++frame) {
        rest += slotsRest;
        const bool pad = rest >= rate;
        if (pad) rest -= rate;
        const size_t size = size_t(12 * kBitrate / rate + (pad ? 1 : 0)) * 4;

        BitWriter w;
        w.put(0xFFF, 12);  // sync
        w.put(1, 1);       // MPEG-1
        w.put(3, 2);       // Layer I
        w.put(1, 1);       // no CRC
        w.put(kBitrateIndex, 4);
        w.put(uint32_t(rateIndex), 2);
        w.put(pad ? 1 : 0, 1);
        w.put(0, 1);  // private
        w.put(0, 2);  // stereo
        w.put(0, 2);  // mode extension
        w.put(0, 4);  // copyright, original, emphasis
        for (int band = 0; band < kBands; ++band)
            for (int ch = 0; ch < kChannels; ++ch) w.put(used(ch, band) ? kAllocation : 0, 4);

        // the frame's samples and the smallest scale factor that holds each band's peak
        double x[kChannels][kBands][kBlock] = {};
        int scale[kChannels][kBands] = {};
        const double t = frame * 384.0 / rate;
        for (int ch = 0; ch < kChannels; ++ch)
            for (int band = 0; band < kBands; ++band) {
                if (!used(ch, band)) continue;
                const double envelope = 0.08 + 0.06 * std::sin(2 * M_PI * (0.7 + 0.6 * ch) * t + band);
                double peak = 0;
                for (int s = 0; s < kBlock; ++s) {
                    x[ch][band][s] = envelope * next();
                    peak = std::max(peak, std::abs(x[ch][band][s]));
                }
                int i = 0;
                while (i < 62 && 2.0 * std::exp2(-(i + 1) / 3.0) >= peak) ++i;
                scale[ch][band] = i;
            }
        for (int band = 0; band < kBands; ++band)
            for (int ch = 0; ch < kChannels; ++ch)
                if (used(ch, band)) w.put(uint32_t(scale[ch][band]), 6);
        // a sample is one of 2^n - 1 levels spread evenly over (-1, 1) of its scale factor
        constexpr int levels = (1 << kBits) - 1;
        for (int s = 0; s < kBlock; ++s)
            for (int band = 0; band < kBands; ++band)
                for (int ch = 0; ch < kChannels; ++ch) {
                    if (!used(ch, band)) continue;
                    const double v = x[ch][band][s] / (2.0 * std::exp2(-scale[ch][band] / 3.0));
                    const long code = std::lround((v * levels + levels - 1) / 2.0);
                    w.put(uint32_t(std::clamp<long>(code, 0, levels - 1)), kBits);
                }
        w.padTo(size);
        const auto& b = w.bytes();
        if (f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) != qint64(b.size())) return false;
    }
    return f.flush();
}

}  // namespace testsupport
