/*
 * Builds the compressed input for codec tests in memory, so no sound files are needed. Tone makes
 * mono float samples, which EncodeMp3 and EncodeOgg turn into a complete byte stream; LongMp3
 * calls Tone itself and repeats one encoded second. The encoders' states are created, flushed and
 * freed within each call, so the functions share nothing and can be called in any order.
 */
#include "CodecTestSupport.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace AudioKitTest
{
// The phase is computed from i in double precision for every sample instead of being summed up, so
// rounding errors do not grow over long tones. Sample 0 is 0, and at 440 Hz and 44000 Hz one
// period takes 100 frames.
std::vector<float> Tone(float frequency, int rate, int frames, float amplitude)
{
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / static_cast<double>(rate)));
    return out;
}

std::vector<std::uint8_t> EncodeMp3(const std::vector<float>& mono, int rate, bool id3Tag)
{
    std::vector<std::uint8_t> out;
    if (id3Tag)
    {
        // ID3v2.3 with one 20-byte text frame; sizes are sync-safe.
        const char header[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 30};
        for (char c : header)
            out.push_back(std::uint8_t(c));
        const char frame[] = {'T', 'I', 'T', '2', 0, 0, 0, 20, 0, 0};
        for (char c : frame)
            out.push_back(std::uint8_t(c));
        // The tag size of 30 counts the 10-byte frame header and these 20 bytes, but not the tag's
        // own 10-byte header. MP3 data therefore starts at byte 40. All sizes are below 128, so
        // sync-safe and plain bytes look the same.
        out.insert(out.end(), 20, 'x');
    }
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 128);
    // Makes LAME reserve the first frame of the output for the info frame, which is filled in at
    // the end.
    lame_set_bWriteVbrTag(lame, 1);
    lame_init_params(lame);
    // 1.25 bytes per sample plus 7200 is LAME's worst case for one encode call; the rest leaves
    // room for the flush. 44100 samples give 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> buffer(mono.size() * 5 / 4 + 7200 + 16384);
    const int written = lame_encode_buffer_ieee_float(lame, mono.data(), mono.data(), static_cast<int>(mono.size()),
                                                      buffer.data(), static_cast<int>(buffer.size()));
    std::size_t at = static_cast<std::size_t>(written);
    at += static_cast<std::size_t>(lame_encode_flush(lame, buffer.data() + at, static_cast<int>(buffer.size() - at)));
    buffer.resize(at);
    // The info frame at the start carries the encoder delay and padding.
    std::vector<unsigned char> info(2880);
    // The info frame is complete only after the flush and must be fetched before lame_close. It
    // overwrites the reserved frame at the start of buffer, so the stream does not grow; 0 means
    // there is none.
    const std::size_t infoBytes = lame_get_lametag_frame(lame, info.data(), info.size());
    if (infoBytes > 0 && infoBytes <= buffer.size())
        std::memcpy(buffer.data(), info.data(), infoBytes);
    lame_close(lame);
    out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

std::vector<std::uint8_t> LongMp3(int rate, int seconds)
{
    const std::vector<float> mono = Tone(440.0f, rate, rate);
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 32);
    // An info frame would be copied along with each second and turn up again and again inside the
    // stream.
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    std::vector<unsigned char> piece(mono.size() * 5 / 4 + 7200);
    int at = lame_encode_buffer_ieee_float(lame, mono.data(), mono.data(), static_cast<int>(mono.size()), piece.data(),
                                           static_cast<int>(piece.size()));
    at += lame_encode_flush(lame, piece.data() + at, static_cast<int>(piece.size()) - at);
    lame_close(lame);
    piece.resize(static_cast<std::size_t>(at));
    std::vector<std::uint8_t> out;
    out.reserve(piece.size() * static_cast<std::size_t>(seconds));
    // At 32 kbit/s a second takes about 4000 bytes, so 600 seconds are about 2.4 MB. Encoder delay
    // and whole frames make each piece slightly longer than a second.
    for (int i = 0; i < seconds; ++i)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

std::vector<std::uint8_t> EncodeOgg(const std::vector<float>& mono, int rate)
{
    std::vector<std::uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, rate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number tells apart streams that share one file; with a single stream a fixed one
    // is enough, and it keeps the output repeatable.
    ogg_stream_init(&stream, 1234);
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    // A Vorbis decoder needs the three headers in this order. The flush below closes their last
    // page, because audio has to begin on a fresh page.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    auto emit = [&](ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0)
        emit(page);
    std::size_t at = 0;
    bool done = false;
    while (!done)
    {
        const int count = static_cast<int>(std::min<std::size_t>(1024, mono.size() - at));
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            std::memcpy(buffer[0], mono.data() + at, static_cast<std::size_t>(count) * sizeof(float));
            at += static_cast<std::size_t>(count);
        }
        // A count of 0 tells the encoder that the input has ended. 2500 samples go in as 1024,
        // 1024 and 452, and a fourth turn reports the 0; empty input reports it at once.
        vorbis_analysis_wrote(&dsp, count);
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    emit(page);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        // Writes out what is left when no end page appeared, and makes sure that the loop ends.
        if (count == 0 && !done)
        {
            while (ogg_stream_flush(&stream, &page) != 0)
                emit(page);
            done = true;
        }
    }
    // Frees in reverse order of setup; info goes last because dsp refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
} // namespace AudioKitTest
