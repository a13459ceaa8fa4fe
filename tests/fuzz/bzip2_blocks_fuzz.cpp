// The block splitter fed an arbitrary stream in chunks of a size the input picks. Whatever it is
// given it must not fail, and for any input that libbz2 decodes as one stream, the pieces joined
// again must decode to the same bytes: a splitter that loses or shifts a bit breaks that.
#include "FuzzSupport.h"

#include "Bzip2Blocks.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const size_t kChunks[] = {1, 3, 7, 4096};
    const size_t chunk = kChunks[data[0] % 4];
    const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    Bzip2Blocks blocks;
    std::vector<Bzip2Piece> pieces;
    Bzip2Piece piece;
    for (size_t pos = 0; pos < stream.size(); pos += chunk) {
        blocks.Add(stream.data() + pos, std::min(chunk, stream.size() - pos));
        while (blocks.Take(piece))
            pieces.push_back(piece);
    }
    const bool ended = blocks.Finish();
    while (blocks.Take(piece))
        pieces.push_back(piece);

    std::string whole;
    if (!DecodeBzip2Stream(stream, whole) || pieces.empty())
        return 0;
    fuzz::Check(ended, "a stream that decodes has its end where its bytes end");
    std::vector<const Bzip2Piece*> all;
    for (const Bzip2Piece& p : pieces)
        all.push_back(&p);
    std::string joined;
    fuzz::Check(DecodeBzip2Stream(Bzip2PieceStream(blocks.Level(), all, blocks.StreamCrc()), joined),
                "the pieces joined decode");
    fuzz::Check(joined == whole, "the pieces joined give the stream's bytes");
    return 0;
}
