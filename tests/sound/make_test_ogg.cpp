// tests/sound/make_test_ogg.cpp: writes a short Ogg Vorbis file of a sine tone for the streaming
// tests: make_test_ogg OUT FRAMES CHANNELS RATE.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Encodes a 440 Hz sine in blocks and moves it through three stages: samples become analysis
// blocks, blocks become packets, and packets become Ogg pages written to the output. The three
// header packets go first, then the audio, then an empty submission that ends the stream. Bad
// usage returns 2, and a failure to open, set up or close returns 1.
void WritePages(ogg_stream_state* stream, FILE* out, bool flush) {
    ogg_page page;
    // A pageout gives a page only once enough data has gathered, while a flush forces out whatever
    // is left, so the flush is kept for the headers and the end.
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        std::fwrite(page.header, 1, size_t(page.header_len), out);
        std::fwrite(page.body, 1, size_t(page.body_len), out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const long frames = std::atol(argv[2]);
    const int channels = std::atoi(argv[3]);
    const long rate = std::atol(argv[4]);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) return 1;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing here makes the audio start on a fresh page, as Ogg Vorbis requires.
    WritePages(&stream, out, true);

    // Submits count frames (0 ends the stream) and writes what the encoder gives back.
    auto submit = [&](long at, long count) {
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (long i = 0; i < count; ++i) {
                // The phase comes from the absolute frame, so the tone runs on unbroken from one
                // block to the next.
                const float value = 0.5f * std::sin(float(at + i) * 2.0f * 3.14159265f * 440.0f / float(rate));
                for (int c = 0; c < channels; ++c) buffer[c][i] = value;
            }
        }
        vorbis_analysis_wrote(&dsp, int(count));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                WritePages(&stream, out, false);
            }
        }
    };
    // 2500 frames go in as 1024, 1024 and 452.
    for (long at = 0; at < frames; at += 1024) submit(at, frames - at < 1024 ? frames - at : 1024);
    submit(frames, 0);
    WritePages(&stream, out, true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
