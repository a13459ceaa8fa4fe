#pragma once
// Where the window places its controls, in client pixels of the 852 x 700 window, in drawing order
// from bottom to top; and the ids of the pictures in the image pack. Shared by the skin generator
// (which fits its pictures to these places and composes the preview) and by the checks on the
// committed pictures. Plain data, no Qt.
#include <array>
#include <string_view>

namespace skin {

enum class Kind
{
    Image,
    ProgressBar,
    Button,
    Label,
    Panel,
};

struct Place
{
    std::string_view name;
    Kind kind;
    int left;
    int top;
    int width;
    int height;
    bool visible;
};

inline constexpr int kWindowWidth = 852;
inline constexpr int kWindowHeight = 700;

inline constexpr std::array<Place, 18> kLayout = {{
    {"background", Kind::Image, 0, 0, 852, 700, true},
    {"file_progress", Kind::ProgressBar, 659, 109, 33, 218, true},
    {"CloseBtn", Kind::Button, 748, 96, 24, 22, true},
    {"total_progress", Kind::ProgressBar, 698, 109, 39, 218, true},
    {"MinBtn", Kind::Button, 745, 128, 18, 16, true},
    {"WebsiteBtn", Kind::Button, 721, 452, 30, 30, true},
    {"ForumBtn", Kind::Button, 8, 35, 121, 21, false},
    {"FbBtn", Kind::Button, 790, 452, 30, 30, true},
    {"CpBtn", Kind::Button, 756, 452, 30, 30, true},
    {"downloadStatus", Kind::Label, 70, 403, 200, 12, true},
    {"StartBtn", Kind::Button, 365, 380, 114, 116, true},
    {"FullCheckBtn", Kind::Button, 67, 447, 142, 49, true},
    {"lblStatus", Kind::Label, 70, 421, 259, 15, true},
    {"engBtn", Kind::Button, 825, 53, 19, 12, false},
    {"secondlangBtn", Kind::Button, 825, 35, 19, 12, false},
    {"speedStatus", Kind::Label, 70, 384, 200, 15, true},
    {"LbBtn", Kind::Button, 8, 89, 93, 44, false},
    {"Panel1", Kind::Panel, 825, 8, 752, 21, false},
}};

constexpr const Place& Find(std::string_view name)
{
    for (const Place& p : kLayout)
        if (p.name == name)
            return p;
    return kLayout[0];
}

// Progress bars: the peak rides this many pixels below the moving edge.
inline constexpr int kFilePeakOffsetY = 19;
inline constexpr int kTotalPeakOffsetY = 22;

// Image pack ids. The language-dependent ones are these offsets plus the language's base id
// (0 for English, 100 for Arabic).
inline constexpr int kBackgroundId = -1;
inline constexpr int kFullCheckDisabled = 50;
inline constexpr int kFullCheckUp = 51;
inline constexpr int kFullCheckOver = 52;
inline constexpr int kStartDisabled = 53;
inline constexpr int kStartUp = 54;
inline constexpr int kStartOver = 55;
inline constexpr std::array<int, 2> kLanguageBases = {0, 100};

// Pictures that come with the layout, file names "<control>_<state>.png".
inline constexpr std::array<std::string_view, 4> kButtonStates = {"up", "over", "down", "dis"};
inline constexpr std::array<std::string_view, 4> kBarPictures = {"background", "bar", "peak", "decoration"};
inline constexpr std::array<std::string_view, 9> kLayoutButtons = {
    "CloseBtn", "MinBtn", "WebsiteBtn", "FbBtn", "CpBtn", "ForumBtn", "LbBtn", "engBtn", "secondlangBtn"};

} // namespace skin
