#pragma once
// The bzip2 decoder of the receive path, owning the library's stream state.
#include "Decoder.h"

#include <memory>

class Bzip2Decoder : public Decoder
{
public:
    Bzip2Decoder();
    ~Bzip2Decoder() override;
    Bzip2Decoder(const Bzip2Decoder&) = delete;
    Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

    bool Start() override;
    void End() override;
    bool Active() const override;
    void Feed(const char* data, size_t size) override;
    size_t InputLeft() const override;
    // BZ_DATA_ERROR_MAGIC is Foreign; an ended stream answers BZ_PARAM_ERROR.
    Result Take(char* out, size_t capacity, size_t& produced) override;
    int Code() const override { return code; }
    int64_t TotalIn() const override;

private:
    struct State;
    std::unique_ptr<State> state;
    int code = 0;
};
