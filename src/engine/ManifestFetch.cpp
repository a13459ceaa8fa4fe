#include "ManifestFetch.h"

#include "Reporter.h"
#include "Request.h"
#include "platform/Text.h"

#include <cstdio>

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
    const auto data = [&](const char* chunk, size_t n) {
        body.append(chunk, n);
        report.ManifestProgress(static_cast<int64_t>(body.size()));
        return n;
    };
    const RequestResult result = request.Get(url, data, header);
    if (!result.ok) {
        report.Fail(platform::FromUtf8(url) + u"\n\n" + platform::FromUtf8(result.error));
        return false;
    }
    return true;
}
