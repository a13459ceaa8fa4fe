// The local check on a real folder: which entries stay to be fetched, in which order, and what
// the window sees.
#include "platform/Text.h"
#include "support/EngineRig.h"
#include "support/TempTree.h"

#include "LocalCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

namespace fs = std::filesystem;

namespace {

constexpr double kSaved = 1000.0;

// One row of the decision table: the entry, what is on disk, and whether quick and full checks fetch it.
struct Row
{
    const char* name;
    bool critical;
    bool once;
    double timestamp;
    const char* onDisk; // nullptr: missing
    bool fetchQuick;
    bool fetchFull;
};

const Row kRows[] = {
    {"missing", false, false, 1.0, nullptr, true, true},
    {"missing_once", false, true, 1.0, nullptr, true, true},
    {"once_differs", false, true, 9999.0, "changed", false, false},
    {"once_critical_differs", true, true, 9999.0, "changed", false, false},
    {"critical_same", true, false, 9999.0, "same", false, false},
    {"critical_differs_old", true, false, 1.0, "changed", true, true},
    {"same_newer", false, false, kSaved + 1e-9, "same", true, false},
    {"same_equal", false, false, kSaved, "same", false, false},
    {"differs_older", false, false, kSaved - 1, "changed", false, true},
    {"differs_newer", false, false, kSaved + 1, "changed", true, true},
};

class LocalCheck : public ::testing::Test
{
protected:
    TempTree tree;
    ScopedCurrentDir cwd{tree.Path()};
    EngineRig rig;

    // The table as a manifest list, in name order, with files on disk as the rows say.
    std::vector<File> TableList()
    {
        std::vector<File> list;
        fs::create_directory(tree.Path() / "sub dir");
        for (const Row& row : kRows) {
            const std::string path = std::string("sub dir/") + row.name;
            File entry(row.critical, row.once, u"sub dir\\" + platform::FromUtf8(row.name), Md5Hex("same"), 10,
                       row.timestamp);
            if (row.onDisk)
                tree.Write(path, row.onDisk);
            list.push_back(entry);
        }
        return list;
    }

    static std::vector<std::string> Names(const std::vector<File>& list)
    {
        std::vector<std::string> names;
        for (const File& f : list)
            names.push_back(f.path.empty() ? "<end>" : platform::ToUtf8(f.path.substr(8)));
        return names;
    }
};

class LocalCheckWorkers : public LocalCheck, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(LocalCheckWorkers, KeepsWhatTheDecisionTableFetchesForQuickAndFullChecks)
{
    for (bool quick : {true, false}) {
        std::vector<File> list = TableList();
        const int64_t fetch = rig.CheckLocalFiles(list, quick, kSaved, GetParam());

        std::vector<std::string> expected;
        int64_t toFetch = 0;
        // Critical entries come first; the others keep the order the exchanges leave them in.
        for (bool critical : {true, false})
            for (const Row& row : kRows)
                if (row.critical == critical && (quick ? row.fetchQuick : row.fetchFull)) {
                    expected.push_back(row.name);
                    toFetch += 10;
                }
        std::vector<std::string> got = Names(list);
        ASSERT_EQ(got.back(), "<end>");
        got.pop_back();
        // Only critical ones are ordered for sure; compare the rest as sets.
        std::sort(got.begin() + 1, got.end());
        std::sort(expected.begin() + 1, expected.end());
        EXPECT_EQ(got, expected) << (quick ? "quick" : "full");
        EXPECT_EQ(fetch, toFetch);
    }
    EXPECT_TRUE(rig.messages.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Workers, LocalCheckWorkers, ::testing::Values(1u, 2u, 8u));

// A worker that hashed leaves nothing to its thread's exit: a per-thread digest with a destructor
// was once freed before that destructor ran on Windows, which crashed a thread exit now and then.
TEST_F(LocalCheck, ManyPoolsOfHashingWorkersComeAndGo)
{
    const std::vector<File> table = TableList();
    std::vector<File> first = table;
    const int64_t fetch = rig.CheckLocalFiles(first, false, kSaved, 8);
    for (int round = 0; round < 300; ++round) {
        std::vector<File> list = table;
        ASSERT_EQ(rig.CheckLocalFiles(list, false, kSaved, 8), fetch) << "round " << round;
        ASSERT_EQ(list.size(), first.size()) << "round " << round;
    }
}

TEST_F(LocalCheck, MovesCriticalEntriesToTheFrontByExchange)
{
    // c1 and c2 are critical and missing; the exchanges give c1 c2 b a d.
    std::vector<File> list;
    for (const char* name : {"a", "c1", "b", "c2", "d"})
        list.push_back(
            File(name[0] == 'c', false, platform::FromUtf8(std::string("sub dir\\") + name), Md5Hex("x"), 5, 0));
    rig.CheckLocalFiles(list, false, 0, 2);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c1", "c2", "b", "a", "d", "<end>"}));

    // All critical: the scan runs to the end and the order stays.
    std::vector<File> all;
    for (const char* name : {"x", "y"})
        all.push_back(File(true, false, platform::FromUtf8(std::string("sub dir\\") + name), Md5Hex("x"), 5, 0));
    rig.CheckLocalFiles(all, false, 0, 2);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"x", "y", "<end>"}));
}

