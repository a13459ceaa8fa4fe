#include "ManifestFetch.h"

#include "Reporter.h"
#include "Request.h"
#include "platform/Text.h"

#include <cstdio>

// Far above the largest games' lists (about 220 bytes an entry: 300,000 entries with paths of
// 200 bytes take 96 MiB), and a bound on what an endless reply can cost: the body and its parsed copies.
constexpr size_t kManifestCap = 128u << 20;

bool FetchManifest(RunReporter& report, Request& request, const std::u16string& address, std::string& body)
{
    const std::string url = platform::ToAnsi(address + u"files.xml");
    body.clear();

    report.SetSpeedLabelVisible(true);
    report.Pending().SetSpeedText(u"");
    report.Apply();
    report.StartSampling();

    const auto header = [&report](const char* line, size_t n) {
        const std::string text(line, n);
        const size_t colon = text.find("Content-Length:");
        if (colon != std::string::npos) {
            // A number that cannot be read leaves the bars as they are.
            long long length = 0;
            if (std::sscanf(text.c_str() + text.find(':') + 1, "%lld", &length) == 1) {
                report.Pending().SetFilePosition(0).SetFileMax(length).SetTotalPosition(0).SetTotalMax(length);
                report.Apply();
            }
        }
        return n;
    };
    bool tooLarge = false;
    const auto data = [&](const char* chunk, size_t n) -> size_t {
        if (body.size() + n > kManifestCap) {
            tooLarge = true;
            return 0;
        }
        body.append(chunk, n);
        report.ManifestProgress(static_cast<int64_t>(body.size()));
        return n;
    };
    const RequestResult result = request.Get(url, data, header);
    if (!result.ok) {
        report.Fail(platform::FromUtf8(url) + u"\n\n" +
                    (tooLarge ? u"The update list is larger than 128 MiB." : platform::FromUtf8(result.error)));
        return false;
    }
    return true;
}
