#pragma once
// Pictures decoded once per process and shared. Both window layers are built from the same layout
// and the same image pack, so each picture would be decoded twice; and decoding them ahead, on a
// second thread while the windows are made, takes the decoder off the way to the first run. That
// thread reads the system's font list too.
// Any thread.
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Registers the layout's pictures (":/layout/..."), which live in a static library.
void InitLayoutResources();

namespace DecodedImages {

// QImage(path), decoded once.
QImage File(const QString& path);
// decode() run once per key; what it returns or throws is handed to every caller of that key.
QImage Shared(const std::string& key, const std::function<QImage()>& decode);
// A key for the image id of a pack whose entries are the given bytes.
std::string PackKey(std::span<const uint8_t> pack, int32_t id);
// Drops the pictures kept, once the windows hold their own copies.
void Release();

// Decodes the layout's pictures and the pack's background on a thread of its own until
// destroyed; what it has decoded is found by File and Shared. Failures are left to the caller
// that needs the picture.
class Prefetch
{
public:
    Prefetch();
    ~Prefetch();
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;
    // Waits for the thread and drops what is kept.
    void Finish();

private:
    struct Worker;
    std::unique_ptr<Worker> worker;
};

} // namespace DecodedImages
