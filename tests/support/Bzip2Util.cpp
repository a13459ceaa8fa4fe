/*
 * Makes bzip2 test data with chosen properties and takes replies of joined streams apart again.
 * Both content makers draw from a seeded mt19937, so equal size and seed give equal bytes. The
 * splitter decodes one stream after another, each with a new decoder, and reports damage in its
 * result, while a failed compression or decoder start throws.
 */
#include "Bzip2Util.h"

#include <bzlib.h>

#include <random>
#include <stdexcept>

std::string Bzip2Compress(std::string_view data, int blockSize)
{
    // bzip2 asks for room for the input plus 1% plus 600 bytes; the one byte more makes up for the
    // division rounding down. 250 bytes get 250 + 2 + 601 = 853.
    std::string out(data.size() + data.size() / 100 + 601, '\0');
    auto length = static_cast<unsigned int>(out.size());
    int rc = BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                                      static_cast<unsigned int>(data.size()), blockSize, 0, 0);
    if (rc != BZ_OK)
        throw std::runtime_error("BZ2_bzBuffToBuffCompress failed: " + std::to_string(rc));
    out.resize(length);
    return out;
}

std::string MostlyLetters(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(random() % 7 == 0 ? random() : 'a' + random() % 3);
    return s;
}

std::string ChanceMarkerContent(size_t size, unsigned seed)
{
    // After the 16-bit map of used ranges come the maps of ranges 0, 1 and 2 (bytes 0..47):
    // 0x3141, 0x5926, 0x5359 bit by bit, the 48-bit pattern.
    static constexpr unsigned char kValues[] = {2,  3,  7,  9,  15, 17, 19, 20, 23, 26,
                                                29, 30, 33, 35, 38, 39, 41, 43, 44, 47};
    std::mt19937 random(seed);
    std::string s(size, '\0');
    // 0 is not in the table, so the first draw is accepted whatever it is.
    unsigned char previous = 0;
    for (char& c : s) {
        // No byte repeats its neighbour, so the encoder's run-length step adds no other value.
        unsigned char value;
        do
            value = kValues[random() % sizeof kValues];
        while (value == previous);
        c = static_cast<char>(previous = value);
    }
    return s;
}

Bzip2Objects SplitBzip2Objects(std::string_view body)
{
    Bzip2Objects result;
    size_t pos = 0;
    while (pos < body.size() && body.substr(pos, 3) == "BZh") {
        bz_stream strm{};
        if (BZ2_bzDecompressInit(&strm, 0, 0) != BZ_OK)
            throw std::runtime_error("BZ2_bzDecompressInit failed");
        strm.next_in = const_cast<char*>(body.data() + pos);
        strm.avail_in = static_cast<unsigned int>(body.size() - pos);
        std::string object;
        char buffer[65536];
        int rc;
        // A full buffer may hide more output, so it goes round again even without input. BZ_OK
        // with the input used up and room left in the buffer means a stream cut short.
        do {
            strm.next_out = buffer;
            strm.avail_out = sizeof buffer;
            rc = BZ2_bzDecompress(&strm);
            object.append(buffer, sizeof buffer - strm.avail_out);
        } while (rc == BZ_OK && (strm.avail_in > 0 || strm.avail_out == 0));
        // With 500 bytes in body, pos 200 and 180 left unread, this stream took 120 and the next
        // starts at 320.
        size_t consumed = body.size() - pos - strm.avail_in;
        BZ2_bzDecompressEnd(&strm);
        if (rc != BZ_STREAM_END) {
            // Objects decoded before the damage stay in the result; rest stays empty.
            result.broken = true;
            return result;
        }
        result.objects.push_back(std::move(object));
        pos += consumed;
    }
    result.rest = std::string(body.substr(pos));
    return result;
}
