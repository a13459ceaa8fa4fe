#include "DecodedImages.h"

#include "Pngpack.h"
#include "config/PackFormat.h"
#include "platform/Thread.h"
#include "ui/MainWnd.h"

#include <QDir>
#include <QFontDatabase>
#include <QtDebug>

#include <future>
#include <map>
#include <mutex>
#include <string_view>

void InitLayoutResources()
{
    // The layout's pictures live in a static library; this keeps them linked in.
    Q_INIT_RESOURCE(MainWnd);
}

namespace DecodedImages {
namespace {

std::mutex keptMutex;

std::map<std::string, std::shared_future<QImage>>& Kept()
{
    static std::map<std::string, std::shared_future<QImage>> kept;
    return kept;
}

} // namespace

QImage Shared(const std::string& key, const std::function<QImage()>& decode)
{
    std::promise<QImage> promise;
    std::shared_future<QImage> result;
    bool decodeHere = false;
    {
        std::lock_guard lock(keptMutex);
        auto [it, inserted] = Kept().try_emplace(key);
        if (inserted) {
            it->second = promise.get_future().share();
            decodeHere = true;
        }
        result = it->second;
    }
    if (decodeHere) {
        try {
            promise.set_value(decode());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    return result.get();
}

QImage File(const QString& path)
{
    return Shared("file:" + path.toStdString(), [&path] {
        QImage image(path);
        if (image.isNull() && !path.isEmpty())
            qWarning("cannot read the image \"%s\"", qUtf8Printable(path));
        return image;
    });
}

std::string PackKey(std::span<const uint8_t> pack, int32_t id)
{
    const std::string_view bytes(reinterpret_cast<const char*>(pack.data()), pack.size());
    return "pack:" + std::to_string(std::hash<std::string_view>{}(bytes)) + ":" + std::to_string(pack.size()) +
           ":" + std::to_string(id);
}

void Release()
{
    std::lock_guard lock(keptMutex);
    Kept().clear();
}

struct Prefetch::Worker : platform::TThread
{
    Worker() : TThread(false) { StartIfRunning(); }
    ~Worker() override { TerminateAndWait(); }

    void Execute() override
    {
        try {
            // The background first: the back layer waits for it, while the controls' small
            // pictures are as quickly decoded by the window's thread as by this one.
            TPngPack pack;
            if (pack.TryLoad(kPackResourceId))
                Shared(PackKey(pack.Bytes(), kBackgroundImageId), [&pack] {
                    QImage image;
                    pack.GetImage(kBackgroundImageId, image);
                    return image;
                });
            // The system's font list is read once per process, on first use: here rather than
            // on the window's thread, which needs it next for the skin's fonts.
            QFontDatabase::families();
            InitLayoutResources();
            const QDir layout(QStringLiteral(":/layout"));
            for (const QString& name : layout.entryList(QDir::Files)) {
                if (Terminated())
                    return;
                File(layout.filePath(name));
            }
        } catch (...) {
            // Whoever needs the picture decodes it again and reports the failure in its place.
        }
    }
};

Prefetch::Prefetch() : worker(std::make_unique<Worker>()) {}

Prefetch::~Prefetch()
{
    Finish();
}

void Prefetch::Finish()
{
    if (!worker)
        return;
    worker.reset();
    Release();
}

} // namespace DecodedImages