TEST_F(LocalCheck, ShowsItsProgressAndLeavesAnEmptyListEmpty)
{
    std::vector<File> list;
    EXPECT_EQ(rig.CheckLocalFiles(list, false, 0, 3), 0);
    EXPECT_TRUE(list.empty());
    // Set within one display frame, the two may reach the window as the last one alone.
    const std::vector<std::string> shown = rig.log.With("status.caption=");
    const std::vector<std::string> both = {"status.caption=Checking files, please wait...", "status.caption="};
    EXPECT_TRUE(shown == both || shown == std::vector<std::string>{both.back()}) << ::testing::PrintToString(shown);
    EXPECT_EQ(rig.status.tag, 1);

    rig.log.Clear();
    std::vector<File> table = TableList();
    const auto n = static_cast<int64_t>(table.size());
    rig.CheckLocalFiles(table, false, 0, 2);
    EXPECT_EQ(rig.log.With("total.max="), (std::vector<std::string>{"total.max=" + std::to_string(n)}));
    // The bar only moves forward, to the end marker's index, n.
    rig.gui.Drain();
    std::vector<int64_t> positions;
    for (const std::string& e : rig.log.With("total.position="))
        positions.push_back(std::stoll(e.substr(15)));
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(rig.totalBar.position, n);
}

// The checkers hand their positions over and never wait for the window: a full check ends while
// the window is busy, and the bar then stands at the end.
TEST_F(LocalCheck, AFullCheckNeverWaitsForABusyWindow)
{
    std::vector<File> table = TableList();
    const auto n = static_cast<int64_t>(table.size());
    std::future<int64_t> check;
    {
        auto busy = rig.gui.Hold();
        check = std::async(std::launch::async,
                           [&] { return ::CheckLocalFiles(rig.Report(), rig.Thread(), table, false, 0, 2); });
        EXPECT_EQ(check.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    check.get();
    rig.Report().Wait();
    EXPECT_EQ(rig.totalBar.position, n);
}

TEST_F(LocalCheck, AnEntryWithoutSizeIsSkippedWithAWarningAndTheRestIsStillChecked)
{
    std::vector<File> list = TableList();
    File noSize(false, false, u"sub dir\\aaa_no_size", Md5Hex("same"), 0, 0);
    list.insert(list.begin(), noSize);
    rig.CheckLocalFiles(list, false, kSaved, 2);

    std::vector<std::string> got = Names(list);
    EXPECT_EQ(std::count(got.begin(), got.end(), "aaa_no_size"), 0);
    // Entries behind it were hashed, not fetched unchecked.
    EXPECT_EQ(std::count(got.begin(), got.end(), "critical_same"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "differs_older"), 1);
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_NE(rig.Texts()[0].find("\"sub dir\\aaa_no_size\""), std::string::npos) << rig.Texts()[0];
    EXPECT_EQ(rig.Captions()[0], "Warning");
}

TEST_F(LocalCheck, AStopRequestLeavesTheListAsItWas)
{
    std::vector<File> list = TableList();
    const std::vector<std::string> before = Names(list);
    rig.Thread().Terminate();
    rig.CheckLocalFiles(list, false, 0, 2);
    EXPECT_EQ(Names(list), before);
    EXPECT_TRUE(rig.log.Events().empty());
}

} // namespace
