#include "DownloaderThread.h"

#include "BatchDownload.h"
#include "FileList.h"
#include "LocalCheck.h"
#include "Manifest.h"
#include "ManifestFetch.h"
#include "ManifestTrust.h"
#include "PatchFetch.h"
#include "SelfReplace.h"
#include "SpaceCheck.h"
#include "StateFile.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

#include <optional>

namespace {

// Ends the process before anything of the run exists: the address is the first thing checked.
const DownloadSettings& CheckedSettings(const DownloadSettings& settings)
{
    if (settings.address.empty() || settings.address.back() != u'/') {
        platform::ShowMessage(u"Address is not ending with \"/\"! (Did you use Packforge?)", u"Error",
                              platform::MsgIcon::Error);
        platform::ExitProcess(1);
    }
    return settings;
}

} // namespace

TDownloaderThread::TDownloaderThread(bool createSuspended, const DownloadSettings& settings, double* savedTimestamp)
    : TThread(createSuspended), params(CheckedSettings(settings)), savedTimestamp(savedTimestamp),
      report(*params.window), receiver(report)
{
    receiver.SetDecoders(params.decoders);
    StartIfRunning();
}

TDownloaderThread::~TDownloaderThread()
{
    TerminateAndWait();
}

void TDownloaderThread::Execute()
{
    try {
        // Leftovers of a run that was killed mid-transfer; one launcher runs per folder, so none
        // of them is being written.
        platform::RemoveTemporaryFiles();
        request = std::make_unique<Request>();
        if (!request->Valid()) {
            report.Fail(u"The transfer library could not start a transfer.");
            FinalSteps();
            return;
        }
        report.SetTransferLabelsVisible(true);
        finished = false;
        report.SetButtonsEnabled(finished);

        report.SetStatus(8);
        report.Apply();
        if (!FetchManifest(report, *request, params.address, manifestBody)) {
            FinalSteps();
            return;
        }
        std::optional<TrustedSerial> serial;
        if (!AcceptManifest(report, *request, params.address, params.gamePath, manifestBody, serial)) {
            FinalSteps();
            return;
        }

        report.Pending().SetStatusText(u"").SetSpeedText(u"");
        report.SetTransferLabelsVisible(false);
        report.Apply();

        FileSet files;
        File selfEntry;
        std::u16string unknownCodec;
        if (!ParseManifest(manifestBody, files, selfEntry, &unknownCodec) ||
            (serial && !RecordSerial(report, params.gamePath, *serial))) {
            FinalSteps();
            return;
        }

        if (!selfEntry.path.empty()) {
            const int replaced = ReplaceSelf(report, receiver, *request, params.address, selfEntry, serial.has_value());
            if (replaced == 1) {
                request.reset();
                return; // the application is ending: no final steps
            }
            if (replaced == -1) {
                FinalSteps();
                return;
            }
        }

        // A launcher that replaced itself above knows what this one does not.
        if (!unknownCodec.empty()) {
            RefuseList(unknownCodec);
            FinalSteps();
            return;
        }

        std::vector<File> list(files.begin(), files.end());
        files.clear();

        const bool quick = !params.fullCheck && *savedTimestamp != 0.0;
        const int64_t toFetch = CheckLocalFiles(report, *this, list, quick, *savedTimestamp);
        if (Terminated()) {
            // The window is closing: an unchecked list must not be fetched, and nothing more is.
            FinalSteps();
            return;
        }

        MoveBigFilesFirst(list);
        const std::optional<double> newest = NewestTimestamp(list);
        if (!EnoughSpace(report, PlannedFiles(list))) {
            // Nothing was written: the player can make room and press Full check.
            FinalSteps();
            return;
        }

        // Patches first: a file whose patch fails is still in the list, for its whole object.
        const PatchSummary patched = FetchPatches(report, *request, params.address, list, toFetch);
        if (!DownloadFiles(report, receiver, *request, {params.address, params.gamePath, patched.objectsLeft}, list))
            platform::ExitProcess(0);
        // A file whose digest did not match was not put in place; keeping the saved timestamp
        // makes the next quick run look at it again.
        if (newest && *newest > *savedTimestamp && !receiver.HashMismatch()) {
            WriteStateFile(params.gamePath, *newest);
            *savedTimestamp = *newest;
        }
        list.clear();
        FinalSteps();
    } catch (const std::exception& e) {
        // The run ends here without its final steps: the buttons stay disabled.
        platform::ShowException(e);
    }
}

void TDownloaderThread::FinalSteps()
{
    request.reset();
    receiver.End();
    report.SetTransferLabelsVisible(false);
    report.Pending()
        .SetFileMax(1)
        .SetFilePosition(1)
        .SetTotalMax(1)
        .SetTotalPosition(1)
        .SetTransferText(u"")
        .SetSpeedText(u"");
    report.Apply();
    report.SetTaskbarState(TaskbarState::NoProgress);
    finished = true;
    report.SetButtonsEnabled(finished);
    // A run that has ended has its last picture on the window.
    report.Wait();
}
